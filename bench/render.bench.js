// Offline render speed: the mix and the five stems of a 60 s loop with a suite, bass, figure and
// a recorded room, in Chromium and in the desktop window (the test build's real window,
// WebKitGTK). Prints wall time, the multiple of real time, and the peak resident memory of the
// engine's processes (Chromium's; the window's host, web and network processes). Both run
// host/tests/selftest/bench-render-passes.js.
import fs from 'node:fs';
import { launchBrowser } from '../test/support/browser.js';
import { cpuSeconds, processTree, rssMiB, runInWindow, windowUnavailable } from './support/desktop-window.js';

const LOOP_S = 60;
const MODULE = '/host/tests/selftest/bench-render-passes.js';

// Samples the memory of `pids()` every 50 ms between start() and stop(), and the CPU time they
// used in between (beside the wall time it tells how many threads were busy).
function sampler(pids) {
  let timer = null;
  const s = { base: 0, peak: 0, cpu0: 0 };
  s.start = () => {
    s.cpu0 = cpuSeconds(pids());
    s.base = rssMiB(pids());
    s.peak = s.base;
    timer = setInterval(() => { s.peak = Math.max(s.peak, rssMiB(pids())); }, 50);
  };
  s.stop = () => {
    clearInterval(timer);
    s.peak = Math.max(s.peak, rssMiB(pids()));
    return { peak: s.peak, base: s.base, cpu: cpuSeconds(pids()) - s.cpu0 };
  };
  return s;
}

async function chromium() {
  const b = await launchBrowser();
  try {
    const { page } = await b.open('/test/browser/seal-page.html');
    const { PASSES } = await import(`..${MODULE}`);
    const room = await page.evaluate(async (m) => (await import(m)).benchRoom('/web'), MODULE);
    const rows = [];
    for (const [pass] of PASSES) {
      const tree = processTree(process.pid).filter((p) => p !== process.pid);
      const s = sampler(() => tree);
      s.start();
      const r = await page.evaluate(async ([m, p, rm, loop]) => {
        const { runPass, benchRecipe } = await import(m);
        return runPass('/web', p, benchRecipe(rm, loop));
      }, [MODULE, pass, room, LOOP_S]);
      rows.push({ pass, ...r, ...s.stop() });
    }
    return { room, rows };
  } finally {
    await b.close();
  }
}

// The host executable and everything it started, without the display and bus around it.
function windowPids(root) {
  const all = processTree(root);
  const host = all.find((p) => {
    try { return /^ulma-selftest/.test(fs.readFileSync(`/proc/${p}/comm`, 'utf8')); } catch { return false; }
  });
  return host ? processTree(host) : [];
}

async function desktop() {
  const why = windowUnavailable();
  if (why) return { error: why };
  const marks = {};
  let current = null;
  let pids = [];
  const run = await runInWindow({
    page: `/__selftest/bench-blank.html?loop=${LOOP_S}`,
    probe: '/__selftest/bench-render.js',
    timeoutMs: 300000,
    onLine: (line, child) => {
      const m = /^bench: (start|end) (\S+)$/.exec(line);
      if (!m) return;
      if (m[1] === 'start') {
        pids = windowPids(child.pid);
        current = sampler(() => pids);
        current.start();
      } else if (current) {
        marks[m[2]] = current.stop();
        current = null;
      }
    },
  });
  if (run.error) return { error: run.error };
  return { room: run.result.room, rows: run.result.rows.map((r) => ({ ...r, ...marks[r.pass] })) };
}

const chrome = await chromium();
const webkit = await desktop();
const { PASSES } = await import(`..${MODULE}`);
const load = (await import('node:os')).loadavg().map((x) => x.toFixed(1)).join(' / ');
const room = (r) => (r.room ? `"${r.room}"${r.room === 'synth' ? ' (recorded rooms not available)' : ''}` : '—');
const cells = (r) => {
  if (!r) return ['—', '—', '—', '—', '—'];
  const wall = r.ms / 1000;
  const cpu = r.cpu === undefined ? '—' : `${r.cpu.toFixed(1)} (${(r.cpu / wall).toFixed(1)}×)`;
  return [wall.toFixed(2), (LOOP_S / wall).toFixed(2), cpu, r.peak?.toFixed(0) ?? '—', r.peak ? (r.peak - r.base).toFixed(0) : '—'];
};
console.log(`render bench: ${LOOP_S} s loop, suite noct-2, bass, figure; room ${room(chrome)} in Chromium (headless), ${room(webkit)} in the desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'})`);
console.log(`Load average before the run: ${load} on ${(await import('node:os')).cpus().length} cores (the machine is shared with other builds); ÷ bare: the pass's speed over the bare graph's in the same engine.`);
console.log('CPU s: processor time of the engine\'s processes during the pass, and in brackets how many threads that kept busy on average.');
console.log('| pass | Chromium wall s | × real time | CPU s | peak RSS MiB | above idle MiB | ÷ bare | window wall s | × real time | CPU s | peak RSS MiB | above idle MiB | ÷ bare |');
console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
const ratio = (rows, r) => {
  const bare = rows?.find((x) => x.pass === 'bare');
  return r && bare ? (bare.ms / r.ms).toFixed(2) : '—';
};
for (const [pass, label] of PASSES) {
  const c = chrome.rows.find((r) => r.pass === pass);
  const w = webkit.rows?.find((r) => r.pass === pass);
  console.log(`| ${label} | ${cells(c).join(' | ')} | ${ratio(chrome.rows, c)} | ${cells(w).join(' | ')} | ${ratio(webkit.rows, w)} |`);
}
const shas = (r) => ['archive', 'archive-two'].map((p) => r.rows?.find((x) => x.pass === p)?.sha ?? '—');
for (const [name, r] of [['Chromium', chrome], ['Desktop window', webkit]]) {
  const [one, two] = shas(r);
  if (one === '—' || two === '—') continue;
  console.log(`${name}: archive SHA-256 ${one}… at the default concurrency, ${two}… two at a time: ${one === two ? 'the same bytes' : 'different bytes'}`);
}
if (webkit.error) console.log(`Desktop window: ${webkit.error}`);
