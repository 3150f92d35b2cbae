// The control bench: its build from scratch (median of 20 after 3 of warm-up), script alone and
// with the layout it forces, and its tick on the frame loop while engaged (the page calls it
// every sixth frame), in Chromium and in the desktop window. Both run the same measurement
// module (host/tests/selftest/bench-controls-build.js) on the booted instrument page.
import { launchBrowser } from '../test/support/browser.js';
import { runInWindow, windowUnavailable } from './support/desktop-window.js';

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const f = (xs, p) => (xs && xs.length ? pct(xs, p).toFixed(2) : '—');
const mean = (xs) => (xs && xs.length ? (xs.reduce((a, v) => a + v, 0) / xs.length) : null);
const row = (cells) => `| ${cells.join(' | ')} |`;

async function chromium() {
  const browser = await launchBrowser();
  try {
    const { page } = await browser.open('/web/index.html?path=create', { viewport: { width: 1440, height: 900 } });
    return await page.evaluate(async () => {
      const { measureBench } = await import('/host/tests/selftest/bench-controls-build.js');
      return measureBench();
    });
  } catch (e) {
    return { error: (e && e.message) || String(e) };
  } finally {
    await browser.close();
  }
}

async function desktop() {
  const why = windowUnavailable();
  if (why) return { error: why };
  const run = await runInWindow({ page: '/index.html?path=create', probe: '/__selftest/bench-controls.js', timeoutMs: 240000 });
  return run.error ? { error: run.error } : run.result;
}

const results = [['Chromium (headless)', await chromium()], [`desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'})`, await desktop()]];
console.log('Control bench, 1440 × 900: build from scratch (ms, 20 builds) and tick while engaged (ms, 60 calls; per frame = mean / 6)');
console.log(row(['surface', 'sections', 'controls', 'build median', 'p95', 'build + layout median', 'p95', 'tick median', 'p95', 'per frame']));
console.log(row(Array(10).fill('---')));
for (const [name, r] of results) {
  if (!r || r.error) {
    console.log(row([name, '—', '—', '—', '—', '—', '—', '—', '—', `not measured: ${r ? r.error : 'no result'}`]));
    continue;
  }
  const perFrame = mean(r.tick);
  console.log(row([name, r.sections, r.controls, f(r.build, 0.5), f(r.build, 0.95), f(r.layout, 0.5), f(r.layout, 0.95), f(r.tick, 0.5), f(r.tick, 0.95), perFrame === null ? '—' : (perFrame / 6).toFixed(4)]));
}
