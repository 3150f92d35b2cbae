// Per-lens render cost of one frame at 1440 × 900 (device pixel ratio 1 and 2) over 300 frames
// in Chromium, and the whole frame loop of the instrument page while engaged. "flushed" adds a
// one-pixel read after each frame, which makes the canvas finish its drawing.
import { launchBrowser } from '../test/support/browser.js';

const LENSES = [['field', 'FIELD'], ['topology', 'TOPOLOGY'], ['orbital', 'ORBITAL'], ['cymatics', 'CYMATICS']];
const FRAMES = 300;

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const row = (cells) => `| ${cells.join(' | ')} |`;

async function lensTimes(browser, dpr) {
  const { page, context } = await browser.open(null, { viewport: { width: 1440, height: 900 }, deviceScaleFactor: dpr });
  await page.goto(`${browser.origin}/test/browser/`);
  const out = await page.evaluate(async ({ LENSES, FRAMES }) => {
    const voices = [
      { on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.22 },
      { on: true, freq: 272.2, wave: 'sine', level: 0.14 },
      { on: true, freq: 220, wave: 'harmonic', level: 0.2 }, { on: true, freq: 330, wave: 'harmonic', level: 0.2 },
    ];
    const dpr = window.devicePixelRatio;
    const results = [];
    for (const [file, name] of LENSES) {
      const lens = (await import(`/web/src/lenses/${file}.js`))[name];
      const c = document.createElement('canvas');
      c.width = 1440 * dpr;
      c.height = 900 * dpr;
      const ctx = c.getContext('2d');
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      lens.init();
      const js = [];
      const flushed = [];
      for (let f = 0; f < FRAMES + 30; f++) {
        const state = { t: 10 + f / 60, dt: 1 / 60, amp: 0.6, breath: { value: 0.5 + 0.5 * Math.sin(f / 40) }, voices, engaged: true, pokes: [{ x: 500, y: 400, age: (f % 150) / 60 }] };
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
      results.push({ name, js, flushed });
    }
    return results;
  }, { LENSES, FRAMES });
  await context.close();
  return out;
}

async function loopTimes(browser) {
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
  for (const key of ['1', '2', '3', '4']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(1200);
    await page.evaluate(() => { window.__loopTimes.length = 0; });
    await page.waitForFunction((n) => window.__loopTimes.length >= n, FRAMES, { timeout: 60000 });
    result[key] = await page.evaluate(() => window.__loopTimes.slice());
  }
  await context.close();
  return result;
}

const browser = await launchBrowser();
try {
  console.log('Lens render time per frame, Chromium, 1440 × 900, 300 frames (ms)');
  console.log(row(['lens', 'DPR', 'median', 'p95', 'median flushed', 'p95 flushed']));
  console.log(row(['---', '---', '---', '---', '---', '---']));
  for (const dpr of [1, 2]) {
    for (const r of await lensTimes(browser, dpr)) {
      console.log(row([r.name, dpr, pct(r.js, 0.5).toFixed(2), pct(r.js, 0.95).toFixed(2), pct(r.flushed, 0.5).toFixed(2), pct(r.flushed, 0.95).toFixed(2)]));
    }
  }
  console.log('');
  console.log('Whole frame loop of the instrument page, engaged, Chromium, 1440 × 900, DPR 1 (ms; the display gives 16.7)');
  console.log(row(['active lens', 'median', 'p95']));
  console.log(row(['---', '---', '---']));
  const loops = await loopTimes(browser);
  for (const [key, name] of [['1', 'FIELD'], ['2', 'TOPOLOGY'], ['3', 'ORBITAL'], ['4', 'CYMATICS']]) {
    console.log(row([name, pct(loops[key], 0.5).toFixed(2), pct(loops[key], 0.95).toFixed(2)]));
  }
  console.log('');
  console.log('Desktop window (WebKitGTK): measured by the desktop page test when the host executable exists.');
} finally {
  await browser.close();
}
