// Runs the hand-landmark kit inside the test build's window on two still pictures of its own —
// a thumbs-up emoji with a skin-tone modifier (Debian's fonts-noto-color-emoji) and a blank
// frame, both 640 × 480 — and reports what the landmarker found as one JSON line.
import { createKit } from '/src/lenses/handmade/kit.js';

const host = window.__ULMA_HOST__;
const report = (value) => host.invoke('selftest_report', { line: `handmade: ${JSON.stringify(value)}` });
const GLYPH = '\u{1F44D}\u{1F3FC}';

function picture(blank) {
  const c = document.createElement('canvas');
  c.width = 640;
  c.height = 480;
  const g = c.getContext('2d');
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, c.width, c.height);
  if (!blank) {
    g.font = '260px "Noto Color Emoji"';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(GLYPH, c.width / 2, c.height / 2);
  }
  return c;
}

const point = (p) => (p ? { x: Number(p.x.toFixed(4)), y: Number(p.y.toFixed(4)) } : null);

(async () => {
  try {
    await document.fonts.load(`260px "Noto Color Emoji"`, GLYPH).catch(() => {});
    const kit = createKit({ base: '/', runningMode: 'IMAGE' });
    const lm = await kit.landmarker$(() => {});
    const seen = lm.detect(picture(false));
    const empty = lm.detect(picture(true));
    const first = seen.landmarks[0] || [];
    report({ ok: true, hands: seen.landmarks.length, points: first.length, wrist: point(first[0]), indexTip: point(first[8]), blankHands: empty.landmarks.length });
  } catch (error) {
    report({ ok: false, stage: error && error.stage, message: String(error && error.message) });
  }
})();
