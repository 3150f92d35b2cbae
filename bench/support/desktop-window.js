// Runs a probe module inside the real desktop window of the test build and collects the lines it
// reports. Each run gets a temporary home folder and a private session bus; without a display
// the window opens under scripts/xvfb-run.sh.
//
//   const run = await runInWindow({ page: '/__selftest/bench-blank.html', probe: '/__selftest/bench-x.js' });
//   run.lines  — every stdout line; run.result — the parsed JSON of the "bench: result " line
//
// A probe ends with one line "bench: result <json>" (or "bench: failed <text>") and asks the host
// to close the window. `onLine(line, child)` sees each line as it arrives (for memory sampling);
// `env` adds or replaces variables of the window's environment.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../../test/support/static-server.js';
import { eachLine } from '../../test/support/lines.js';

export const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
export const SELFTEST_EXE = path.join(BUILD, 'host', 'ulma-selftest');
const RESULT = 'bench: result ';
const FAILED = 'bench: failed ';

const killGroup = (child) => { try { process.kill(-child.pid, 'SIGKILL'); } catch {} };

// The window and its bus run in process groups of their own: an interrupted bench ends them too.
const live = new Set();
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    for (const child of live) killGroup(child);
    process.exit(130);
  });
}
const track = (child) => {
  live.add(child);
  child.on('exit', () => live.delete(child));
  return () => { killGroup(child); live.delete(child); };
};

// Why the desktop half cannot run here, or null.
export function windowUnavailable(exe = SELFTEST_EXE) {
  if (!fs.existsSync(exe)) return `no ${path.relative(REPO_ROOT, exe)} (run cmake --build build)`;
  return null;
}

function sessionBus() {
  return new Promise((resolve, reject) => {
    const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    const stop = track(child);
    let out = '';
    const timer = setTimeout(() => { stop(); reject(new Error('no session bus')); }, 10000);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) { clearTimeout(timer); resolve({ address: out.trim(), stop }); }
    });
  });
}

export async function runInWindow({ page, probe, exe = SELFTEST_EXE, timeoutMs = 240000, onLine = () => {}, env: extra = {} }) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-bench-'));
  const bus = await sessionBus();
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'), XDG_CACHE_HOME: path.join(home, '.cache'),
    DBUS_SESSION_BUS_ADDRESS: bus.address, WEBKIT_DISABLE_DMABUF_RENDERER: process.env.WEBKIT_DISABLE_DMABUF_RENDERER || '1', NO_AT_BRIDGE: '1',
    ULMA_SELFTEST_PAGE: page, ULMA_SELFTEST_PROBE: probe, ...extra,
  };
  const [cmd, args] = process.env.DISPLAY ? [exe, []] : [path.join(REPO_ROOT, 'scripts/xvfb-run.sh'), [exe]];
  const child = spawn(cmd, args, { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  const stop = track(child);
  const run = { lines: [], stderr: '', result: null, error: null, pid: child.pid };
  try {
    await new Promise((resolve) => {
      const timer = setTimeout(() => { run.error = `no result within ${Math.round(timeoutMs / 1000)} s`; resolve(); }, timeoutMs);
      const settle = () => { clearTimeout(timer); resolve(); };
      eachLine(child.stdout, (line) => {
        run.lines.push(line);
        onLine(line, child);
        if (line.startsWith(RESULT)) {
          try { run.result = JSON.parse(line.slice(RESULT.length)); } catch (e) { run.error = `unreadable result: ${e.message}`; }
          settle();
        } else if (line.startsWith(FAILED)) {
          run.error = line.slice(FAILED.length);
          settle();
        }
      });
      child.stderr.on('data', (d) => { run.stderr = (run.stderr + d).slice(-4000); });
      child.on('error', (e) => { run.error = e.message; settle(); });
      child.on('exit', (code) => { if (!run.result && !run.error) run.error = `the window closed (${code}) before a result`; settle(); });
    });
  } finally {
    stop();
    bus.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
  return run;
}

// Process ids of a process and all its descendants (the host, its web and network processes).
export function processTree(root) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const ppid = Number(fs.readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  const out = [root];
  const walk = (p) => { for (const c of children.get(p) || []) { out.push(c); walk(c); } };
  walk(root);
  return out;
}

// Resident memory of a set of processes, in MiB.
export function rssMiB(pids) {
  let kb = 0;
  for (const p of pids) {
    try {
      const m = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb / 1024;
}

// CPU time a set of processes has used so far (user and system, all threads), in seconds.
export function cpuSeconds(pids) {
  let ticks = 0;
  for (const p of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {}
  }
  return ticks / 100;
}
