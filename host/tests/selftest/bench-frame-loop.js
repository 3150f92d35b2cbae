// Probe: the instrument page's whole frame loop inside the desktop window, engaged, with each
// lens active in turn. Every animation-frame callback is timed; the page looks the function up
// on each frame, so wrapping it after boot catches the loop.
import { finish, query } from './bench-report.js';
import { sleep, until } from './wait.js';

const FRAMES = Number(query.get('frames') || 300);
const KEYS = ['1', '2', '3', '4', '5', '7', '8', '9', '0'];
finish(async () => {
  await until(() => window.__rarareviBooted === true, 20000, 'boot');
  const times = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => raf((t) => {
    const t0 = performance.now();
    fn(t);
    times.push(performance.now() - t0);
  });
  document.getElementById('engage').click();
  const out = { size: [innerWidth, innerHeight, devicePixelRatio] };
  for (const key of KEYS) {
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key, code: `Digit${key}`, bubbles: true }));
    await sleep(1200);
    times.length = 0;
    await until(() => times.length >= FRAMES, 60000, `${FRAMES} frames`);
    out[key] = times.slice();
  }
  out.engaged = Boolean(window.ULMA?.audio?.engaged);
  return out;
});
