// Runs the hand-landmark kit on still pictures, the same in Chromium and in the desktop's web
// view: the hand fixture (a thumbs-up emoji with a skin-tone modifier, drawn at test time with
// Debian's fonts-noto-color-emoji, SIL Open Font License) and a blank frame, both 640 × 480. `root` is where the web folder is served.
import { createKit } from '../../web/src/lenses/handmade/kit.js';

export const FIXTURE = Object.freeze({ width: 640, height: 480, glyph: '\u{1F44D}\u{1F3FC}', size: 260 });

/** The fixture picture on a new canvas: the glyph centred on white. */
export function drawFixture(doc = document, blank = false) {
  const c = doc.createElement('canvas');
  c.width = FIXTURE.width;
  c.height = FIXTURE.height;
  const g = c.getContext('2d');
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, c.width, c.height);
  if (!blank) {
    g.font = `${FIXTURE.size}px "Noto Color Emoji"`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(FIXTURE.glyph, c.width / 2, c.height / 2);
  }
  return c;
}

const point = (p) => (p ? { x: Number(p.x.toFixed(4)), y: Number(p.y.toFixed(4)) } : null);

export async function probeKit({ root = '/web', repeat = 0 } = {}) {
  if (document.fonts && document.fonts.load) await document.fonts.load(`${FIXTURE.size}px "Noto Color Emoji"`, FIXTURE.glyph).catch(() => {});
  const notes = [];
  const kit = createKit({ base: root, runningMode: 'IMAGE' });
  const t0 = performance.now();
  let lm;
  try {
    lm = await kit.landmarker$((stage) => notes.push(stage));
  } catch (error) {
    return { ok: false, stage: error.stage, name: error.name, message: error.message, notes };
  }
  const created = performance.now() - t0;
  const hand = drawFixture();
  const blank = drawFixture(document, true);
  const seen = lm.detect(hand);
  const empty = lm.detect(blank);
  const times = [];
  for (let i = 0; i < repeat; i++) {
    const s = performance.now();
    lm.detect(hand);
    times.push(performance.now() - s);
  }
  const first = seen.landmarks[0] || [];
  return {
    ok: true, notes, createdMs: created, times,
    hands: seen.landmarks.length, points: first.length,
    score: seen.handedness && seen.handedness[0] && seen.handedness[0][0] ? seen.handedness[0][0].score : null,
    wrist: point(first[0]), indexTip: point(first[8]), thumbTip: point(first[4]),
    blankHands: empty.landmarks.length,
  };
}
