// What the desktop tests that drive a real window share: their tools, a display and a session
// bus of their own, and a wait that ends at a state.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { probeLines } from './probe-lines.js';

/** Why the window cannot run here (its executable or a tool missing), or false. */
export function missingTools(exe, tools) {
  if (!fs.existsSync(exe)) return `no ${exe}`;
  for (const tool of tools) {
    try { execFileSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' }); } catch { return `no ${tool}`; }
  }
  return false;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The first truthy value of `fn()`, looked for every `every` ms for at most `timeout` ms. */
export async function until(what, fn, timeout, every) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

/** xdotool on a display (the test's own by default), and the ULMA window it finds there. */
export function xdoOn(env = process.env) {
  const xdo = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10000, env }).trim();
  const windowId = () => xdo('search', '--onlyvisible', '--name', '^ULMA').split('\n').filter(Boolean).at(-1);
  return { xdo, windowId };
}

/**
 * How our own X servers start, a free number written to `fd`: -noreset, as a server that resets
 * when its last client leaves refuses the next window started in that moment.
 */
export const xvfbArgs = (fd, screen = '1920x1080x24') => ['-displayfd', String(fd), '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'];

/** A display of our own: Xvfb picks a free number and writes it to fd 3. */
export function startDisplay({ screen = '1920x1080x24' } = {}) {
  const child = spawn('Xvfb', xvfbArgs(3, screen), { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ display: `:${out.trim()}`, stop: () => child.kill('SIGTERM') });
    });
    child.on('error', reject);
  });
}

/** A private session bus, so a second launch finds the first and nothing else does. */
export function startBus() {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ address: out.trim(), stop: () => child.kill('SIGTERM') });
    });
    child.on('error', reject);
  });
}

/**
 * The test build's window `exe` on the display of the environment, showing `page` with the probe
 * module `probe`, in a home folder of its own (named from `prefix`) and a process group of its
 * own (stopping the group stops its web processes too); its probe lines are read with
 * `probeLines(child, wait)`. Answers { child, home, exited }.
 */
export function startProbeWindow(exe, { page, probe, prefix = 'ulma-desktop-', wait }) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const child = spawn(exe, [], {
    env: {
      ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
      ULMA_SELFTEST_PAGE: page, ULMA_SELFTEST_PROBE: probe,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  probeLines(child, wait);
  return { child, home, exited };
}
