// The real window of the test build: the self-test page's checks, local storage across a
// restart, the second launch, and a start whose data folders cannot be prepared. Each test gets
// its own home folder and its own session bus; the display is the one the runner gives (or a
// private Xvfb when there is none).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { eachLine } from '../support/lines.js';
import { until, xvfbArgs } from '../support/desktop-session.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const SELFTEST = path.join(BUILD, 'host', 'ulma-selftest');
const SKIP = !fs.existsSync(SELFTEST) && `no ${SELFTEST}`;
const TITLE = 'ULMA Studio';
const cleanups = [];
after(() => { for (const fn of cleanups.reverse()) fn(); });

function killGroup(child) {
  try { process.kill(-child.pid, 'SIGKILL'); } catch {}
}

// Starts a process and reads its first stdout line (a display number, a bus address).
function firstLine(cmd, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
    let out = '';
    const timer = setTimeout(() => reject(new Error(`${cmd} did not start`)), 30000);
    child.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) {
        clearTimeout(timer);
        resolve({ child, line: out.slice(0, nl).trim() });
      }
    });
    child.on('error', reject);
  });
}

let displayPromise;
function display() {
  if (process.env.DISPLAY) return Promise.resolve(process.env.DISPLAY);
  displayPromise ??= firstLine('Xvfb', xvfbArgs(1))
    .then(({ child, line }) => {
      cleanups.push(() => killGroup(child));
      return `:${line}`;
    });
  return displayPromise;
}

async function sessionBus() {
  const { child, line } = await firstLine('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
  return { address: line, stop: () => killGroup(child) };
}

function homeFolder() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-host-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  return home;
}

// One run of the test build. `lines` collects stdout; `waitFor(re)` resolves with the first
// line that matches; `exited` resolves with the exit code.
function launch({ home, bus, disp, page, probe, args = [], cwd = home, exe = SELFTEST }) {
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'), XDG_CACHE_HOME: path.join(home, '.cache'),
    DISPLAY: disp, DBUS_SESSION_BUS_ADDRESS: bus.address, WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1',
  };
  if (page) env.ULMA_SELFTEST_PAGE = page;
  else delete env.ULMA_SELFTEST_PAGE;
  if (probe) env.ULMA_SELFTEST_PROBE = probe;
  else delete env.ULMA_SELFTEST_PROBE;
  const child = spawn(exe, args, { env, cwd, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  cleanups.push(() => killGroup(child));
  const run = { child, lines: [], stderr: '', waiters: [] };
  eachLine(child.stdout, (line) => {
    run.lines.push(line);
    for (const w of [...run.waiters]) {
      if (w.re.test(line)) {
        run.waiters.splice(run.waiters.indexOf(w), 1);
        w.resolve(line);
      }
    }
  });
  child.stderr.on('data', (d) => { run.stderr += d; });
  run.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  run.waitFor = (re, ms = 60000) => {
    const seen = run.lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { re, resolve };
      run.waiters.push(w);
      const timer = setTimeout(() => {
        reject(new Error(`no line ${re} within ${ms} ms; stdout:\n${run.lines.join('\n')}\nstderr:\n${run.stderr.slice(-2000)}`));
      }, ms);
      const settle = w.resolve;
      w.resolve = (line) => { clearTimeout(timer); settle(line); };
    });
  };
  return run;
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms); }),
  ]);
}

const SUMMARY = /^\d+ passed, \d+ failed/;

async function environment(t) {
  const disp = await display();
  const bus = await sessionBus();
  t.after(bus.stop);
  return { disp, bus, home: homeFolder() };
}

test('the self-test page passes in the real window', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const docs = path.join(home, 'docs');
  fs.mkdirSync(docs);
  fs.writeFileSync(path.join(docs, 'Launch.ULMA'), Buffer.from(Array.from({ length: 4096 }, (_, i) => i % 256)));
  const run = launch({ home, bus, disp, cwd: docs, args: ['--verbose', 'missing.ulma', 'Launch.ULMA'],
    page: '/__selftest/index.html?binary=4096&close=1' });
  const summary = await run.waitFor(SUMMARY);
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
  const failures = run.lines.filter((l) => l.startsWith('not ok'));
  assert.deepEqual(failures, []);
  assert.match(summary, /^1[0-9] passed, 0 failed$/);
  assert.ok(fs.statSync(path.join(home, 'Documents', 'ULMA', 'Room Prints')).isDirectory());
});

