// The control bench's cost on the booted instrument page, measured the same way in Chromium and
// in the desktop window: the whole bench rebuilt from scratch (script alone, and with the
// layout it forces), and its tick while engaged, timed on the frame loop's own calls.
import { sleep, until } from './wait.js';
export async function measureBench({ builds = 20, warmup = 3, ticks = 60 } = {}) {
  await until(() => window.__rarareviBooted === true && window.ULMA && window.ULMA.bench, 20000, 'booted bench');
  const ulma = window.ULMA;
  const root = document.getElementById('controls');
  const build = [];
  const layout = [];
  for (let i = 0; i < warmup + builds; i += 1) {
    const t0 = performance.now();
    ulma.rebuildControls();
    const t1 = performance.now();
    void root.offsetHeight; // the layout the new bench needs before it can paint
    const t2 = performance.now();
    if (i >= warmup) {
      build.push(t1 - t0);
      layout.push(t2 - t0);
    }
    await sleep(0);
  }
  if (!ulma.audio.engaged) ulma.toggleEngage();
  const bench = ulma.bench;
  const original = bench.tick;
  const tick = [];
  bench.tick = () => {
    const t0 = performance.now();
    original();
    tick.push(performance.now() - t0);
  };
  await until(() => tick.length >= ticks, 120000, `${ticks} ticks`);
  bench.tick = original;
  return { build, layout, tick, sections: root.querySelectorAll('.bench-section').length, controls: root.querySelectorAll('button, input, select').length };
}
