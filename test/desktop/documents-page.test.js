// Session documents in the real ULMA Studio window: SAVE FIELD writes the Sessions shelf, a
// killed run offers its recovery copy at the next start, and documents named on the command line
// (first launch and second launch) open. The window is the test build's, showing the instrument
// page, on a display and a session bus of this file's own; it is driven with xdotool at positions
// measured on the same page in Chromium. A probe module inside the page reports the states each
// step waits for (the drawer open, the name field holding the keyboard, a document opened), and
// results are read from the files on disk.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { missingTools, until as waitUntil, startDisplay, startBus } from '../support/desktop-session.js';
import { launchBrowser } from '../support/browser.js';
import { probeLines } from '../support/probe-lines.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const STUDIO = path.join(BUILD, 'host', 'ulma-selftest');
const PROBE = '/__selftest/page-probe.js';
// Generous: each wait ends as soon as its state is reached, and a loaded machine is slow.
const STATE_WAIT = 60000;

const SKIP = missingTools(STUDIO, ['Xvfb', 'xdotool', 'dbus-daemon']);

const until = (what, fn, timeout = STATE_WAIT, every = 250) => waitUntil(what, fn, timeout, every);

// Where things are on the page at 1440 × 900, measured in Chromium on the same page.
let layout = null;
async function measure() {
  const browser = await launchBrowser();
  try {
    const { page, context } = await browser.open('/web/index.html');
    const rect = (sel) => page.locator(sel).first().evaluate((el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    });
    await page.waitForSelector('#pathway-threshold:not([hidden])');
    const out = { create: await rect('#pathway-threshold button[data-path="create"]') };
    await page.click('#pathway-threshold button[data-path="create"]');
    await page.waitForSelector('#spine-capture');
    out.lens = await rect('#lens-list .lens-item.active');
    out.capture = await rect('#spine-capture');
    await page.click('#spine-capture');
    await page.waitForSelector('#save-session', { state: 'visible' });
    out.save = await rect('#save-session');
    await page.evaluate(() => { document.getElementById('recovery-offer').hidden = false; });
    out.restore = await rect('#recovery-restore');
    await context.close();
    return out;
  } finally {
    await browser.close();
  }
}

let X = null;
const x11 = (cmd, args, options = {}) => execFileSync(cmd, args, { ...options, env: { ...process.env, DISPLAY: X.display } });

class Studio {
  constructor(bus) {
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-documents-'));
    this.bus = bus;
    this.children = [];
  }

  get root() { return path.join(this.home, 'Documents', 'ULMA'); }

  env() {
    const h = this.home;
    return {
      ...process.env, HOME: h, XDG_CONFIG_HOME: path.join(h, '.config'), XDG_DATA_HOME: path.join(h, '.local/share'),
      XDG_CACHE_HOME: path.join(h, '.cache'), DBUS_SESSION_BUS_ADDRESS: this.bus.address, DISPLAY: X.display,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1',
      ULMA_SELFTEST_PAGE: '/index.html', ULMA_SELFTEST_PROBE: PROBE,
    };
  }

