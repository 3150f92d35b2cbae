// Per-lens render cost of one frame at 1440 × 900 (device pixel ratio 1 and 2) over 300 frames,
// in Chromium and in the desktop window (the test build's real window, WebKitGTK), the whole
// frame loop of the instrument page while engaged with each lens that has a key, in both, and
// the resident memory SPECIMEN's decoded frames cost. Both engines run the same measurement
// modules (host/tests/selftest/bench-lens-frames.js, bench-specimen-memory.js).
// "flushed" adds a one-pixel read after each frame, which makes the canvas finish drawing.
import fs from 'node:fs';
import { launchBrowser } from '../test/support/browser.js';
import { processTree, rssMiB, runInWindow, windowUnavailable } from './support/desktop-window.js';

const FRAMES = 300;
const LOOP_LENSES = [
  ['1', 'FIELD'], ['2', 'TOPOLOGY'], ['3', 'ORBITAL'], ['4', 'CYMATICS'], ['5', 'NEURAL'],
  ['7', 'BREATH'], ['8', 'SPECIMEN'], ['9', 'CONSOLE'], ['0', 'CYCLE'],
];
const STEPS = ['blank', 'one form', 'the other form', 'both forms held', 'released', '5 s later'];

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

// Chromium's resident memory (all its processes) after each SPECIMEN step.
async function chromiumSpecimen(browser) {
  const { page, context } = await browser.open('/test/browser/');
  const pids = () => processTree(process.pid).filter((p) => p !== process.pid);
  const rows = [];
  for (const step of STEPS) {
    const bytes = await page.evaluate(async (s) => (await import('/host/tests/selftest/bench-specimen-memory.js')).specimenStep('/web', s), step);
    rows.push({ step, bytes, mib: rssMiB(pids()) });
  }
  await context.close();
  return rows;
}

// The host executable and everything it started, without the display and bus around it.
function windowPids(root) {
  const host = processTree(root).find((p) => {
    try { return /^ulma-selftest/.test(fs.readFileSync(`/proc/${p}/comm`, 'utf8')); } catch { return false; }
  });
  return host ? processTree(host) : [];
}

async function windowSpecimen() {
  const why = windowUnavailable();
  if (why) return { error: why };
  const mib = {};
  const run = await runInWindow({
    page: '/__selftest/bench-blank.html',
    probe: '/__selftest/bench-specimen.js',
    timeoutMs: 240000,
    onLine: (line, child) => {
      const m = /^bench: step (.+)$/.exec(line);
      if (m) mib[m[1]] = rssMiB(windowPids(child.pid));
    },
  });
  if (run.error) return { error: run.error };
  return { rows: run.result.map((r) => ({ ...r, mib: mib[r.step] })) };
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
let chromeSpecimen;
try {
  chromium = await chromiumLenses(browser);
  chromeLoop = await chromiumLoop(browser);
  chromeSpecimen = await chromiumSpecimen(browser);
} finally {
  await browser.close();
}
const webkit = await desktop(`/__selftest/bench-blank.html?frames=${FRAMES}`, '/__selftest/bench-lenses.js');
const windowLoop = await desktop(`/index.html?path=create&frames=${FRAMES}`, '/__selftest/bench-frame-loop.js');
const specimenWindow = await windowSpecimen();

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

console.log('');
console.log('SPECIMEN decoded frames: bytes the lenses hold (60 frames of 600 × 600 × 4 a form) and resident memory (MiB; Chromium: all its processes; the window: host, web and network processes)');
console.log(row(['step', 'held MB', 'Chromium MiB', 'Δ from blank', 'window MiB', 'Δ from blank']));
console.log(row(Array(6).fill('---')));
const mb = (b) => (b / 1e6).toFixed(1);
const delta = (rows, r) => (rows?.[0]?.mib !== undefined && r?.mib !== undefined ? (r.mib - rows[0].mib).toFixed(1) : '—');
for (const [i, step] of STEPS.entries()) {
  const c = chromeSpecimen[i];
  const w = specimenWindow.rows?.[i];
  console.log(row([step, mb(c.bytes), c.mib.toFixed(1), delta(chromeSpecimen, c), w?.mib !== undefined ? w.mib.toFixed(1) : '—', delta(specimenWindow.rows, w)]));
}
if (specimenWindow.error) console.log(`Desktop window: ${specimenWindow.error}`);
