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
  displayPromise ??= firstLine('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'])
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
function launch({ home, bus, disp, page, args = [], cwd = home }) {
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'), XDG_CACHE_HOME: path.join(home, '.cache'),
    DISPLAY: disp, DBUS_SESSION_BUS_ADDRESS: bus.address, WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1',
  };
  if (page) env.ULMA_SELFTEST_PAGE = page;
  else delete env.ULMA_SELFTEST_PAGE;
  const child = spawn(SELFTEST, args, { env, cwd, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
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
