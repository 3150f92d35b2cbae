// The Player flavour's first frames in the real window under Xvfb: from the moment the window is
// mapped until the Player shows its title, no screenshot holds the complete instrument (its dark
// masthead with the readouts' ink). The same check finds the instrument in the Studio window.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { eachLine } from '../support/lines.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const PLAYER = path.join(BUILD, 'host', 'ulma-selftest-player');
const STUDIO = path.join(BUILD, 'host', 'ulma-selftest');
const SKIP = (!fs.existsSync(PLAYER) && `no ${PLAYER}`) || (!fs.existsSync(STUDIO) && `no ${STUDIO}`) || (!process.env.DISPLAY && 'no display');
const STRIP = 48;
const cleanups = [];
after(() => { for (const fn of cleanups.reverse()) fn(); });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const pixels = (file, geometry) => {
  const txt = execFileSync('convert', [file, '-crop', geometry, '+repage', '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const px = [];
  for (const line of txt.split('\n')) {
    const m = /^(\d+),(\d+):\s*\((\d+),(\d+),(\d+)/.exec(line);
    if (m) px.push({ x: Number(m[1]), y: Number(m[2]), v: Number(m[3]) + Number(m[4]) + Number(m[5]) });
  }
  return px;
};

/**
 * Whether a shot of the window holds the instrument: its masthead's rule, a line across the
 * whole window at the strip's last row, over a dark strip with the readouts' ink.
 */
function holdsInstrument(file) {
  const band = pixels(file, `1440x3+0+${STRIP - 2}`);
  const at = (x, y) => band.find((p) => p.x === x && p.y === y)?.v ?? 0;
  let ruled = 0;
  for (let x = 0; x < 1440; x += 8) if (at(x, 1) - at(x, 0) > 20 && at(x, 1) - at(x, 2) > 20) ruled++;
  if (ruled < 0.9 * (1440 / 8)) return false;
  const strip = pixels(file, `600x${STRIP - 1}+420+0`);
  const ground = strip.map((p) => p.v).sort((a, b) => a - b)[Math.floor(strip.length / 2)];
  return ground < 180 && new Set(strip.filter((p) => p.v - ground > 90).map((p) => p.y)).size >= 8;
}

// A session bus per run: the application is single-instance on its bus.
function sessionBus() {
  return new Promise((resolve, reject) => {
    const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    cleanups.push(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch {} });
    let out = '';
    const timer = setTimeout(() => reject(new Error('no session bus')), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) { clearTimeout(timer); resolve(out.trim()); }
    });
  });
}

async function launch(exe, { page, probe }) {
  const bus = await sessionBus();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-first-frame-'));
  const env = {
    ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'), DBUS_SESSION_BUS_ADDRESS: bus, WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1', ULMA_SELFTEST_PAGE: page, ULMA_SELFTEST_PROBE: probe,
  };
  const child = spawn(exe, [], { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  const lines = [];
  eachLine(child.stdout, (line) => lines.push(line));
  child.stderr.resume();
  cleanups.push(() => {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    fs.rmSync(home, { recursive: true, force: true });
  });
  return { child, lines };
}

function windowId(name) {
  try { return execFileSync('xdotool', ['search', '--onlyvisible', '--name', name], { encoding: 'utf8', timeout: 5000 }).trim().split('\n').filter(Boolean).at(-1) || null; } catch { return null; }
}

// Shots of the window, one after another, from its mapping until `done(shots)` (bounded for a
// state never reached); each is kept in `folder`.
async function shootUntil(name, done, folder, bound = 120000) {
  const end = Date.now() + bound;
  let win = null;
  while (!win && Date.now() < end) {
    win = windowId(name);
    if (!win) await sleep(20);
  }
  assert.ok(win, `no window ${name}`);
  const shots = [];
  while (Date.now() < end) {
    const file = path.join(folder, `frame-${String(shots.length).padStart(3, '0')}.png`);
    try {
      execFileSync('import', ['-window', win, file], { timeout: 10000 });
      shots.push(file);
    } catch { /* the window may not be viewable for the first instant */ }
    if (done(shots)) break;
    // The child's report lines arrive only when the loop turns.
    await sleep(0);
  }
  return shots;
}

test('the Player flavour shows no frame of the instrument from its first to the Player\'s title', { skip: SKIP, timeout: 240000 }, async () => {
  const folder = fs.mkdtempSync(path.join(process.env.ULMA_SHOTS || os.tmpdir(), 'ulma-player-first-'));
  const run = await launch(PLAYER, { page: '/index.html', probe: '/__selftest/player-probe.js' });
  const shots = await shootUntil('^VASK Player$', () => run.lines.some((l) => l.startsWith('title: ')), folder);
  assert.ok(run.lines.some((l) => l.startsWith('title: ')), `the Player never showed a title:\n${run.lines.join('\n')}`);
  assert.ok(shots.length >= 2, `shots: ${shots.length}`);
  const instrument = shots.filter(holdsInstrument);
  assert.deepEqual(instrument.map((f) => path.basename(f)), [], `${instrument.length} of ${shots.length} shots in ${folder} hold the instrument`);
});

test('the same check finds the instrument in the Studio window', { skip: SKIP, timeout: 240000 }, async () => {
  const folder = fs.mkdtempSync(path.join(process.env.ULMA_SHOTS || os.tmpdir(), 'ulma-studio-first-'));
  const run = await launch(STUDIO, { page: '/index.html?path=create', probe: '/__selftest/page-probe.js' });
  const shots = await shootUntil('^ULMA Studio$', (taken) => run.lines.includes('booted') && taken.length > 0 && holdsInstrument(taken.at(-1)), folder, 90000);
  assert.ok(shots.some(holdsInstrument), `none of ${shots.length} shots in ${folder} holds the instrument`);
});