test('local storage survives a restart', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const token = `t${process.pid}${Date.now()}`;
  for (const phase of ['write', 'read']) {
    const run = launch({ home, bus, disp, page: `/__selftest/index.html?phase=${phase}&token=${token}&close=1` });
    assert.equal(await run.waitFor(SUMMARY), '1 passed, 0 failed', run.lines.join('\n'));
    assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
  }
});

test('a second launch hands its document to the running window and exits', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const elsewhere = path.join(home, 'elsewhere');
  fs.mkdirSync(elsewhere);
  fs.writeFileSync(path.join(elsewhere, 'second.ulma'), '{}');
  const first = launch({ home, bus, disp, page: '/__selftest/index.html?phase=listen' });
  await first.waitFor(/^listening$/);
  // Relative to the second launch's own folder, which the first instance does not share.
  const second = launch({ home, bus, disp, cwd: elsewhere, args: ['second.ulma'] });
  assert.equal(await withTimeout(second.exited, 60000, 'the second launch exits'), 0);
  assert.equal(second.lines.length, 0);
  const event = await first.waitFor(/^event /, 60000);
  assert.equal(JSON.parse(event.slice('event '.length)), path.join(elsewhere, 'second.ulma'));
  await first.waitFor(SUMMARY);
  const windows = spawnSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`],
    { env: { ...process.env, DISPLAY: disp }, encoding: 'utf8' });
  assert.equal(windows.stdout.trim().split('\n').filter(Boolean).length, 1, windows.stdout);
  first.child.kill('SIGTERM');
  assert.equal(await withTimeout(first.exited, 60000, 'the window closes on SIGTERM'), 0);
});

const sessionDoc = (title, freq) => JSON.stringify({
  format: 'ulma.session', version: 1, title, createdAt: '2020-01-01T00:00:00.000Z', savedAt: '2020-01-01T00:00:00.000Z',
  instrument: { product: 'ULMA Studio', engine: null }, state: { v: 2, voices: [{ on: true, freq, wave: 'sine', level: 0.5, pan: 0 }] }, metadata: {},
});

// Two files opened at once from the file manager while the instrument starts: the window is
// still making its page when both second launches arrive. Each opens, once, in the order sent.
test('documents of second launches made while the window starts are held for the page and each opens once, in order', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const docs = path.join(home, 'docs');
  fs.mkdirSync(docs);
  for (const [name, freq] of [['Dawn', 220], ['Dusk', 330]]) fs.writeFileSync(path.join(docs, `${name}.ulma`), sessionDoc(name, freq));
  const first = launch({ home, bus, disp, page: '/index.html', probe: '/__selftest/page-probe.js' });
  await new Promise((r) => setTimeout(r, 300));
  for (const name of ['Dawn', 'Dusk']) {
    const second = launch({ home, bus, disp, args: [path.join(docs, `${name}.ulma`)] });
    assert.equal(await withTimeout(second.exited, 60000, 'the second launch exits'), 0);
  }
  assert.ok(!first.lines.includes('booted'), 'the page had not booted when the documents came');
  await first.waitFor(/^status OPENED · Dusk$/);
  const recent = JSON.parse((await first.waitFor(/^recent \[.+,.+\]$/)).slice('recent '.length));
  assert.deepEqual(recent, [path.join(docs, 'Dusk.ulma'), path.join(docs, 'Dawn.ulma')]);
  const opened = first.lines.filter((l) => /^status OPENED · /.test(l));
  assert.deepEqual(opened, ['status OPENED · Dawn', 'status OPENED · Dusk']);
  first.child.kill('SIGTERM');
  assert.equal(await withTimeout(first.exited, 60000, 'the window closes'), 0);
  assert.doesNotMatch(first.stderr, /web process ended/);
});

test('the Player, which writes nothing, makes no folders on its first launch', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const run = launch({ home, bus, disp, exe: path.join(BUILD, 'host', 'ulma-selftest-player'),
    page: '/__selftest/index.html?phase=write&token=x&close=1' });
  assert.equal(await run.waitFor(SUMMARY), '1 passed, 0 failed');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
  assert.deepEqual(fs.readdirSync(home).filter((n) => !n.startsWith('.')), []);
  assert.doesNotMatch(run.stderr, /^ULMA: /m);  // a clean end says nothing
});

test('a data folder that cannot be prepared is reported and the window still opens', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  fs.mkdirSync(path.join(home, 'Documents'));
  fs.writeFileSync(path.join(home, 'Documents', 'ULMA'), 'a file where the folder goes');
  const run = launch({ home, bus, disp, page: '/__selftest/index.html?phase=write&token=x&close=1' });
  assert.equal(await run.waitFor(SUMMARY), '1 passed, 0 failed');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
  assert.match(run.stderr, /^ULMA: could not prepare the data folders: File exists \(os error 17\)$/m);
});

test('without a session bus, or with a foreign holder of its name, the window opens on its own', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const page = '/__selftest/index.html?phase=write&token=x&close=1';
  const nobus = launch({ home, bus: { address: 'unix:path=/nonexistent/ulma-bus' }, disp, page });
  assert.equal(await nobus.waitFor(SUMMARY), '1 passed, 0 failed');
  assert.equal(await withTimeout(nobus.exited, 60000, 'the window closes'), 0);

  const holderExe = path.join(BUILD, 'host', 'ulma-test-name-holder');
  const holder = spawn(holderExe, ['io.quietmere.UlmaStudio.SelfTest'], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: ['ignore', 'pipe', 'ignore'], detached: true,
  });
  cleanups.push(() => killGroup(holder));
  await withTimeout(new Promise((resolve) => holder.stdout.on('data', (d) => String(d).includes('owned') && resolve())), 30000, 'the name is held');
  const run = launch({ home, bus, disp, page });
  assert.equal(await run.waitFor(SUMMARY), '1 passed, 0 failed');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
  assert.match(run.stderr, /^ULMA: running without single-instance support: /m);
  killGroup(holder);
});

function dragWithPointer(disp, from, to) {
  const xdo = (...args) => spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: disp } });
  xdo('mousemove', String(from[0]), String(from[1]));
  xdo('mousedown', '1');
  return (async () => {
    for (let k = 1; k <= 8; k += 1) {
      const x = Math.round(from[0] + ((to[0] - from[0]) * k) / 8);
      const y = Math.round(from[1] + ((to[1] - from[1]) * k) / 8);
      xdo('mousemove', String(x), String(y));
      await new Promise((r) => setTimeout(r, 80));
    }
    await new Promise((r) => setTimeout(r, 400));
    xdo('mouseup', '1');
  })();
}

// Drags a real file from a small source window onto the host's window with the pointer.
async function dragFileOntoWindow(disp, bus, file, t) {
  const source = spawn(path.join(BUILD, 'host', 'ulma-test-drag-source'), [file], {
    env: { ...process.env, DISPLAY: disp, DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'pipe', 'ignore'], detached: true,
  });
  cleanups.push(() => killGroup(source));
  t.after(() => killGroup(source));
  let said = '';
  const heard = (word) => new Promise((resolve) => {
    const look = () => said.split('\n').includes(word) && resolve();
    source.stdout.on('data', (d) => { said += d; look(); });
    look();
  });
  await withTimeout(heard('ready'), 30000, 'the drag source shows');
  await new Promise((r) => setTimeout(r, 300));
  await dragWithPointer(disp, [100, 100], [900, 400]);
  await withTimeout(heard('end'), 30000, 'the drag ends');
}

test('a dropped document reaches the page as the open-document event and never replaces it', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const file = path.join(home, 'Dropped Field.ULMA');
  fs.writeFileSync(file, '{"dropped":true}');
  for (const handled of ['1', '0']) {
    const run = launch({ home, bus, disp, page: `/__selftest/index.html?phase=drop&handled=${handled}` });
    await run.waitFor(/^ready for a drop$/);
    await dragFileOntoWindow(disp, bus, file, t);
    if (handled === '1') assert.match(await run.waitFor(/^dropped /, 60000), /"text\/uri-list"/);
    assert.equal(await run.waitFor(/^event /, 60000), `event ${JSON.stringify(file)}`);
    assert.equal(await run.waitFor(/^read /, 60000), `read ${JSON.stringify('{"dropped":true}')}`);
    assert.equal(await run.waitFor(/^(still here|replaced)$/, 60000), 'still here');
    run.child.kill('SIGTERM');
    assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
  }
});

test('a drag that starts in the page grants nothing', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const bait = path.join(home, 'bait.ulma');
  const doc = path.join(home, 'real.ulma');
  fs.writeFileSync(bait, '{"never":"chosen"}');
  fs.writeFileSync(doc, '{}');
  const run = launch({ home, bus, disp, page: `/__selftest/index.html?phase=drop&handled=1&bait=${encodeURIComponent(bait)}` });
  await run.waitFor(/^ready for a drop$/);
  await new Promise((r) => setTimeout(r, 500));
  // The window sits at (240, 90); the page's handle covers its top-left 300 px.
  await dragWithPointer(disp, [390, 240], [1100, 600]);
  await run.waitFor(/^dropped /, 60000);
  // The next event is the second launch's, not one for the bait.
  const ask = launch({ home, bus, disp, args: [doc] });
  assert.equal(await withTimeout(ask.exited, 60000, 'the second launch exits'), 0);
  assert.equal(await run.waitFor(/^event /, 60000), `event ${JSON.stringify(doc)}`);
  const denied = await run.waitFor(/^read /, 60000);
  assert.equal(denied, 'read "{}"');
  assert.ok(!run.lines.some((l) => l.includes('bait')), run.lines.join('\n'));
  run.child.kill('SIGTERM');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
});

// The processes of one process group (the host and the web processes it started).
function groupMembers(pgid) {
  const r = spawnSync('pgrep', ['-g', String(pgid)], { encoding: 'utf8' });
  return r.stdout.split('\n').filter(Boolean);
}

const waitUntil = (what, fn, ms = 60000) => until(what, fn, ms, 200);

test('one SIGTERM to the process group ends the window and every process it started', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  // The instrument page, whose close work is real: the web process dies while the host asks it
  // to close, as it does under `timeout` or at a logout.
  const run = launch({ home, bus, disp, page: '/index.html', probe: '/__selftest/page-probe.js' });
  await run.waitFor(/^booted$/);
  assert.ok(groupMembers(run.child.pid).length >= 2, 'the web process runs in the group');
  process.kill(-run.child.pid, 'SIGTERM');
  assert.equal(await withTimeout(run.exited, 60000, 'the host exits'), 0);
  await waitUntil('the group is gone', () => groupMembers(run.child.pid).length === 0);
});

// A page that cannot answer (its web process stopped) holds the window only for the close's
// grace: the host then ends without waiting on it, and takes the stopped process with it. The
// bound is generous for a busy machine; the time taken is reported.
test('a frozen page does not hold the window after SIGTERM, to the host or to its group', { skip: SKIP, timeout: 240000 }, async (t) => {
  for (const to of ['host', 'group']) {
    const { disp, bus, home } = await environment(t);
    const run = launch({ home, bus, disp, page: '/index.html', probe: '/__selftest/page-probe.js' });
    await run.waitFor(/^booted$/);
    const web = spawnSync('pgrep', ['-P', String(run.child.pid), 'WebKitWebProces'], { encoding: 'utf8' }).stdout.trim();
    assert.ok(web, 'the web process runs');
    process.kill(Number(web), 'SIGSTOP');
    const start = performance.now();
    process.kill(to === 'host' ? run.child.pid : -run.child.pid, 'SIGTERM');
    assert.equal(await withTimeout(run.exited, 8000, `the host exits (SIGTERM to the ${to})`), 0);
    t.diagnostic(`SIGTERM to the ${to}: the host was gone after ${Math.round(performance.now() - start)} ms`);
    if (to === 'host') assert.match(run.stderr, /^ULMA: the page did not answer the close in time/m);
    await waitUntil('the group is gone', () => groupMembers(run.child.pid).length === 0);
  }
});

// A page that cannot answer the close, whose process then dies: the host ends at once on that
// death, never by the close's grace (which says so on its way out). WebKit closes the view on
// its own moments after the close is asked, so the death meets a close that is settling and
// leaves the page; what follows at each step of a close is decided in plain code, tested apart.
test('a web process that dies during a close ends the window at once, not by the grace', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const run = launch({ home, bus, disp, page: '/index.html', probe: '/__selftest/page-probe.js' });
  await run.waitFor(/^booted$/);
  const web = spawnSync('pgrep', ['-P', String(run.child.pid), 'WebKitWebProces'], { encoding: 'utf8' }).stdout.trim();
  assert.ok(web, 'the web process runs');
  process.kill(Number(web), 'SIGSTOP');
  run.child.kill('SIGTERM');
  // Only which branch runs depends on this pause (the death before or after the close was
  // asked); each must end without the grace.
  await new Promise((r) => setTimeout(r, 200));
  process.kill(Number(web), 'SIGKILL');
  assert.equal(await withTimeout(run.exited, 60000, 'the host exits'), 0);
  assert.doesNotMatch(run.stderr, /^ULMA: the page did not answer/m);
  assert.doesNotMatch(run.stderr, /^ULMA: the web process ended/m);
});

// The close waits for the website data store to commit what the page wrote: while another
// writer holds the store's write lock, the host (its window already gone) stays.
test('the close waits for an open write of the local-storage database', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const run = launch({ home, bus, disp, page: '/__selftest/index.html?phase=write&token=w' });
  assert.equal(await run.waitFor(SUMMARY), '1 passed, 0 failed');
  const data = path.join(home, '.local/share');
  const found = await waitUntil('the local-storage database', () => {
    const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
      const p = path.join(dir, e.name);
      return e.isDirectory() ? walk(p) : (e.name.endsWith('-shm') && fs.existsSync(p.slice(0, -4)) ? [p.slice(0, -4)] : []);
    });
    return walk(data)[0];
  });
  const writer = spawn('python3', ['-c', `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
db.execute('BEGIN IMMEDIATE')
print('writing', flush=True); sys.stdin.readline()
db.execute('COMMIT')
print('committed', flush=True)
`, found], { stdio: ['pipe', 'pipe', 'inherit'] });
  cleanups.push(() => writer.kill('SIGKILL'));
  const said = [];
  eachLine(writer.stdout, (l) => said.push(l));
  await waitUntil('the writer holds the lock', () => said.includes('writing'));
  run.child.kill('SIGTERM');
  await waitUntil('the window hidden', () => !windowOf(disp));
  // Well past the close's grace: the host still waits for the store.
  let gone = false;
  run.exited.then(() => { gone = true; });
  await new Promise((r) => setTimeout(r, 2500));
  assert.equal(gone, false, 'the host ended while the store was still writing');
  writer.stdin.write('\n');
  assert.equal(await withTimeout(run.exited, 60000, 'the host exits once the store has written'), 0);
  assert.doesNotMatch(run.stderr, /^ULMA: /m);
});

function windowOf(disp) {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { env: { ...process.env, DISPLAY: disp }, encoding: 'utf8' });
  return r.stdout.trim().split('\n').filter(Boolean).at(-1);
}

// The window's top band as the operator sees it: how much of it is the notice's copper, and the
// dark runs wide enough to be its buttons (RELOAD, dismiss), left to right.
function topBand(disp, win, file) {
  spawnSync('import', ['-window', win, file], { env: { ...process.env, DISPLAY: disp } });
  const txt = spawnSync('convert', [file, '-crop', '1440x48+0+0', '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 1 << 26 }).stdout;
  const rows = new Map();
  let copper = 0;
  let all = 0;
  for (const line of txt.split('\n')) {
    const m = /^(\d+),(\d+):\s*\((\d+),(\d+),(\d+)/.exec(line);
    if (!m) continue;
    const [x, y, r, g, b] = m.slice(1).map(Number);
    all += 1;
    if (Math.abs(r - 201) < 20 && Math.abs(g - 138) < 20 && Math.abs(b - 90) < 20) copper += 1;
    if (y === 11) rows.set(x, r < 40 && g < 40 && b < 40);  // above the text, across the buttons
  }
  const buttons = [];
  let start = -1;
  for (let x = 0; x <= 1440; x += 1) {
    if (rows.get(x)) { if (start < 0) start = x; } else if (start >= 0) {
      if (x - start >= 24) buttons.push([start, x]);
      start = -1;
    }
  }
  return { copper: all ? copper / all : 0, buttons };
}

test('a web process that dies outside a close is reported in the window and the page comes back, once', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const run = launch({ home, bus, disp, page: '/__selftest/index.html?phase=listen' });
  const loads = () => run.lines.filter((l) => l === 'listening').length;
  await run.waitFor(/^listening$/);
  const win = await waitUntil('the window', () => windowOf(disp));
  const shot = path.join(home, 'window.png');
  assert.ok(topBand(disp, win, shot).copper < 0.2, 'no notice before anything happened');
  const webProcess = () => spawnSync('pgrep', ['-P', String(run.child.pid), 'WebKitWebProces'], { encoding: 'utf8' }).stdout.trim();

  const first = webProcess();
  assert.ok(first);
  process.kill(Number(first), 'SIGKILL');
  await waitUntil('the page back', () => loads() === 2);
  const shown = await waitUntil('the notice', () => {
    const band = topBand(disp, win, shot);
    return band.copper > 0.5 && band;
  });
  assert.equal(shown.buttons.length, 1, 'only the dismiss button: the page was reloaded');

  // Dying again at once is not answered by another reload: the operator gets RELOAD.
  const second = await waitUntil('the new web process', () => { const p = webProcess(); return p && p !== first && p; });
  process.kill(Number(second), 'SIGKILL');
  const offered = await waitUntil('RELOAD offered', () => {
    const band = topBand(disp, win, shot);
    return band.copper > 0.5 && band.buttons.length === 2 && band;
  });
  assert.equal(loads(), 2);
  assert.equal(webProcess(), '', 'no web process was started again');
  const [x0, x1] = offered.buttons[0];
  spawnSync('xdotool', ['mousemove', '--window', win, String(Math.round((x0 + x1) / 2)), '20', 'click', '1'], { env: { ...process.env, DISPLAY: disp } });
  await waitUntil('the page back after RELOAD', () => loads() === 3);
  await waitUntil('the notice gone', () => topBand(disp, win, shot).copper < 0.2);
  run.child.kill('SIGTERM');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
});

// A session bus that can start nothing: no file manager can answer on it.
async function bareBus(home) {
  const config = path.join(home, 'bare-bus.conf');
  fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=${os.tmpdir()}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`);
  const { child, line } = await firstLine('dbus-daemon', ['--config-file', config, '--nofork', '--print-address=1']);
  return { address: line, stop: () => killGroup(child) };
}

