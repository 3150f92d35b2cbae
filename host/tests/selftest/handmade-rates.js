// HANDMADE as the operator meets it, measured inside the instrument page (Chromium's or the
// window's): display frames per second with the lens idle and with a hand tracked, the sensing
// rate and the inference time the lens's clock keeps, where the inference ran, and what the hand
// did to the grammar and the engine. Used by the hand bench and the window test; imports only
// its sibling probes, so it runs under /web/ in Chromium and under / in the window.
import { sleep, until } from './wait.js';

const GLYPH = '\u{1F44D}\u{1F3FC}';

// Display frames a second over `ms` of page time.
function frameRate(ms) {
  return new Promise((resolve) => {
    let n = 0;
    let first = null;
    const step = (t) => {
      if (first === null) first = t;
      else n += 1;
      if (t - first < ms) requestAnimationFrame(step);
      else resolve((n * 1000) / (t - first));
    };
    requestAnimationFrame(step);
  });
}

/**
 * A camera for a page whose browser has none (the window under Xvfb): getUserMedia answers a
 * canvas stream of the kit's fixture hand (a thumbs-up emoji, Debian's fonts-noto-color-emoji),
 * repainted 30 times a second so every frame is a new one.
 */
export async function fixtureCamera() {
  await document.fonts.load(`260px "Noto Color Emoji"`, GLYPH).catch(() => {});
  const c = document.createElement('canvas');
  c.width = 640;
  c.height = 480;
  const g = c.getContext('2d');
  let n = 0;
  const paint = () => {
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, 640, 480);
    g.font = '260px "Noto Color Emoji"';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(GLYPH, 320, 240);
    // One pixel in the corner changes, so the stream never holds a repeated frame.
    g.fillStyle = n++ % 2 ? '#fefefe' : '#fdfdfd';
    g.fillRect(0, 0, 1, 1);
  };
  paint();
  setInterval(paint, 1000 / 30);
  const media = navigator.mediaDevices;
  media.getUserMedia = async () => c.captureStream(30);
}

/**
 * Presses the aperture open, and measures idle and tracked. `onPage` takes the worker away
 * before the press, so the lens infers on the page's thread as where no worker can run.
 */
export async function measureSensing({ idleMs = 3000, trackedMs = 4000, samples = 60, onPage = false } = {}) {
  if (onPage) globalThis.Worker = undefined;
  await until(() => window.__rarareviBooted === true && window.ULMA && window.ULMA.lenses, 30000, 'boot');
  const grammar = (await import(new URL('src/hands/hand-protocol.js', document.baseURI).href)).handProtocol;
  const lens = window.ULMA.lenses[12];
  window.ULMA.setLens(12);
  await sleep(1200); // the aperture's cross-fade
  const idleFps = await frameRate(idleMs);
  const canvas = document.getElementById('aperture');
  const box = canvas.getBoundingClientRect();
  const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height * 0.55, bubbles: true, pointerId: 1, isPrimary: true, button: 0 };
  canvas.dispatchEvent(new PointerEvent('pointerdown', at));
  canvas.dispatchEvent(new PointerEvent('pointerup', at));
  await until(() => lens.status !== 'IDLE' && lens.status !== 'CALIBRATING', 180000, 'sensor start');
  if (lens.status !== 'OBSERVING') throw new Error(`${lens.status}: ${lens.detail}`);
  try {
    await until(() => grammar.observed.length > 0, 60000, 'hand in the grammar');
  } catch (e) {
    const p = lens.trackingPerformance;
    throw new Error(`${e.message} (${lens.status}, ${lens.sensingMode} mode, ${p.samples} samples, ${grammar.observed.length} hands)`);
  }
  const before = lens.trackingPerformance.samples;
  const trackedFps = await frameRate(trackedMs);
  await until(() => lens.trackingPerformance.samples - before >= samples || grammar.observed.length === 0, 120000, `${samples} samples`);
  const perf = lens.trackingPerformance;
  const m = grammar.primary ? grammar.primary.m : null;
  const readout = grammar.readout();
  // Shift+1 as the operator presses it: APERTURE plays, and the engine's filter follows the hand.
  document.getElementById('aperture').focus();
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '!', code: 'Digit1', shiftKey: true, bubbles: true }));
  const played = await until(() => grammar.primary && grammar.feedback.gesture === 'MOVE' && window.ULMA.audio
    && { cutoff: window.ULMA.audio.cutoff, iris: grammar.values.aperture.cutoff, station: lens.instrumentContext }, 60000, 'APERTURE playing');
  const out = {
    idleFps, trackedFps, sampleFps: perf.sampleFps, inferenceMs: perf.inferenceMs, samples: perf.samples,
    thread: lens.sensingThread || 'page', delegate: lens.sensingDelegate || null, mode: lens.sensingMode, status: lens.status,
    handInGrammar: grammar.observed.length, palm: m && { sx: m.sx, py: m.py }, readout,
    // On the page the runtime's loader comes in as a script element; in a worker by importScripts.
    pageLoaderScripts: document.querySelectorAll('script[src*="vision_wasm"]').length, played,
  };
  window.ULMA.setLens(0);
  return out;
}
