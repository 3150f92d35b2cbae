// The render and stems benches' shared runs: the passes of host/tests/selftest/bench-render-passes.js
// in headless Chromium and in the desktop window, each sampled for the resident memory and CPU
// time of the engine's processes while it runs.
import fs from 'node:fs';
import { launchBrowser } from '../../test/support/browser.js';
import { cpuSeconds, processTree, rssMiB, runInWindow, windowUnavailable } from './desktop-window.js';

export const PASSES_MODULE = '/host/tests/selftest/bench-render-passes.js';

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

/** Each of `passes` of a `loopS` loop in Chromium: {room, rows: [{pass, ms, longest, peak, base, cpu, …}]}. */
export async function chromiumPasses(loopS, passes) {
  const b = await launchBrowser();
  try {
    const { page } = await b.open('/test/browser/seal-page.html');
    const room = await page.evaluate(async (m) => (await import(m)).benchRoom('/web'), PASSES_MODULE);
    const rows = [];
    for (const pass of passes) {
      const tree = processTree(process.pid).filter((p) => p !== process.pid);
      const s = sampler(() => tree);
      s.start();
      const r = await page.evaluate(async ([m, p, rm, loop]) => {
        const { runPass, benchRecipe } = await import(m);
        return runPass('/web', p, benchRecipe(rm, loop));
      }, [PASSES_MODULE, pass, room, loopS]);
      const watched = s.stop();
      const digest = await page.evaluate(async (m) => (await import(m)).lastDigest('/web'), PASSES_MODULE);
      rows.push({ pass, ...r, ...digest, ...watched });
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

/** The same in the desktop window (one window for all of `passes`); {error} when it cannot run. */
export async function desktopPasses(loopS, passes, { timeoutMs = 300000 } = {}) {
  const why = windowUnavailable();
  if (why) return { error: why };
  const marks = {};
  let current = null;
  let pids = [];
  const run = await runInWindow({
    page: `/__selftest/bench-blank.html?loop=${loopS}&passes=${passes.join(',')}`,
    probe: '/__selftest/bench-render.js',
    timeoutMs,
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

/** "m / n / k on N cores": the load before a run (the machine is shared). */
export async function loadLine() {
  const os = await import('node:os');
  return `${os.loadavg().map((x) => x.toFixed(1)).join(' / ')} on ${os.cpus().length} cores`;
}

// The window's web process (WebKit's, under the host).
function webProcess(root) {
  return windowPids(root).find((p) => {
    try { return /^WebKitWebProces/.test(fs.readFileSync(`/proc/${p}/comm`, 'utf8')); } catch { return false; }
  });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The anonymous part of `pid`'s resident memory (the heaps, as against mapped files), MiB.
function anonMiB(pid) {
  try {
    const m = /^Anonymous:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) / 1024 : null;
  } catch { return null; }
}

// How many thread stacks `pid` has mapped (8 MiB private mappings): a thread that ended and
// was never joined keeps its stack.
function stacksMapped(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').filter((line) => {
      const m = /^([0-9a-f]+)-([0-9a-f]+) rw-p 00000000 00:00 0\s*$/.exec(line);
      return m && parseInt(m[2], 16) - parseInt(m[1], 16) === 8 << 20;
    }).length;
  } catch { return null; }
}

// The resident memory of `pid` once it has stopped falling: sampled every `every` ms until
// `still` samples in a row bring no new low, or `most` samples in all. {settled, low, samples}.
async function settledRss(pid, { every = 500, still = 8, most = 60 } = {}) {
  let low = Infinity;
  let since = 0;
  let n = 0;
  let now = 0;
  while (n < most && since < still) {
    await pause(every);
    now = rssMiB([pid]);
    n += 1;
    if (now < low - 0.5) { low = now; since = 0; } else since += 1;
  }
  return { settled: now, low, samples: n, anon: anonMiB(pid), stacks: stacksMapped(pid) };
}

/**
 * `count` prints of a `loopS` loop, one after another in the desktop window (host/tests/selftest/
 * print-memory.js; `kind` "stems" or "mix"), and the web process's settled resident memory before
 * the first and after each: {prints: [{ms, bytes, sha, settled, low, peak}], idle: the figure
 * before the first}, or {error}.
 */
export async function windowPrintMemory({ kind = 'stems', count = 10, loopS = 90, collect = false, timeoutMs = 1800000 } = {}) {
  const why = windowUnavailable();
  if (why) return { error: why };
  let exportsDir = null;
  let pid = null;
  let peak = 0;
  let sampler = null;
  const idles = [];
  const moves = [];
  let chain = Promise.resolve();
  const run = await runInWindow({
    page: `/__selftest/bench-blank.html?kind=${kind}&count=${count}&loop=${loopS}${collect ? '&collect=1' : ''}`,
    probe: '/__selftest/print-memory.js',
    timeoutMs,
    onLine: (line, child) => {
      const folder = /^print: exports (.+)$/.exec(line);
      if (folder) exportsDir = folder[1];
      const mv = /^print: moves (\d+) (.+)$/.exec(line);
      if (mv) moves[Number(mv[1])] = mv[2];
      const gc = /^print: collected (\d+)$/.exec(line);
      if (gc) {
        const i = Number(gc[1]);
        chain = chain.then(async () => {
          const figures = pid ? await settledRss(pid) : { settled: null };
          idles[i].collected = figures.settled;
          idles[i].collectedAnon = figures.anon;
          fs.writeFileSync(`${exportsDir}/collected-${i}.txt`, 'collected\n');
        });
        return;
      }
      const m = /^print: idle (\d+) (\S+)$/.exec(line);
      if (!m) return;
      const i = Number(m[1]);
      chain = chain.then(async () => {
        pid ??= webProcess(child.pid);
        if (!sampler) sampler = setInterval(() => { if (pid) peak = Math.max(peak, rssMiB([pid])); }, 100);
        const figures = pid ? await settledRss(pid) : { settled: null, low: null, samples: 0 };
        idles[i] = { ...figures, peak };
        peak = 0;
        fs.writeFileSync(`${exportsDir}/settled-${i}.txt`, 'settled\n');
      });
    },
  });
  clearInterval(sampler);
  await chain.catch(() => {});
  if (run.error) return { error: `${run.error}\n${run.lines.slice(-20).join('\n')}\n${run.stderr}` };
  return { idle: idles[0], prints: run.result.prints.map((p, k) => ({ ...p, ...idles[k + 1], moves: moves[k + 1] })) };
}
