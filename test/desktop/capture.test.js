// TAPE and STEMS in the real ULMA Studio window: the take lands in Recordings and the archive in
// Exports under ~/Documents/ULMA, both read back by their peers, and the receipt line shows. The
// window runs on a display and a session bus of this file's own and is driven with xdotool at
// positions measured on the same page in Chromium.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { missingTools, until as waitUntil, startDisplay, startBus } from '../support/desktop-session.js';
import { launchBrowser } from '../support/browser.js';
import { readWave, readZip } from '../support/wav-peer.js';
import { eachLine } from '../support/lines.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
// The test build of the Studio window, with an in-page probe that reports the page's states
// (the status line among them) as lines on its standard output.
const STUDIO = path.join(BUILD, 'host', 'ulma-selftest');
const AMBER = [196, 160, 106];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const SKIP = missingTools(STUDIO, ['Xvfb', 'xdotool', 'import', 'dbus-daemon', 'unzip', 'python3']);

const until = (what, fn, timeout = 60000, every = 300) => waitUntil(what, fn, timeout, every);

// Where things are at 1440 × 900, measured in Chromium on the same page.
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
    const out = { create: await rect('#pathway-threshold button[data-path="create"]'), threshold: await rect('#pathway-threshold button.pathway-choice') };
    await page.click('#pathway-threshold button[data-path="create"]');
    await page.waitForSelector('#spine-capture');
    out.lens = await rect('#lens-list .lens-item.active');
    out.capture = await rect('#spine-capture');
    await page.click('#spine-capture');
    await page.waitForSelector('#tape', { state: 'visible' });
    out.drawer = await rect('#capture-drawer');
    out.tape = await rect('#tape');
    out.stems = await rect('#save-stems');
    // The receipt line as it will stand: an ok line with its action.
    out.status = await page.evaluate(() => {
      const s = document.getElementById('desktop-status');
      s.textContent = 'FILED · rararevi-take-2026-01-01T00-00-00.wav · RECORDINGS';
      const b = document.createElement('button');
      b.className = 'ds-action';
      b.textContent = 'SHOW IN FOLDER';
      s.append(b);
      s.dataset.kind = 'ok';
      s.hidden = false;
      const r = s.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    });
    await context.close();
    return out;
  } finally {
    await browser.close();
  }
}

let X = null;
let bus = null;
const x11 = (cmd, args, options = {}) => execFileSync(cmd, args, { ...options, env: { ...process.env, DISPLAY: X.display } });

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

test('TAPE files a take into Recordings with its receipt; STEMS files the archive into Exports', { skip: SKIP, timeout: 600000 }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-capture-'));
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'), DBUS_SESSION_BUS_ADDRESS: bus.address, DISPLAY: X.display,
    WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1',
    ULMA_SELFTEST_PAGE: '/index.html', ULMA_SELFTEST_PROBE: '/__selftest/page-probe.js',
  };
  const child = spawn(STUDIO, [], { env, cwd: home, stdio: ['ignore', 'pipe', 'ignore'] });
  const lines = [];
  eachLine(child.stdout, (line) => lines.push(line));
  const saw = (re) => lines.find((l) => re.test(l));
  const root = path.join(home, 'Documents', 'ULMA');
  const files = (shelf) => { try { return fs.readdirSync(path.join(root, shelf)); } catch { return []; } };
  try {
    const id = await until('the window', () => {
      try { return x11('xdotool', ['search', '--onlyvisible', '--name', '^ULMA Studio$'], { encoding: 'utf8' }).trim().split('\n')[0]; } catch { return null; }
    });
    const geo = x11('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
    const origin = { x: Number(/X=(\d+)/.exec(geo)[1]), y: Number(/Y=(\d+)/.exec(geo)[1]) };
    const near = (rect, pad = 2) => {
      const text = x11('import', ['-window', 'root', '-crop', `${Math.round(rect.w + 2 * pad)}x${Math.round(rect.h + 2 * pad)}+${Math.round(origin.x + rect.x - pad)}+${Math.round(origin.y + rect.y - pad)}`, '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 64 << 20 });
      let n = 0;
      for (const m of text.matchAll(/\((\d+),(\d+),(\d+)/g)) if (Math.hypot(m[1] - AMBER[0], m[2] - AMBER[1], m[3] - AMBER[2]) < 45) n += 1;
      return n;
    };
    const click = (rect) => x11('xdotool', ['mousemove', String(Math.round(origin.x + rect.x + rect.w / 2)), String(Math.round(origin.y + rect.y + rect.h / 2)), 'click', '1']);

    await until('the pathway threshold', () => near(layout.threshold) > 20);
    click(layout.create);
    await until('the instrument', () => near(layout.lens, 0) > 10);
    await until('the CAPTURE drawer', async () => {
      if (lines.at(-1) === 'save shown' || saw(/^save shown$/)) return true;
      click(layout.capture);
      return until('the drawer to answer', () => saw(/^save shown$/), 3000, 100).catch(() => false);
    });

    click(layout.tape); // at standby: the field comes up and the tape runs
    await sleep(3000);
    click(layout.tape);
    const take = await until('the take in Recordings', () => files('Recordings').find((f) => /^rararevi-take-.*\.wav$/.test(f)));
    await until('the receipt line', () => saw(/^status FILED · .* · RECORDINGS/));
    const wav = readWave(path.join(root, 'Recordings', take), 0);
    assert.deepEqual([wav.channels, wav.width], [2, 2]);
    assert.ok(wav.frames > wav.rate, `${wav.frames} frames at ${wav.rate} Hz`);

    click(layout.stems);
    const archive = await until('the archive in Exports', () => files('Exports').find((f) => /^rararevi-stems-.*\.zip$/.test(f)), 480000, 1000);
    const zip = readZip(path.join(root, 'Exports', archive));
    assert.equal(zip.unzipOk, true);
    assert.deepEqual(zip.names, ['mix.wav', 'stems/field.wav', 'stems/bass.wav', 'stems/figure.wav', 'stems/pedal.wav', 'stems/air.wav', 'plate.json']);
  } finally {
    child.kill('SIGKILL');
    await sleep(300);
    fs.rmSync(home, { recursive: true, force: true });
  }
});
