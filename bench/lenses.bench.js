// Per-lens render cost of one frame at 1440 × 900 (device pixel ratio 1 and 2) over 300 frames,
// in Chromium and in the desktop window (the test build's real window, WebKitGTK), and the whole
// frame loop of the instrument page while engaged, in both. Both engines run the same
// measurement module (host/tests/selftest/bench-lens-frames.js).
// "flushed" adds a one-pixel read after each frame, which makes the canvas finish drawing.
import { launchBrowser } from '../test/support/browser.js';
import { runInWindow, windowUnavailable } from './support/desktop-window.js';

const FRAMES = 300;
const LOOP_LENSES = [['1', 'FIELD'], ['2', 'TOPOLOGY'], ['3', 'ORBITAL'], ['4', 'CYMATICS']];

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const row = (cells) => `| ${cells.join(' | ')} |`;
const ms = (xs, p) => (xs ? pct(xs, p).toFixed(2) : '—');
const mean = (xs) => (xs ? (xs.reduce((a, v) => a + v, 0) / xs.length).toFixed(2) : '—');

async function chromiumLenses(browser) {
  const { page, context } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
  await page.goto(`${browser.origin}/test/browser/`);
  const results = await page.evaluate(async (frames) => {
    const { measureLenses, timerTick } = await import('/host/tests/selftest/bench-lens-frames.js');
    return { tick: timerTick(), rows: await measureLenses({ root: '/web', frames }) };
  }, FRAMES);
  await context.close();
  return results;
}

async function chromiumLoop(browser) {
  const { page, context } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
  await context.addInitScript(() => {
    localStorage.setItem('ulma.pathway.v1', 'create');
    const raf = window.requestAnimationFrame.bind(window);
    window.__loopTimes = [];
    window.requestAnimationFrame = (fn) => raf((t) => {
      const t0 = performance.now();
      fn(t);
      window.__loopTimes.push(performance.now() - t0);
    });
  });
  await page.goto(`${browser.origin}/web/index.html`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#engage');
  const result = {};
  for (const [key] of LOOP_LENSES) {
    await page.keyboard.press(key);
    await page.waitForTimeout(1200);
    await page.evaluate(() => { window.__loopTimes.length = 0; });
    await page.waitForFunction((n) => window.__loopTimes.length >= n, FRAMES, { timeout: 60000 });
    result[key] = await page.evaluate(() => window.__loopTimes.slice());
  }
  await context.close();
  return result;
}

async function desktop(page, probe) {
  const why = windowUnavailable();
  if (why) return { error: why };
  const run = await runInWindow({ page, probe, timeoutMs: 240000 });
  return run.error ? { error: run.error } : run.result;
}

const browser = await launchBrowser();
let chromium;
let chromeLoop;
try {
  chromium = await chromiumLenses(browser);
  chromeLoop = await chromiumLoop(browser);
} finally {
  await browser.close();
}
const webkit = await desktop(`/__selftest/bench-blank.html?frames=${FRAMES}`, '/__selftest/bench-lenses.js');
const windowLoop = await desktop(`/index.html?path=create&frames=${FRAMES}`, '/__selftest/bench-frame-loop.js');

const tick = (r) => (r?.tick ? `clock step ${r.tick < 0.01 ? r.tick.toFixed(4) : r.tick.toFixed(2)} ms` : 'no figures');
console.log(`Lens render time per frame, 1440 × 900, ${FRAMES} frames after 30 of warm-up (ms): Chromium (headless, ${tick(chromium)}) | desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'}, ${tick(webkit)})`);
console.log(row(['lens', 'DPR', 'Chromium median', 'p95', 'mean', 'flushed median', 'p95', 'window median', 'p95', 'mean', 'flushed median', 'p95', 'mean']));
console.log(row(Array(13).fill('---')));
for (const c of chromium.rows) {
  const w = webkit.rows?.find((r) => r.name === c.name && r.dpr === c.dpr);
  console.log(row([c.name, c.dpr, ms(c.js, 0.5), ms(c.js, 0.95), mean(c.js), ms(c.flushed, 0.5), ms(c.flushed, 0.95),
    ms(w?.js, 0.5), ms(w?.js, 0.95), mean(w?.js), ms(w?.flushed, 0.5), ms(w?.flushed, 0.95), mean(w?.flushed)]));
}
if (webkit.error) console.log(`Desktop window: ${webkit.error}`);
console.log('');

const size = windowLoop?.size ? `, window viewport ${windowLoop.size[0]} × ${windowLoop.size[1]} at DPR ${windowLoop.size[2]}` : '';
console.log(`Whole frame loop of the instrument page, engaged, DPR 1 (ms per animation-frame callback; the display gives 16.7)${size}`);
console.log(row(['active lens', 'Chromium median', 'p95', 'mean', 'window median', 'p95', 'mean']));
console.log(row(Array(7).fill('---')));
for (const [key, name] of LOOP_LENSES) {
  const c = chromeLoop[key];
  const w = windowLoop?.[key];
  console.log(row([name, ms(c, 0.5), ms(c, 0.95), mean(c), ms(w, 0.5), ms(w, 0.95), mean(w)]));
}
if (windowLoop?.error) console.log(`Desktop window: ${windowLoop.error}`);
else if (windowLoop && !windowLoop.engaged) console.log('Desktop window: the instrument did not report engaged.');
