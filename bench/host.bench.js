// Desktop host benchmark: cold start to the page's first script beside a bare WebKitGTK window
// (median of 5), resident memory of the host and its web processes with the instrument page
// loaded, asset lookup + Brotli decode throughput over the whole table, executable sizes.
// Prints one table. Needs a built tree ($ULMA_BUILD, default build/).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { xvfbArgs } from '../test/support/desktop-session.js';

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const BUILD = process.env.ULMA_BUILD || path.join(ROOT, 'build');
const HOST = path.join(BUILD, 'host');
const RUNS = 5;
const children = new Set();
process.on('exit', () => { for (const c of children) { try { process.kill(-c.pid, 'SIGKILL'); } catch {} } });

function firstLine(cmd, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    children.add(child);
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ child, line: out.split('\n')[0].trim() });
    });
    child.on('error', reject);
    setTimeout(() => reject(new Error(`${cmd} did not start`)), 10000);
  });
}

function stop(child) {
  try { process.kill(-child.pid, 'SIGKILL'); } catch {}
  children.delete(child);
}

async function display() {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  const { line } = await firstLine('Xvfb', xvfbArgs(1));
  return `:${line}`;
}

function freshEnv(disp, bus, extra = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-bench-'));
  return {
    home,
    env: {
      ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'), XDG_CACHE_HOME: path.join(home, '.cache'),
      DISPLAY: disp, DBUS_SESSION_BUS_ADDRESS: bus, WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1', ...extra,
    },
  };
}

// Milliseconds from spawn to the line "first-script" on stdout.
function timeToFirstScript(exe, env) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const child = spawn(exe, [], { env, stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    children.add(child);
    let out = '';
    const timer = setTimeout(() => { stop(child); reject(new Error(`${exe}: no first script`)); }, 30000);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('first-script')) {
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        clearTimeout(timer);
        stop(child);
        resolve(ms);
      }
    });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function descendants(pid) {
  const all = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      all.push([Number(entry), ppid]);
    } catch {}
  }
  const found = new Set([pid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [p, pp] of all) {
      if (found.has(pp) && !found.has(p)) { found.add(p); grew = true; }
    }
  }
  return [...found];
}

function rssOf(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const m = /VmRSS:\s+(\d+) kB/.exec(status);
    const name = /Name:\s+(\S+)/.exec(status)?.[1] ?? '?';
    return { name, kb: m ? Number(m[1]) : 0 };
  } catch {
    return { name: '?', kb: 0 };
  }
}

async function memoryWithPageLoaded(disp, bus) {
  const { env, home } = freshEnv(disp, bus);
  const child = spawn(path.join(HOST, 'ulma-studio'), [], { env, stdio: 'ignore', detached: true });
  children.add(child);
  await new Promise((r) => setTimeout(r, 6000));
  const rows = descendants(child.pid).map(rssOf).filter((r) => r.kb > 0);
  stop(child);
  fs.rmSync(home, { recursive: true, force: true });
  const by = (re) => rows.filter((r) => re.test(r.name)).reduce((s, r) => s + r.kb, 0) / 1024;
  return {
    host: by(/^ulma-studio$/), web: by(/WebKitWebProces|WebKitWebProc/), network: by(/WebKitNetwork/),
    total: rows.reduce((s, r) => s + r.kb, 0) / 1024,
  };
}

function row(label, value) {
  console.log(`| ${label.padEnd(62)} | ${String(value).padStart(14)} |`);
}

async function main() {
  for (const exe of ['ulma-studio', 'ulma-selftest', 'ulma-bench-bare', 'ulma-bench-assets']) {
    if (!fs.existsSync(path.join(HOST, exe))) {
      console.log(`host bench: ${exe} is not built in ${HOST}`);
      process.exitCode = 1;
      return;
    }
  }
  const disp = await display();
  const { child: busChild, line: bus } = await firstLine('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
  const ours = [];
  const bare = [];
  for (let i = 0; i < RUNS; i += 1) {
    // Alternate, so drift on the machine touches both alike.
    const b = freshEnv(disp, bus);
    bare.push(await timeToFirstScript(path.join(HOST, 'ulma-bench-bare'), b.env));
    fs.rmSync(b.home, { recursive: true, force: true });
    const o = freshEnv(disp, bus, { ULMA_SELFTEST_PAGE: '/__selftest/first-script.html' });
    ours.push(await timeToFirstScript(path.join(HOST, 'ulma-selftest'), o.env));
    fs.rmSync(o.home, { recursive: true, force: true });
  }
  const memory = await memoryWithPageLoaded(disp, bus);
  stop(busChild);
  const decode = execFileSync(path.join(HOST, 'ulma-bench-assets'), [path.join(HOST, 'assets-web.bin')], { encoding: 'utf8' })
    .trim().split('\n').map((l) => l.split(' '));
  const mb = (file) => (fs.statSync(path.join(HOST, file)).size / 1048576).toFixed(1);

  console.log(`| ${'measure'.padEnd(62)} | ${'value'.padStart(14)} |`);
  console.log(`|${'-'.repeat(64)}|${'-'.repeat(16)}|`);
  row(`start to first page script, ours (median of ${RUNS}, ms)`, median(ours).toFixed(0));
  row(`start to first page script, bare WebKitGTK (median, ms)`, median(bare).toFixed(0));
  row('ours relative to the bare web view', `${((median(ours) / median(bare) - 1) * 100).toFixed(1)} %`);
  row('runs, ours (ms)', ours.map((x) => x.toFixed(0)).join(' '));
  row('runs, bare (ms)', bare.map((x) => x.toFixed(0)).join(' '));
  row('resident memory, host process (MB)', memory.host.toFixed(0));
  row('resident memory, web process (MB)', memory.web.toFixed(0));
  row('resident memory, network process (MB)', memory.network.toFixed(0));
  row('resident memory, whole tree with the page loaded (MB)', memory.total.toFixed(0));
  for (const [kind, count, size, rate] of decode) {
    row(`lookup + Brotli decode, ${kind}: ${count} entries, ${Number(size).toFixed(1)} MB (MB/s)`, Number(rate).toFixed(0));
  }
  row('executable ulma-studio (MB)', mb('ulma-studio'));
  row('executable vask-player (MB)', mb('vask-player'));
  row('executable ulma-hostctl (MB)', mb('ulma-hostctl'));
  row('packed asset table (MB)', mb('assets-web.bin'));
}

main().then(() => process.exit(process.exitCode ?? 0), (error) => {
  console.log(`host bench failed: ${error.message}`);
  process.exit(1);
});
