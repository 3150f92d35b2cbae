// What the engaged instrument page allocates on the JavaScript heap while it plays: the
// instrument page in Chromium, engaged on the FIELD lens, sampled by the heap profiler with the
// objects the collector already took kept in the sample, so the figure is what the frame loop
// makes, not what survives. Prints bytes allocated per second and the functions that make them.
import { launchBrowser } from '../test/support/browser.js';

const SECONDS = Number(process.env.ULMA_BENCH_SECONDS || 20);
const TOP = Number(process.env.ULMA_BENCH_TOP || 25);
const INTERVAL = 4096; // bytes between samples: fine enough for per-frame garbage

// Sums the sampled bytes of each call-tree node into its function (name, file, line).
// With ULMA_BENCH_CALLERS=1 each row also names the function that called it.
const CALLERS = process.env.ULMA_BENCH_CALLERS === '1';
const where = (f) => `${f.functionName || '(anonymous)'} · ${(f.url || '').replace(/^.*\/web\//, 'web/') || '(native)'}:${f.lineNumber + 1}`;
function byFunction(profile) {
  const out = new Map();
  let total = 0;
  const walk = (node, parent) => {
    const self = node.selfSize || 0;
    if (self) {
      const key = CALLERS && parent ? `${where(node.callFrame)} ← ${where(parent.callFrame)}` : where(node.callFrame);
      out.set(key, (out.get(key) || 0) + self);
      total += self;
    }
    for (const c of node.children || []) walk(c, node);
  };
  walk(profile.head, null);
  return { total, rows: [...out].sort((a, b) => b[1] - a[1]) };
}

const b = await launchBrowser();
try {
  const { page, errors } = await b.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#engage');
  await page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '1', code: 'Digit1', bubbles: true })));
  await page.waitForFunction(() => Boolean(window.ULMA?.audio?.engaged));
  const lens = await page.evaluate(() => document.querySelector('[aria-pressed="true"][data-lens], .lens-rail [aria-pressed="true"]')?.textContent?.trim() || '?');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  // Let the page settle past its first frames before counting.
  await page.waitForFunction(() => new Promise((r) => setTimeout(() => r(true), 3000)));
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.startSampling', {
    samplingInterval: INTERVAL,
    includeObjectsCollectedByMajorGC: true,
    includeObjectsCollectedByMinorGC: true,
  });
  const frames0 = await page.evaluate(() => new Promise((r) => { let n = 0; const t0 = performance.now(); const f = () => { n++; if (performance.now() - t0 < 1000) requestAnimationFrame(f); else r(n); }; requestAnimationFrame(f); }));
  await page.waitForFunction((ms) => new Promise((r) => setTimeout(() => r(true), ms)), (SECONDS - 1) * 1000, { timeout: (SECONDS + 60) * 1000 });
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  const { total, rows } = byFunction(profile);
  console.log(`Engaged instrument page in Chromium (headless), lens ${lens}, ${SECONDS} s sampled every ${INTERVAL} B, ${frames0} animation frames/s${errors.length ? `, ${errors.length} page errors` : ''}`);
  console.log('');
  console.log('| allocated on the JS heap | KiB/s | KiB per animation frame |');
  console.log('|---|---:|---:|');
  console.log(`| all functions | ${(total / 1024 / SECONDS).toFixed(0)} | ${(total / 1024 / SECONDS / Math.max(1, frames0)).toFixed(1)} |`);
  console.log('');
  console.log('| function · file:line | KiB/s | share |');
  console.log('|---|---:|---:|');
  for (const [key, bytes] of rows.slice(0, TOP)) console.log(`| ${key} | ${(bytes / 1024 / SECONDS).toFixed(1)} | ${((100 * bytes) / total).toFixed(1)} % |`);
} finally {
  await b.close();
}
