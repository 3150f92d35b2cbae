// What the engaged instrument page allocates on the JavaScript heap while it plays: the
// instrument page in Chromium, engaged on the FIELD lens (or another), sampled by the heap
// profiler with the objects the collector already took kept in the sample, so the figure is what
// the frame loop makes, not what survives. Prints bytes allocated per second and the functions
// that make them. V8 boxes a fractional number that crosses a call it did not inline (a 16-byte
// heap number); the desktop window's engine keeps such numbers in the value itself, so objects
// of 16 bytes or less are shown apart: the rest (strings, objects, arrays, closures, gradient
// wrappers) is what both engines make.
import { launchBrowser } from '../test/support/browser.js';

const SECONDS = Number(process.env.ULMA_BENCH_SECONDS || 20);
const TOP = Number(process.env.ULMA_BENCH_TOP || 25);
// ULMA_BENCH_LENS=<rail index> measures another lens than FIELD (index 0).
const LENS = Number(process.env.ULMA_BENCH_LENS || 0);
// With ULMA_BENCH_CALLERS=1 each row also names the function that called it.
const CALLERS = process.env.ULMA_BENCH_CALLERS === '1';
const INTERVAL = 4096; // mean bytes between samples: fine enough for per-frame garbage
const SMALL = 16; // bytes: a V8 heap number, with or without compressed pointers

const where = (f) => `${f.functionName || '(anonymous)'} · ${(f.url || '').replace(/^.*\/web\//, 'web/') || '(native)'}:${f.lineNumber + 1}`;

// A sample's size is the bytes it stands for: an object of s bytes is sampled with the chance
// 1 − e^(−s / interval), so it stands for s / that chance; the object's own size is found back
// by bisection to tell the small objects apart.
function objectSize(stands) {
  let lo = 0;
  let hi = stands;
  for (let k = 0; k < 40; k++) {
    const mid = (lo + hi) / 2;
    if (mid / (1 - Math.exp(-mid / INTERVAL)) < stands) lo = mid;
    else hi = mid;
  }
  return Math.round(hi);
}

function byFunction(profile) {
  const keyOf = new Map();
  const walk = (node, parent) => {
    keyOf.set(node.id, CALLERS && parent ? `${where(node.callFrame)} ← ${where(parent.callFrame)}` : where(node.callFrame));
    for (const c of node.children || []) walk(c, node);
  };
  walk(profile.head, null);
  const rows = new Map();
  const total = { all: 0, small: 0 };
  for (const s of profile.samples) {
    const key = keyOf.get(s.nodeId) || '?';
    const row = rows.get(key) || { all: 0, small: 0 };
    row.all += s.size;
    total.all += s.size;
    if (objectSize(s.size) <= SMALL) { row.small += s.size; total.small += s.size; }
    rows.set(key, row);
  }
  return { total, rows: [...rows].sort((a, b) => (b[1].all - b[1].small) - (a[1].all - a[1].small)) };
}

const kib = (bytes) => (bytes / 1024 / SECONDS).toFixed(1);

const b = await launchBrowser();
try {
  const { page, errors } = await b.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#engage');
  await page.waitForFunction(() => Boolean(window.ULMA?.audio?.engaged));
  if (LENS) await page.click(`#lens-list .lens-item[data-index="${LENS}"]`);
  await page.waitForSelector(`#lens-list .lens-item.active[data-index="${LENS}"]`);
  const lens = await page.textContent('#lens-list .lens-item.active .li-name');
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
  const t0 = Date.now();
  const frames = await page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const end = performance.now() + ms;
    const f = () => { n++; if (performance.now() < end) requestAnimationFrame(f); else resolve(n); };
    requestAnimationFrame(f);
  }), SECONDS * 1000);
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  const span = (Date.now() - t0) / 1000;
  const fps = frames / span;
  const { total, rows } = byFunction(profile);
  console.log(`Engaged instrument page in Chromium (headless), lens ${lens}, ${SECONDS} s sampled every ${INTERVAL} B, ${fps.toFixed(0)} animation frames/s${errors.length ? `, ${errors.length} page errors` : ''}`);
  console.log('');
  console.log('| allocated on the JS heap | KiB/s | KiB per animation frame |');
  console.log('|---|---:|---:|');
  for (const [label, bytes] of [['all', total.all], [`objects of ${SMALL} B or less (in V8 mostly boxed numbers)`, total.small], ['the rest', total.all - total.small]]) {
    console.log(`| ${label} | ${kib(bytes)} | ${(bytes / 1024 / SECONDS / fps).toFixed(2)} |`);
  }
  console.log('');
  console.log(`| function · file:line (by the rest) | the rest KiB/s | ≤ ${SMALL} B KiB/s |`);
  console.log('|---|---:|---:|');
  for (const [key, r] of rows.slice(0, TOP)) console.log(`| ${key} | ${kib(r.all - r.small)} | ${kib(r.small)} |`);
} finally {
  await b.close();
}
