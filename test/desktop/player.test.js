// VASK Player in the real window under Xvfb, through the Player test build: a fresh profile
// presents the built-in edition and stays silent until ENGAGE, ENGAGE makes sound, and a second
// launch with another edition opens it in the same window. A probe module inside the page
// reports what it sees; each run has its own home folder and session bus.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { eachLine } from '../support/lines.js';

const EXE = path.join(process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build'), 'host', 'ulma-selftest-player');
const SKIP = (!fs.existsSync(EXE) && `no ${EXE}`) || (!process.env.DISPLAY && 'no display');
const KESTRINE = fs.readFileSync(path.join(REPO_ROOT, 'web/editions/Kestrine.ulma'), 'utf8');
const cleanups = [];
after(() => { for (const fn of cleanups.reverse()) fn(); });

const killGroup = (child) => { try { process.kill(-child.pid, 'SIGKILL'); } catch {} };

function sessionBus() {
  return new Promise((resolve, reject) => {
    const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    cleanups.push(() => killGroup(child));
    let out = '';
    const timer = setTimeout(() => reject(new Error('no session bus')), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) { clearTimeout(timer); resolve(out.trim()); }
    });
  });
}

function homeFolder() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-player-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  return home;
}

function launch({ home, bus, args = [], page = '/index.html' }) {
  const env = {
    ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'), DBUS_SESSION_BUS_ADDRESS: bus, WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1', ULMA_SELFTEST_PAGE: page, ULMA_SELFTEST_PROBE: '/__selftest/player-probe.js',
  };
  const child = spawn(EXE, args, { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  cleanups.push(() => killGroup(child));
  const run = { child, lines: [], waiters: [] };
  eachLine(child.stdout, (line) => {
    run.lines.push(line);
    for (const w of run.waiters) if (w.re.test(line)) w.resolve(line);
  });
  child.stderr.resume();
  run.exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  run.waitFor = (re, ms = 90000) => {
    const seen = run.lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no line ${re} in:\n${run.lines.join('\n')}`)), ms);
      run.waiters.push({ re, resolve: (l) => { clearTimeout(timer); resolve(l); } });
    });
  };
  return run;
}

test('a fresh profile presents Kestrine, stays silent, and ENGAGE makes sound', { skip: SKIP, timeout: 240000 }, async () => {
  const run = launch({ home: homeFolder(), bus: await sessionBus() });
  await run.waitFor(/^title: Kestrine$/);
  assert.equal(await run.waitFor(/^status: /), 'status: Ready. Press ENGAGE when you are.');
  assert.equal(await run.waitFor(/^engaged before: /), 'engaged before: false');
  // A folder per run unless one is named: runs beside each other must not share a picture.
  const shot = path.join(process.env.ULMA_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-shots-')), 'vask-player-kestrine.png');
  execFileSync('import', ['-window', 'root', shot]);
  const level = Number((await run.waitFor(/^rms: /)).slice(5));
  assert.ok(level > 0.001, `output level after ENGAGE: ${level}`);
  killGroup(run.child);
});

test('a second launch with another edition opens it in the same window', { skip: SKIP, timeout: 240000 }, async () => {
  const home = homeFolder();
  const bus = await sessionBus();
  const other = JSON.parse(KESTRINE);
  other.presentation = { ...other.presentation, title: 'Lowlight' };
  fs.writeFileSync(path.join(home, 'other.ulma'), JSON.stringify(other));
  const first = launch({ home, bus, page: '/index.html?noengage' });
  await first.waitFor(/^title: Kestrine$/);
  await first.waitFor(/^engaged before: /);
  const second = launch({ home, bus, args: ['other.ulma'] });
  assert.equal(await second.exited, 0);
  assert.ok(!second.lines.some((l) => l.startsWith('title:')), 'the second launch shows no window of its own');
  await first.waitFor(/^title: Lowlight$/);
  killGroup(first.child);
});

test('an edition over the size cap is refused by the host before its bytes reach the page', { skip: SKIP, timeout: 240000 }, async () => {
  const home = homeFolder();
  const big = JSON.parse(KESTRINE);
  big.padding = ' '.repeat(5 * 1024 * 1024);
  fs.writeFileSync(path.join(home, 'big.ulma'), JSON.stringify(big));
  const run = launch({ home, bus: await sessionBus(), args: ['big.ulma'], page: '/index.html?noengage' });
  await run.waitFor(/^title: big\.ulma$/);
  assert.equal(await run.waitFor(/^status: /), 'status: This file is too large to be a ULMA Edition.');
  killGroup(run.child);
});

test('editions read as a browser reads them: a byte-order mark and UTF-16 open; bytes that are no text read as damaged', { skip: SKIP, timeout: 240000 }, async (t) => {
  const titled = (title) => JSON.stringify({ ...JSON.parse(KESTRINE), presentation: { ...JSON.parse(KESTRINE).presentation, title } });
  const cases = [
    ['marked.ulma', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(titled('Marked'))]), 'title: Marked', 'status: Ready. Press ENGAGE when you are.'],
    ['wide.ulma', Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(titled('Wide'), 'utf16le')]), 'title: Wide', 'status: Ready. Press ENGAGE when you are.'],
    ['latin.ulma', Buffer.from(titled('Marqu\u00e9'), 'latin1'), 'title: latin.ulma', 'status: This Edition could not be opened safely. The file may be damaged.'],
  ];
  for (const [name, bytes, title, status] of cases) {
    await t.test(name, async () => {
      const home = homeFolder();
      fs.writeFileSync(path.join(home, name), bytes);
      const run = launch({ home, bus: await sessionBus(), args: [name], page: '/index.html?noengage' });
      const exactly = (line) => new RegExp(`^${line.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
      await run.waitFor(exactly(title));
      await run.waitFor(exactly(status));
      killGroup(run.child);
    });
  }
});
