// The rate the instrument draws its lens at, and what it costs: the instrument page engaged on
// several lenses in turn, in Chromium (headless) and in the desktop window (the test build's real
// window, WebKitGTK), at 1440 × 900, and in Chromium at 1920 × 1080 as well. Prints the animation frames per second the page got, the
// frames per second it drew the lens in (the page's own counter) and the CPU the browser's or the
// window's processes used, as a share of one core. Both run the same page module
// (host/tests/selftest/bench-drawn-rate-page.js).
import os from 'node:os';
import fs from 'node:fs';
import { launchBrowser } from '../test/support/browser.js';
import { cpuSeconds, processTree, runInWindow, windowUnavailable } from './support/desktop-window.js';

const SECONDS = Number(process.env.ULMA_BENCH_SECONDS || 10);
const comm = (p) => { try { return fs.readFileSync(`/proc/${p}/comm`, 'utf8').trim(); } catch { return '?'; } };

async function chromium(width = 1440, height = 900) {
  const browser = await launchBrowser();
  try {
    const { page, context } = await browser.open(null, { viewport: { width, height } });
    await context.addInitScript(() => localStorage.setItem('ulma.pathway.v1', 'create'));
    await page.goto(`${browser.origin}/web/index.html?path=create`);
    const pids = () => processTree(process.pid).filter((p) => p !== process.pid);
    const cpu = {};
    await page.exposeFunction('__benchMark', (line) => {
      const m = /^bench: (start|end) (.+)$/.exec(line);
      if (m) cpu[`${m[1]}:${m[2]}`] = { cpu: cpuSeconds(pids()), at: performance.now() };
    });
    const result = await page.evaluate(async (seconds) => {
      const { DRAWN_RATE_LENSES, measureDrawnRate } = await import('/host/tests/selftest/bench-drawn-rate-page.js');
      return measureDrawnRate(window, { seconds, lenses: DRAWN_RATE_LENSES, mark: (l) => window.__benchMark(l) });
    }, SECONDS);
    await context.close();
    return withCpu(result, cpu);
  } finally {
    await browser.close();
  }
}

function withCpu(result, cpu) {
  for (const r of result.rows) {
    const a = cpu[`start:${r.name}`];
    const b = cpu[`end:${r.name}`];
    r.cpu = a && b ? (b.cpu - a.cpu) / ((b.at - a.at) / 1000) : null;
  }
  return result;
}

// The host executable and everything it started, without the display and bus around it.
function windowPids(root) {
  const host = processTree(root).find((p) => /^ulma-selftest/.test(comm(p)));
  return host ? processTree(host) : [];
}

async function desktop() {
  const why = windowUnavailable();
  if (why) return { error: why };
  const cpu = {};
  const run = await runInWindow({
    page: `/index.html?path=create&seconds=${SECONDS}`,
    probe: '/__selftest/bench-drawn-rate.js',
    timeoutMs: (SECONDS * 6 + 90) * 1000,
    onLine: (line, child) => {
      const m = /^bench: (start|end) (.+)$/.exec(line);
      if (m) cpu[`${m[1]}:${m[2]}`] = { cpu: cpuSeconds(windowPids(child.pid)), at: performance.now() };
    },
  });
  if (run.error) return { error: run.error };
  return withCpu(run.result, cpu);
}

const load = os.loadavg().map((x) => x.toFixed(1)).join(' / ');
const chrome = await chromium();
const wide = await chromium(1920, 1080);
const win = await desktop();
const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : '—');
const pct = (v) => (Number.isFinite(v) ? `${(100 * v).toFixed(0)} %` : '—');
// The pace at the span's end: one frame in n drawn, from a drawn frame's median work over the budget.
const every = (r) => {
  const p = r?.pace;
  if (!p || !Number.isFinite(p.every)) return '—';
  return Number.isFinite(p.workMs) && Number.isFinite(p.budgetMs) ? `1/${p.every} (${p.workMs.toFixed(0)} of ${p.budgetMs.toFixed(0)} ms)` : `1/${p.every}`;
};
console.log(`Drawn lens frames, engaged, ${SECONDS} s a lens; load average at the start ${load} on ${os.cpus().length} cores`);
console.log(`Chromium (headless) ${chrome.size?.join(' × ') ?? ''} | desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'}) ${win.size?.join(' × ') ?? ''}`);
console.log(`| lens | Chromium frames/s | drawn/s | pace | CPU (one core) | window frames/s | drawn/s | pace | CPU (one core) | Chromium ${wide.size?.slice(0, 2).join(' × ') ?? ''} frames/s | drawn/s | pace |`);
console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
for (const c of chrome.rows) {
  const w = win.rows?.find((r) => r.name === c.name);
  const x = wide.rows.find((r) => r.name === c.name);
  console.log(`| ${c.name} | ${f1(c.fps)} | ${f1(c.drawn)} | ${every(c)} | ${pct(c.cpu)} | ${f1(w?.fps)} | ${f1(w?.drawn)} | ${every(w)} | ${pct(w?.cpu)} | ${f1(x?.fps)} | ${f1(x?.drawn)} | ${every(x)} |`);
}
if (win.error) console.log(`Desktop window: ${win.error}`);
