// The live instrument's cost in the desktop window (the test build's real window, WebKitGTK):
// the instrument page engaged on the FIELD lens for 60 s, beside a bare view playing one
// oscillator, in one run; between them, where the time goes: the live graph alone on a page
// that draws nothing, the platform's convolver alone with the whole room, and a window-size
// canvas changed every frame. Prints the CPU seconds of every thread of the window's processes
// (the host and the web and network processes it starts), the frames the page got and drew,
// and their peak resident memory.
import fs from 'node:fs';
import os from 'node:os';
import { cpuSeconds, processTree, rssMiB, runInWindow, windowUnavailable } from './support/desktop-window.js';

const SECONDS = Number(process.env.ULMA_BENCH_SECONDS || 60);
const TICK = 100; // clock ticks per second in /proc

const comm = (file) => { try { return fs.readFileSync(file, 'utf8').trim(); } catch { return '?'; } };

// The host executable and everything it started, without the display and bus around it.
function windowPids(root) {
  const host = processTree(root).find((p) => /^ulma-selftest/.test(comm(`/proc/${p}/comm`)));
  return host ? processTree(host) : [];
}

// The virtual display the window draws into (none when the bench runs on a real display).
const displayPids = (root) => processTree(root).filter((p) => comm(`/proc/${p}/comm`) === 'Xvfb');

// CPU ticks of every thread of `pids`, by "process / thread" name (threads of one name summed).
function threadTicks(pids) {
  const out = new Map();
  for (const p of pids) {
    const proc = comm(`/proc/${p}/comm`);
    let tids = [];
    try { tids = fs.readdirSync(`/proc/${p}/task`); } catch {}
    for (const t of tids) {
      try {
        const f = fs.readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8').split(') ')[1].split(' ');
        // Mesa's rasteriser runs one thread per core: they show as one row.
        const key = `${proc} / ${comm(`/proc/${p}/task/${t}/comm`).replace(/^llvmpipe-\d+$/, 'llvmpipe-*')}`;
        out.set(`${p}:${t}`, { key, ticks: Number(f[11]) + Number(f[12]) });
      } catch {}
    }
  }
  return out;
}

async function measure(page) {
  const why = windowUnavailable();
  if (why) return { error: why };
  let pids = [];
  let before = null;
  let timer = null;
  let peak = 0;
  const span = {};
  const run = await runInWindow({
    page,
    probe: '/__selftest/bench-live.js',
    timeoutMs: (SECONDS + 60) * 1000,
    onLine: (line, child) => {
      if (line === 'bench: start live') {
        pids = windowPids(child.pid);
        before = threadTicks(pids);
        span.display0 = cpuSeconds(displayPids(child.pid));
        span.t0 = performance.now();
        peak = rssMiB(pids);
        timer = setInterval(() => { peak = Math.max(peak, rssMiB(windowPids(child.pid))); }, 100);
      } else if (line === 'bench: end live' && before) {
        clearInterval(timer);
        const after = threadTicks(windowPids(child.pid));
        span.wall = (performance.now() - span.t0) / 1000;
        span.display = cpuSeconds(displayPids(child.pid)) - span.display0;
        const byName = new Map();
        for (const [id, a] of after) {
          const cpu = (a.ticks - (before.get(id)?.ticks ?? 0)) / TICK;
          byName.set(a.key, (byName.get(a.key) ?? 0) + cpu);
        }
        span.threads = [...byName].filter(([, cpu]) => cpu > 0).sort((x, y) => y[1] - x[1]);
        span.peak = Math.max(peak, rssMiB(windowPids(child.pid)));
      }
    },
  });
  clearInterval(timer);
  if (run.error) return { error: run.error };
  return { ...span, state: run.result };
}

