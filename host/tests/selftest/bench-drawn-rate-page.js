// The drawn-rate measurement both engines run on the instrument page: engaged, each lens in
// turn, the animation frames the page got and the frames it drew its lens in (the page's own
// counter), per second. `mark(line)` is told where each lens's span starts and ends.
import { sleep, until } from './wait.js';
export const DRAWN_RATE_LENSES = [[0, 'FIELD'], [1, 'TOPOLOGY'], [2, 'ORBITAL'], [3, 'CYMATICS'], [7, 'SPECIMEN'], [8, 'CONSOLE'], [11, 'SPATIAL']];

export async function measureDrawnRate(win, { seconds, lenses, mark = async () => {} }) {
  await until(() => win.__rarareviBooted === true, 20000, 'boot');
  if (!win.ULMA.audio.engaged) win.ULMA.toggleEngage();
  await until(() => Boolean(win.ULMA.audio.engaged), 10000, 'engaged instrument');
  const out = { size: [win.innerWidth, win.innerHeight, win.devicePixelRatio], rows: [] };
  for (const [index, name] of lenses) {
    win.ULMA.setLens(index);
    await sleep(1500); // past the cross-fade
    let frames = 0;
    let counting = true;
    const count = () => { frames++; if (counting) win.requestAnimationFrame(count); };
    await mark(`bench: start ${name}`);
    const t0 = performance.now();
    const drawn0 = win.ULMA.frame;
    win.requestAnimationFrame(count);
    await sleep(seconds * 1000);
    counting = false;
    const span = (performance.now() - t0) / 1000;
    const drawn = win.ULMA.frame - drawn0;
    await mark(`bench: end ${name}`);
    out.rows.push({ name, fps: frames / span, drawn: drawn / span, span, pace: win.ULMA.pace ?? null });
  }
  return out;
}
