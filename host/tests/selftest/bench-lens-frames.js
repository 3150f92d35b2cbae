// The per-lens frame measurement, the same in Chromium and in the desktop window: every lens at
// each ratio on a 1440 × 900 canvas, `frames` frames after 30 of warm-up. "flushed" adds a
// one-pixel read after each frame, which makes the canvas finish drawing. `root` is where the
// web folder is served ('' in the window, '/web' on the test server).
// The shaping lenses are bound first: CONSOLE and CHAIN and SPATIAL to an engine that has not
// built its graph (CONSOLE's analyser given a fixed spectrum), CYCLE to a painted, running loop;
// SPECIMEN is measured once its frames are in.
export const LENSES = [
  ['field', 'FIELD'], ['topology', 'TOPOLOGY'], ['orbital', 'ORBITAL'], ['cymatics', 'CYMATICS'],
  ['neural', 'NEURAL'], ['magnetic', 'MAGNETIC'], ['breathlens', 'BREATH'], ['specimen', 'SPECIMEN'],
  ['console', 'CONSOLE'], ['cyclelens', 'CYCLE'], ['chainlens', 'CHAIN'], ['spatial', 'SPATIAL'],
];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function prepare(root, file, lens) {
  if (file === 'console' || file === 'chainlens' || file === 'spatial') {
    const { AudioEngine } = await import(`${root}/src/audio/audio.js`);
    const audio = new AudioEngine();
    audio.voices[2].on = true;
    const spectrum = Uint8Array.from({ length: 1024 }, (_, i) => 230 * Math.exp(-i / 90));
    audio.getSpectrum = () => spectrum;
    lens.bind(audio, () => {});
  } else if (file === 'cyclelens') {
    const { CycleEngine } = await import(`${root}/src/composition/cycle-engine.js`);
    const cycle = new CycleEngine({ applyPerf() {} }, { bpm: 72 });
    for (let r = 0; r < 6; r++) for (let c = 0; c < 16; c++) if ((r * 3 + c) % 4 !== 0) cycle.setCell(r, c, ((r + c) % 3 + 1) / 3);
    cycle.on = true;
    cycle.step = 5;
    lens.bind(cycle);
  } else if (file === 'specimen') {
    const canvas = document.createElement('canvas');
    lens.render(canvas.getContext('2d'), 100, 100, { t: 0, dt: 0, amp: 0, breath: { value: 0 }, voices: [], pokes: [] });
    const end = performance.now() + 60000;
    while (lens.decodedBytes < 60 * 600 * 600 * 4) {
      if (performance.now() > end) throw new Error('the specimen frames did not load');
      await sleep(20);
    }
  }
}

const VOICES = [
  { on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.22 },
  { on: true, freq: 272.2, wave: 'sine', level: 0.14 },
  { on: true, freq: 220, wave: 'harmonic', level: 0.2 }, { on: true, freq: 330, wave: 'harmonic', level: 0.2 },
];

export async function measureLenses({ root, frames = 300, dprs = [1, 2], lenses = LENSES }) {
  const out = [];
  for (const dpr of dprs) {
    for (const [file, name] of lenses) {
      const mod = await import(`${root}/src/lenses/${file}.js`);
      const factory = Object.values(mod).find((f) => typeof f === 'function' && /^create\w+Lens$/.test(f.name));
      const lens = file === 'specimen' ? factory({ base: `${root}/assets/` }) : mod[name];
      await prepare(root, file, lens);
      const c = document.createElement('canvas');
      c.width = 1440 * dpr;
      c.height = 900 * dpr;
      const ctx = c.getContext('2d');
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      lens.init();
      const js = [];
      const flushed = [];
      for (let f = 0; f < frames + 30; f++) {
        const state = {
          t: 10 + f / 60, dt: 1 / 60, amp: 0.6, breath: { value: 0.5 + 0.5 * Math.sin(f / 40) }, voices: VOICES,
          engaged: true, pokes: [{ x: 500, y: 400, age: (f % 150) / 60 }],
        };
        const t0 = performance.now();
        lens.render(ctx, 1440, 900, state);
        const t1 = performance.now();
        ctx.getImageData(0, 0, 1, 1);
        const t2 = performance.now();
        if (f >= 30) {
          js.push(t1 - t0);
          flushed.push(t2 - t0);
        }
      }
      out.push({ name, dpr, js, flushed });
      if (typeof lens.release === 'function') lens.release();
    }
  }
  return out;
}

// The smallest step of the page's clock: WebKit coarsens `performance.now()`, so single frames
// read in whole steps there and the mean is the finer figure.
export function timerTick() {
  let tick = Infinity;
  for (let i = 0; i < 200000 && tick > 0.001; i++) {
    const a = performance.now();
    let b = performance.now();
    while (b === a) b = performance.now();
    tick = Math.min(tick, b - a);
    if (i > 50 && tick < Infinity) break;
  }
  return tick;
}