const folderHandler = spawnSync('gio', ['mime', 'inode/directory'], { encoding: 'utf8' });
const NO_HANDLER = folderHandler.status === 0 && /No default applications/.test(folderHandler.stdout);

test('SHOW IN FOLDER without a file manager says so in plain words, and where the file is', { skip: SKIP || (!NO_HANDLER && 'a folder handler is installed here'), timeout: 240000 }, async (t) => {
  const disp = await display();
  const home = homeFolder();
  const bus = await bareBus(home);
  t.after(bus.stop);
  const run = launch({ home, bus, disp, page: '/__selftest/index.html?phase=reveal' });
  const file = JSON.parse((await run.waitFor(/^saved /)).slice('saved '.length));
  assert.equal(file, path.join(home, 'Documents', 'ULMA', 'Sessions', 'Shown.ulma'));
  const answer = JSON.parse((await run.waitFor(/^reveal /)).replace(/^reveal failed /, ''));
  assert.equal(answer.code, 'reveal-failed');
  assert.match(answer.message, /^the folder could not be shown, as no file manager is available( \(.+\))?; the file is at /);
  assert.ok(answer.message.endsWith(`; the file is at ${file}`), answer.message);
  assert.doesNotMatch(answer.message, /org\.freedesktop|\.service/);
  run.child.kill('SIGTERM');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
});

test('the window is the instrument\'s ground from its first frame, before the page paints', { skip: SKIP, timeout: 240000 }, async (t) => {
  const { disp, bus, home } = await environment(t);
  const run = launch({ home, bus, disp, page: '/index.html' });
  const win = await waitUntil('the window', () => windowOf(disp), 60000);
  const shot = path.join(home, 'first.png');
  // The first frames as they come: each one's mean colour, which a white view would lift.
  for (let k = 0; k < 6; k += 1) {
    spawnSync('import', ['-window', win, shot], { env: { ...process.env, DISPLAY: disp } });
    const mean = spawnSync('convert', [shot, '-resize', '1x1!', '-depth', '8', 'txt:-'], { encoding: 'utf8' }).stdout;
    const m = /\((\d+),(\d+),(\d+)/.exec(mean);
    assert.ok(m, mean);
    assert.ok(Math.max(Number(m[1]), Number(m[2]), Number(m[3])) < 80, `frame ${k} is light: ${mean}`);
  }
  run.child.kill('SIGTERM');
  assert.equal(await withTimeout(run.exited, 60000, 'the window closes'), 0);
});
