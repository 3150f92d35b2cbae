// The camera reading for real: Chromium's fake capture plays a Y4M video this test writes.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium, launchBrowser } from '../support/browser.js';
import { startStaticServer } from '../support/static-server.js';

const W = 160;
const H = 120;
const FPS = 30;

// A Y4M file: a text header, then per frame "FRAME\n" and the Y, U and V planes (4:2:0).
function writeY4m(file, frames, lumaAt) {
  const fd = fs.openSync(file, 'w');
  fs.writeSync(fd, `YUV4MPEG2 W${W} H${H} F${FPS}:1 Ip A1:1 C420jpeg\n`);
  const y = Buffer.alloc(W * H);
  const uv = Buffer.alloc((W * H) / 2, 128);
  for (let f = 0; f < frames; f += 1) {
    for (let r = 0; r < H; r += 1) for (let c = 0; c < W; c += 1) y[r * W + c] = lumaAt(f / FPS, c, r);
    fs.writeSync(fd, 'FRAME\n');
    fs.writeSync(fd, y);
    fs.writeSync(fd, uv);
  }
  fs.closeSync(fd);
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-camera-'));
// A lit square rising and falling 15 times a minute: 4 s, so the looped file is seamless.
const breathing = path.join(dir, 'breathing.y4m');
writeY4m(breathing, 4 * FPS, (t, c, r) => {
  const top = 40 + 28 * Math.sin((2 * Math.PI * t) / 4);
  return c >= 55 && c < 105 && r >= top && r < top + 36 ? 220 : 30;
});
// Inhale over the first third of a 5 s breath, exhale over the other two (12 a minute).
const uneven = path.join(dir, 'uneven.y4m');
writeY4m(uneven, 5 * FPS, (t, c, r) => {
  const f = t / 5;
  const up = f < 1 / 3 ? f * 3 : 1 - (f - 1 / 3) * 1.5;
  const top = 70 - 36 * up;
  return c >= 55 && c < 105 && r >= top && r < top + 36 ? 220 : 30;
});
// A lit body swaying sideways with an uneven breath, before an even light: its light's vertical
// centre never moves, so only the motion tells the breath (inhale over `share` of it).
function swaying(name, seconds, share) {
  const file = path.join(dir, name);
  writeY4m(file, Math.round(seconds * FPS), (t, c, r) => {
    const f = t / seconds;
    const up = f < share ? f / share : 1 - (f - share) / (1 - share);
    const left = 40 + 40 * (1 - Math.cos(Math.PI * up)) / 2;
    // A soft edge, as a lens gives: a hard one moves in whole pixels, a staircase, not a sway.
    const cover = r >= 40 && r < 76 ? Math.min(1, Math.max(0, Math.min(c + 1, left + 50) - Math.max(c, left))) : 0;
    return Math.round(30 + 190 * cover);
  });
  return file;
}
const swaying12 = swaying('swaying-12.y4m', 5, 0.3);
const swaying60 = swaying('swaying-60.y4m', 1, 0.3);
const still = path.join(dir, 'still.y4m');
writeY4m(still, FPS, () => 110);
// A perfectly still room whose light dims by a quarter over 30 s: nothing in it breathes.
const dimming = path.join(dir, 'dimming.y4m');
writeY4m(dimming, 30 * FPS, (t, c, r) => {
  const room = 60 + 40 * Math.sin(c * 0.09) * Math.cos(r * 0.07) + (c >= 55 && c < 105 && r >= 40 && r < 76 ? 100 : 0);
  return Math.round(room * (1 - (0.25 * t) / 30));
});

const server = await startStaticServer();
const browsers = [];
after(async () => {
  for (const b of browsers) await b.close();
  await server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

async function cameraPage(video) {
  const browser = await chromium.launch({
    executablePath: findChromium(), headless: true,
    args: ['--disable-gpu', '--no-first-run', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
      `--use-file-for-fake-video-capture=${video}`],
  });
  browsers.push(browser);
  const page = await browser.newPage();
  await page.route(`${server.origin}/blank.html`, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><canvas id="c" width="460" height="330"></canvas>' }));
  await page.goto(`${server.origin}/blank.html`);
  return page;
}

const take = (page, seconds) => page.evaluate(async (s) => {
  const { Reading } = await import('/web/src/composition/reading.js');
  const canvas = document.getElementById('c');
  const lines = [];
  const reading = new Reading();
  const vector = await reading.take({ canvas, seconds: s, onStatus: (l) => lines.push(l) });
  const ctx = canvas.getContext('2d');
  const px = (x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data);
  return { vector, lines: lines.length, last: lines.at(-1), open: reading.open, corner: px(3, 3), centre: px(230, 120) };
}, seconds);

test('a 24 s take of a shape rising and falling 15 times a minute reads 15 breaths a minute', async () => {
  const page = await cameraPage(breathing);
  const { vector, lines, last, open, corner, centre } = await take(page, 24);
  assert.ok(Math.abs(vector.respiration - 15) <= 1, `respiration ${vector.respiration}`);
  assert.ok(vector.respConfidence > 0.25, `confidence ${vector.respConfidence}`);
  assert.ok(vector.motility > 0 && vector.motility <= 1);
  assert.ok(lines > 60 && lines <= 370, `${lines} samples`);
  assert.match(last, /^OBSERVING · \d+s · LUX \d\.\d\d · MOT \d\.\d\d$/);
  assert.equal(open, false, 'the camera is closed after the take');
  assert.deepEqual(corner, [0x14, 0x12, 0x18, 255], 'the plate ground');
  // The plate under its dust-blue wash: grey, dark, blue leaning, never the camera's own image.
  assert.ok(centre[2] >= centre[0] && centre[0] < 140, `centre ${centre}`);
});

test('an uneven breath, inhale a third of a 5 s cycle, reads 12 a minute, not half of it', async () => {
  const page = await cameraPage(uneven);
  const { vector } = await take(page, 24);
  assert.ok(Math.abs(vector.respiration - 12) <= 1, `respiration ${vector.respiration} at ${vector.respConfidence}`);
  assert.ok(vector.respConfidence > 0.5, `confidence ${vector.respConfidence}`);
});

test('a still, evenly lit scene reads no motion and no respiration', async () => {
  const page = await cameraPage(still);
  const { vector } = await take(page, 6);
  assert.equal(vector.motility, 0);
  assert.equal(vector.respiration, null);
  assert.equal(vector.respConfidence, 0);
  assert.ok(vector.lux > 0.3 && vector.lux < 0.5, `lux ${vector.lux}`);
  assert.ok(Math.abs(vector.warmth) < 0.1);
  assert.match(vector.takenAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
});

test('a stream emits features once a second and closes the camera on stop', async () => {
  const page = await cameraPage(breathing);
  const got = await page.evaluate(async () => {
    const { Reading } = await import('/web/src/composition/reading.js');
    const reading = new Reading();
    const features = [];
    let status = '';
    const handle = await reading.stream({ onFeatures: (f) => features.push(f), onStatus: (l) => { status = l; } });
    const openWhile = reading.open;
    await new Promise((resolve) => { const t = setInterval(() => { if (features.length >= 2) { clearInterval(t); resolve(); } }, 50); });
    handle.stop();
    await new Promise((resolve) => { const t = setInterval(() => { if (!reading.open) { clearInterval(t); resolve(); } }, 20); });
    return { openWhile, first: features[0], status };
  });
  assert.equal(got.openWhile, true);
  assert.deepEqual(Object.keys(got.first), ['motility', 'lux', 'warmth', 'respiration', 'respConfidence']);
  assert.match(got.status, /^STATE ENGINE · listening · MOT \d\.\d\d · (resp unresolved|\d+(\.\d)?\/min)$/);
});

test('a refused camera throws before sampling and leaves nothing open', async () => {
  const page = await cameraPage(still);
  const result = await page.evaluate(async () => {
    const { Reading } = await import('/web/src/composition/reading.js');
    const media = { getUserMedia: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) };
    const reading = new Reading({ media });
    try {
      await reading.take({ seconds: 1 });
      return 'taken';
    } catch (e) {
      return `${e.name} ${reading.open}`;
    }
  });
  assert.equal(result, 'NotAllowedError false');
});

test('the plate\'s own grey, contrast and brightness match what the canvas filter draws in Chromium', async () => {
  const page = await cameraPage(still);
  const worst = await page.evaluate(async () => {
    const { platePixels } = await import('/web/src/composition/reading-observation.js');
    const src = document.createElement('canvas');
    src.width = 96;
    src.height = 72;
    const s = src.getContext('2d');
    for (let x = 0; x < 96; x += 1) {
      for (let y = 0; y < 72; y += 1) {
        s.fillStyle = `rgb(${(x * 255) / 95}, ${(y * 255) / 71}, ${((95 - x) * 255) / 95})`;
        s.fillRect(x, y, 1, 1);
      }
    }
    const input = s.getImageData(0, 0, 96, 72);
    const mine = platePixels(input.data, new Uint8ClampedArray(input.data.length));
    const out = document.createElement('canvas');
    out.width = 96;
    out.height = 72;
    const o = out.getContext('2d');
    o.filter = 'grayscale(1) contrast(1.6) brightness(0.55)';
    o.drawImage(src, 0, 0);
    const theirs = o.getImageData(0, 0, 96, 72).data;
    let max = 0;
    for (let p = 0; p < theirs.length; p += 4) max = Math.max(max, Math.abs(theirs[p] - mine[p]), Math.abs(theirs[p + 2] - mine[p + 2]));
    return max;
  });
  assert.ok(worst <= 3, `largest channel difference ${worst}`);
});

// READ ROOM on the instrument page over a fake camera: the drawer's line once read, the desk's vector.
async function readRoom(video) {
  const browser = await launchBrowser({ args: [`--use-file-for-fake-video-capture=${video}`] });
  browsers.push(browser);
  const { page, errors } = await browser.open(null);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('.bench-page[data-page="play"]');
  await page.locator('#controls [data-section="seance"] button').filter({ hasText: /^READ ROOM$/ }).first().click();
  await page.waitForFunction(() => /^READ · /.test(document.getElementById('scan-status').textContent), null, { timeout: 90000 });
  const status = await page.textContent('#scan-status');
  const vector = await page.evaluate(() => window.ULMA.seanceCtl.state.vector);
  return { status, vector, errors };
}

test('READ ROOM over a body swaying with an uneven breath, 12 a minute, reads 12, not 6', async () => {
  const { status, vector, errors } = await readRoom(swaying12);
  assert.match(status, /^READ · MOT \d\.\d\d · LUX 0\.\d\d · RESP \d+(\.\d)?\/min \(conf \d\.\d\d\)$/);
  assert.ok(Math.abs(vector.respiration - 12) <= 1.2, status);
  assert.ok(vector.respConfidence >= 0.5, status);
  assert.deepEqual(errors.map(String), []);
});

test('READ ROOM over a body swaying 60 times a minute gives no rate, not 30', async () => {
  const { status, vector, errors } = await readRoom(swaying60);
  assert.match(status, /RESP unresolved$/);
  assert.equal(vector.respiration, null);
  assert.deepEqual(errors.map(String), []);
});

test('READ ROOM on the instrument page over a still room whose light dims gives no rate', async () => {
  const { status, vector, errors } = await readRoom(dimming);
  assert.match(status, /^READ · MOT 0\.0\d · LUX 0\.\d\d · RESP unresolved$/);
  assert.equal(vector.respiration, null);
  assert.ok(vector.respConfidence < 0.25, `confidence ${vector.respConfidence}`);
  assert.deepEqual(errors.map(String), []);
});

// The camera unplugged: every video track ends, as the system ends it ('ended' is fired only
// for an end the page did not ask for).
const UNPLUG_HOOK = () => {
  const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  window.__cameraStreams = [];
  navigator.mediaDevices.getUserMedia = async (c) => {
    const stream = await open(c);
    window.__cameraStreams.push(stream);
    return stream;
  };
  window.__unplugCamera = () => {
    for (const s of window.__cameraStreams) {
      for (const t of s.getVideoTracks()) {
        t.stop();
        t.dispatchEvent(new Event('ended'));
      }
    }
  };
};

async function instrumentOver(video) {
  const browser = await launchBrowser({ args: [`--use-file-for-fake-video-capture=${video}`] });
  browsers.push(browser);
  const { page, errors } = await browser.open(null);
  await page.addInitScript(UNPLUG_HOOK);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  return { page, errors };
}
const statusIs = (page, re) => page.waitForFunction((src) => new RegExp(src).test(document.getElementById('scan-status').textContent), re.source, { timeout: 90000 });

test('a camera unplugged 5 s into READ ROOM fails with a true line and keeps the earlier reading', async () => {
  const { page, errors } = await instrumentOver(breathing);
  const earlier = { motility: 0.2, lux: 0.4, warmth: 0, respiration: 9.5, respConfidence: 0.7, hour: 10, takenAt: '2026-03-01T09:00:00.000Z' };
  await page.evaluate((v) => { window.ULMA.seanceCtl.state.vector = v; }, earlier);
  await page.click('.bench-page[data-page="play"]');
  await page.locator('#controls [data-section="seance"] button').filter({ hasText: /^READ ROOM$/ }).first().click();
  await statusIs(page, /^OBSERVING · (19|1[0-8]|\d)s · /);
  await page.evaluate(() => window.__unplugCamera());
  await statusIs(page, /^CAMERA LOST — /);
  assert.match(await page.textContent('#scan-status'),
    /^CAMERA LOST — it went away during the reading; the séance will run on the earlier reading \(READ \d\d:\d\d · MOT 0\.20 · LUX 0\.40 · RESP 9\.5\/min\)$/);
  await page.waitForSelector('#scan-drawer', { state: 'hidden' });
  assert.deepEqual(await page.evaluate(() => window.ULMA.seanceCtl.state.vector), earlier, 'the earlier reading is held as it was');
  assert.deepEqual(errors.map(String), []);
});

test('a camera unplugged under ADAPTIVE is a lost sensor: field-only confidence, no steering breath, and it says so', async () => {
  const { page, errors } = await instrumentOver(breathing);
  await page.click('#engage');
  if (await page.isHidden('#adaptive')) await page.click('#spine-capture');
  await page.click('#adaptive');
  // Sensing for real first: the camera's share lifts the confidence over the field's own 25 %.
  await page.waitForFunction(() => /^STATE ENGINE · listening/.test(document.getElementById('ro-state').title), null, { timeout: 90000 });
  await page.waitForFunction(() => window.ULMA.seanceCtl.stateDesk.sensing && parseInt(document.getElementById('ro-state').textContent, 10) > 40, null, { timeout: 90000 });
  await page.evaluate(() => window.__unplugCamera());
  await page.waitForFunction(() => document.getElementById('ro-state').title === 'camera lost — sensing from the field only', null, { timeout: 90000 });
  await page.waitForFunction(() => document.getElementById('ro-state').textContent === '25%', null, { timeout: 90000 });
  const after = await page.evaluate(() => {
    const { stateEngine } = window.ULMA;
    return { sensing: window.ULMA.seanceCtl.stateDesk.sensing, engine: stateEngine.sensing, resp: stateEngine.features.respiration, target: stateEngine.bias().targetCycle, mode: stateEngine.mode, live: window.__cameraStreams.flatMap((s) => s.getTracks()).filter((t) => t.readyState === 'live').length };
  });
  assert.deepEqual(after, { sensing: false, engine: false, resp: null, target: null, mode: 'adaptive', live: 0 });
  assert.equal(await page.textContent('#adaptive'), 'ADAPTIVE · ADAPTIVE', 'the mode is the operator\'s: a lost camera does not change it');
  assert.deepEqual(errors.map(String), []);
});