const load = os.loadavg().map((x) => x.toFixed(1)).join(' / ');
// ULMA_BENCH_CUTS="chamber;chamber,oversampling;lens" adds runs with those parts taken out.
const CUTS = (process.env.ULMA_BENCH_CUTS || '').split(';').filter(Boolean);
// ULMA_BENCH_ROWS="field,canvas" runs only those rows (field, graph, chamber, canvas, bare), for
// quick A/B runs of one setting; the others print as skipped.
const ROWS = (process.env.ULMA_BENCH_ROWS || '').split(',').filter(Boolean);
const skipped = { error: 'skipped (ULMA_BENCH_ROWS)' };
const measureRow = (row, page) => (ROWS.length && !ROWS.includes(row) ? skipped : measure(page));
const field = await measureRow('field', `/index.html?path=create&mode=field&seconds=${SECONDS}`);
const cuts = [];
for (const cut of CUTS) cuts.push([`engaged, without ${cut.replace(/,/g, ' and ')}`, await measure(`/index.html?path=create&mode=field&seconds=${SECONDS}&cut=${cut}`)]);
// Where the window's time goes: the graph alone on a page that draws nothing (beside an offline
// render of the same graph), and a window-size canvas changed every frame, which is what one
// whole-view repaint costs where the view is composited on the CPU.
const graph = await measureRow('graph', `/__selftest/bench-blank.html?mode=graph&offline=1&seconds=${SECONDS}`);
const chamber = await measureRow('chamber', `/__selftest/bench-blank.html?mode=graph&only=chamber&seconds=${SECONDS}`);
const canvas = await measureRow('canvas', `/__selftest/bench-blank.html?mode=canvas&seconds=${SECONDS}`);
const extra = [
  [`the graph alone, drawing nothing${graph.state?.offline ? ` (offline render of it: ${graph.state.offline.toFixed(1)}× real time)` : ''}`, graph],
  ["the platform's convolver alone with the whole room (one oscillator into it)", chamber],
  ['a window-size canvas changed every frame', canvas],
];
const bare = await measureRow('bare', `/__selftest/bench-blank.html?mode=bare&seconds=${SECONDS}`);
console.log('Frames/s: animation frames the page got; "drawn": frames the instrument drew its lens in.');
console.log(`Live instrument in the desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'}), ${SECONDS} s; load average at the start ${load} on ${os.cpus().length} cores`);
console.log('| view | thread (process / thread) | CPU s | share of one core |');
console.log('|---|---|---:|---:|');
for (const [label, r] of [['engaged, FIELD lens', field], ...cuts, ...extra, ['bare view, one oscillator', bare]]) {
  if (r.error) { console.log(`| ${label} | ${r.error} | — | — |`); continue; }
  const state = (r.state?.engaged === false ? ' (not engaged)' : r.state?.state && r.state.state !== 'running' ? ` (audio ${r.state.state})` : '')
    + (r.state?.split === false ? ' (chamber whole)' : '')
    + (r.threads.some(([name]) => name.startsWith('WebKitWebProces / llvmpipe')) ? ' (composited through software GL)' : '');
  const total = r.threads.reduce((a, [, cpu]) => a + cpu, 0);
  const drawn = Number.isFinite(r.state?.drawn) ? ` (${r.state.drawn} drawn)` : '';
  const fps = Number.isFinite(r.state?.fps) ? `, ${r.state.fps} frames/s${drawn}` : '';
  console.log(`| ${label}${state}${fps} | all threads | ${total.toFixed(1)} | ${((100 * total) / r.wall).toFixed(0)} % |`);
  for (const [name, cpu] of r.threads.filter(([, cpu]) => cpu >= 0.2)) console.log(`| | ${name} | ${cpu.toFixed(1)} | ${((100 * cpu) / r.wall).toFixed(0)} % |`);
  if (r.display > 0) console.log(`| | (the display server, Xvfb: not the window's) | ${r.display.toFixed(1)} | ${((100 * r.display) / r.wall).toFixed(0)} % |`);
}
console.log('');
console.log('| view | peak RSS MiB (window processes) |');
console.log('|---|---:|');
for (const [label, r] of [['engaged, FIELD lens', field], ...extra, ['bare view, one oscillator', bare]]) console.log(`| ${label} | ${r.peak ? r.peak.toFixed(0) : '—'} |`);
if (field.peak && bare.peak) console.log(`Engaged over bare: +${((100 * (field.peak - bare.peak)) / bare.peak).toFixed(0)} %`);