  // One run; `lines` collects what the probe reports (a second launch reports nothing).
  launch(args = [], cwd = this.home) {
    // A group of its own: stopping it stops its web processes too.
    const child = spawn(STUDIO, args, { env: this.env(), cwd, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    probeLines(child, STATE_WAIT);
    this.children.push(child);
    return child;
  }

  async window() {
    const id = await until('the window', () => {
      try {
        return x11('xdotool', ['search', '--onlyvisible', '--name', '^ULMA Studio$'], { encoding: 'utf8' }).trim().split('\n')[0];
      } catch { return null; }
    });
    const geo = x11('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
    const num = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(geo)[1]);
    this.origin = { x: num('X'), y: num('Y') };
    // No window manager runs here: the window gets the keyboard only when it is given it.
    x11('xdotool', ['windowfocus', '--sync', id]);
    return id;
  }

  click(rect) {
    const x = Math.round(this.origin.x + rect.x + rect.w / 2);
    const y = Math.round(this.origin.y + rect.y + rect.h / 2);
    x11('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
  }

  type(text) { x11('xdotool', ['type', '--delay', '40', text]); }
  key(name) { x11('xdotool', ['key', name]); }

  // Booted and on the create pathway: the threshold is answered on a first run.
  async ready(run, { firstRun = false } = {}) {
    await run.waitFor('booted');
    await this.window();
    if (firstRun) {
      await run.waitFor('threshold', 'shown');
      this.click(layout.create);
      await run.waitFor('threshold', 'hidden');
    }
  }

  // SAVE FIELD sits in the CAPTURE drawer; it opens the save drawer, whose name field then
  // holds the keyboard, holding `name`.
  async openDrawer(run, name = null) {
    this.click(layout.capture);
    await run.waitFor('save', 'shown');
    this.click(layout.save);
    await run.waitFor('drawer', 'open');
    await run.waitFor('focus', 'session-name');
    await run.waitFor('keyboard', 'true');
    if (name !== null) await run.waitFor('name', name);
  }

  async stop(child, signal = 'SIGTERM') {
    try { process.kill(-child.pid, signal); } catch {}
    return child.exited;
  }

  async close() {
    for (const child of this.children) await this.stop(child, 'SIGKILL');
    // A web process may still be letting go of its files.
    fs.rmSync(this.home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  }
}

const sessionDoc = (title, freq) => JSON.stringify({
  format: 'ulma.session', version: 1, title, createdAt: '2020-01-01T00:00:00.000Z', savedAt: '2020-01-01T00:00:00.000Z',
  instrument: { product: 'ULMA Studio', engine: null }, state: { v: 2, voices: [{ on: true, freq, wave: 'sine', level: 0.5, pan: 0 }] }, metadata: {},
}, null, 2);

let bus = null;
before(async () => {
  if (SKIP) return;
  layout = await measure();
  X = await startDisplay();
  bus = await startBus();
});
after(() => {
  if (bus) bus.stop();
  if (X) X.stop();
});

test('SAVE FIELD writes Documents/ULMA/Sessions/Morning Field.ulma', { skip: SKIP, timeout: 240000 }, async () => {
  const studio = new Studio(bus);
  try {
    const run = studio.launch();
    await studio.ready(run, { firstRun: true });
    await studio.openDrawer(run, '');
    studio.type('Morning Field');
    await run.waitFor('name', 'Morning Field');
    studio.key('Return');
    const file = path.join(studio.root, 'Sessions', 'Morning Field.ulma');
    await until('the saved document', () => fs.existsSync(file));
    const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.equal(doc.format, 'ulma.session');
    assert.equal(doc.version, 1);
    assert.equal(doc.title, 'Morning Field');
    assert.equal(doc.instrument.product, 'ULMA Studio');
    assert.ok(Array.isArray(doc.state.voices) && doc.state.voices.length > 0);
    await run.waitFor('drawer', 'closed');
  } finally {
    await studio.close();
  }
});

test('a run killed after a change offers its recovery copy at the next start, when the copy holds another field than the one restored', { skip: SKIP, timeout: 240000 }, async () => {
  const studio = new Studio(bus);
  try {
    const first = studio.launch();
    await studio.ready(first, { firstRun: true });
    studio.click(layout.lens); // a change: a button click
    const copy = path.join(studio.root, 'Recovery', 'current.ulma');
    await until('the recovery copy', () => fs.existsSync(copy));
    assert.deepEqual(JSON.parse(fs.readFileSync(copy, 'utf8')).metadata, { recovery: true });
    await studio.stop(first, 'SIGKILL');
    // The web view kept its autosave this time, so the field comes back by itself; a copy equal
    // to it would bring nothing back and is not offered. The copy holds more than the autosave
    // when the killed web view lost its last local-storage writes: as here.
    const kept = JSON.parse(fs.readFileSync(copy, 'utf8'));
    kept.state.voices[0].freq = 151.5;
    fs.writeFileSync(copy, JSON.stringify(kept, null, 2));

    const second = studio.launch();
    await studio.ready(second);
    await second.waitFor('offer', 'shown');
    studio.click(layout.restore);
    await second.waitFor('offer', 'hidden');
  } finally {
    await studio.close();
  }
});

test('a document on the command line opens, and a second launch\'s document opens in the running window', { skip: SKIP, timeout: 300000 }, async () => {
  const studio = new Studio(bus);
  try {
    const docs = path.join(studio.home, 'elsewhere');
    fs.mkdirSync(docs);
    fs.writeFileSync(path.join(docs, 'First.ulma'), sessionDoc('First', 220));
    fs.writeFileSync(path.join(docs, 'Second.ulma'), sessionDoc('Second', 330));
    const run = studio.launch(['First.ulma'], docs);
    await studio.ready(run, { firstRun: true });
    await run.waitFor('status', 'OPENED · First');
    // The open document's title fills the drawer; a plain save writes the opened file back, in
    // place, and the receipt names that file.
    const savedBack = async (name) => {
      const file = path.join(docs, `${name}.ulma`);
      const before = { bytes: fs.readFileSync(file, 'utf8'), mtime: fs.statSync(file).mtimeMs };
      await studio.openDrawer(run, name);
      studio.key('Return');
      await run.waitFor('status', `FILED · ${name}.ulma`);
      assert.notEqual(fs.statSync(file).mtimeMs, before.mtime);
      const bytes = fs.readFileSync(file, 'utf8');
      assert.notEqual(bytes, before.bytes);
      return JSON.parse(bytes);
    };
    const first = await savedBack('First');
    assert.equal(first.title, 'First');
    assert.equal(first.createdAt, '2020-01-01T00:00:00.000Z');
    assert.notEqual(first.savedAt, '2020-01-01T00:00:00.000Z');
    assert.equal(first.state.voices[0].freq, 220);

    const second = studio.launch([path.join(docs, 'Second.ulma')]);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    await run.waitFor('status', 'OPENED · Second');
    const doc = await savedBack('Second');
    assert.equal(doc.title, 'Second');
    assert.equal(doc.state.voices[0].freq, 330);
    assert.deepEqual(fs.readdirSync(path.join(studio.root, 'Sessions')), []);
    assert.deepEqual(fs.readdirSync(docs).sort(), ['First.ulma', 'Second.ulma']);
  } finally {
    await studio.close();
  }
});

test('launch paths: relative, with "..", through a link, from another folder, all open and are remembered once, absolute', { skip: SKIP, timeout: 300000 }, async () => {
  const studio = new Studio(bus);
  try {
    const docs = path.join(studio.home, 'docs');
    const work = path.join(studio.home, 'work');
    const linked = path.join(studio.home, 'linked');
    for (const dir of [docs, work, linked]) fs.mkdirSync(dir);
    for (const [name, freq] of [['A', 220], ['B', 330], ['C', 440]]) fs.writeFileSync(path.join(docs, `${name}.ulma`), sessionDoc(name, freq));
    fs.symlinkSync(path.join(docs, 'C.ulma'), path.join(linked, 'C-link.ulma'));
    const real = (name) => fs.realpathSync(path.join(docs, `${name}.ulma`));
    // [arguments, working folder, the title that opens]; the first is a first launch.
    const table = [
      [['../docs/A.ulma'], work, 'A'],
      [['B.ulma'], docs, 'B'],
      [['linked/C-link.ulma'], studio.home, 'C'],
      [['./../docs/A.ulma'], work, 'A'],
    ];
    let run = null;
    for (const [args, cwd, title] of table) {
      if (!run) {
        run = studio.launch(args, cwd);
        await studio.ready(run, { firstRun: true });
      } else {
        assert.deepEqual(await studio.launch(args, cwd).exited, { code: 0, signal: null });
      }
      await run.waitFor('status', `OPENED · ${title}`);
    }
    await run.waitFor('recent', JSON.stringify([real('A'), real('C'), real('B')]));
  } finally {
    await studio.close();
  }
});
