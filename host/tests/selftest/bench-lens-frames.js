// The per-lens frame measurement, the same in Chromium and in the desktop window: every lens at
// each ratio on a 1440 × 900 canvas, `frames` frames after 30 of warm-up. "flushed" adds a
// one-pixel read after each frame, which makes the canvas finish drawing. `root` is where the
// web folder is served ('' in the window, '/web' on the test server).
export const LENSES = [['field', 'FIELD'], ['topology', 'TOPOLOGY'], ['orbital', 'ORBITAL'], ['cymatics', 'CYMATICS']];

const VOICES = [
  { on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.22 },
  { on: true, freq: 272.2, wave: 'sine', level: 0.14 },
  { on: true, freq: 220, wave: 'harmonic', level: 0.2 }, { on: true, freq: 330, wave: 'harmonic', level: 0.2 },
];

export async function measureLenses({ root, frames = 300, dprs = [1, 2], lenses = LENSES }) {
  const out = [];
  for (const dpr of dprs) {
    for (const [file, name] of lenses) {
      const lens = (await import(`${root}/src/lenses/${file}.js`))[name];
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
