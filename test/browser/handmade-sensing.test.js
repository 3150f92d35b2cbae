// HANDMADE's sensor in Chromium, as the operator meets it: a fake camera showing a hand at
// places and sizes across the picture (found in the lens's video mode, the engine moved by
// APERTURE to the values the hand's shape gives), a hand filling most of the picture, frames
// without a hand (none found), a machine without a camera, and the page hidden and shown again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../support/browser.js';
import { writeY4m } from '../support/y4m.js';

let dir;
let painter;
let painted;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-handsense-'));
  painter = await launchBrowser();
  ({ page: painted } = await painter.open('/test/pages/foundation.html'));
  await painted.evaluate(() => document.fonts.load('200px "Noto Color Emoji"', '\u270B'));
});
after(async () => {
  await painter.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// A camera file of one generated frame (`kind` 'sized' is the fixture hand `index` px tall, centred).
async function cameraFile(kind, index) {
  const pixels = await painted.evaluate(async ({ kind, index }) => {
    const { frame, sizedHand, SIZE_GLYPH } = await import('/test/pages/handmade-frames.js');
    await document.fonts.load('200px "Noto Color Emoji"', SIZE_GLYPH);
    const c = kind === 'sized' ? sizedHand(index, { cx: 0.5, cy: 0.5 }) : frame(kind, index).canvas;
    return Array.from(c.getContext('2d').getImageData(0, 0, 640, 480).data);
  }, { kind, index });
  const file = path.join(dir, `${kind}-${index}.y4m`);
  writeY4m(file, Uint8Array.from(pixels), 640, 480, 30);
  return file;
}

const lens = (page, expr) => page.evaluate(`(() => { const lens = window.ULMA.lenses[12]; return ${expr}; })()`);

// The instrument page on HANDMADE, in a browser whose camera shows `file` (or no camera at all).
async function openLens(file, { fakeDevices = true } = {}) {
  const browser = await launchBrowser({ fakeDevices, args: file ? [`--use-file-for-fake-video-capture=${file}`] : [] });
  const { page, context, errors } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
  await context.grantPermissions(['camera']);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.ULMA && window.ULMA.lenses && window.ULMA.lenses[12]);
  await page.evaluate(async () => {
    window.ULMA.setLens(12);
    window.grammar = (await import('/web/src/hands/hand-protocol.js')).handProtocol;
  });
  return { browser, page, errors };
}

async function tapAperture(page) {
  const box = await page.locator('#aperture').boundingBox();
  await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.55);
}

// Places the kit finds in a still picture, from the corners to the middle, small to large: the
// index of a generated frame and where the operator sees its hand (the display is a mirror).
const PLACES = [
  [0, 'top right, small'],
  [34, 'low and left of centre'],
  [22, 'middle'],
  [29, 'top left, large'],
  [44, 'low left, large'],
  [3, 'right, small'],
];

test('at places and sizes across the picture the lens finds the hand in video mode, and APERTURE moves the engine to what the hand shows', { timeout: 600000 }, async () => {
  for (const [index, where] of PLACES) {
    const { browser, page, errors } = await openLens(await cameraFile('emoji', index));
    try {
      await page.locator('#aperture').focus();
      await page.keyboard.press('Shift+Digit1');
      await page.waitForFunction(() => window.ULMA.lenses[12].status !== 'CALIBRATING', null, { timeout: 120000 });
      assert.equal(await lens(page, 'lens.status'), 'OBSERVING', where);
      assert.equal(await lens(page, 'lens.sensingMode'), 'video', where);
      const seen = await (await page.waitForFunction(() => {
        const p = window.grammar;
        const a = window.ULMA.audio;
        if (!p.primary || p.feedback.gesture !== 'MOVE') return false;
        return { m: p.primary.m, cutoff: a.cutoff, resonance: a.resonance, values: p.values.aperture, readout: p.readout() };
      }, null, { timeout: 120000, polling: 50 })).jsonValue();
      const place = await painted.evaluate(async (i) => (await import('/test/pages/handmade-frames.js')).HAND_PLACES[i], index);
      // The palm is where the picture has the hand (mirrored as the operator sees it).
      assert.ok(Math.abs(seen.m.sx - (1 - place.cx)) < 0.15 && Math.abs(seen.m.py - place.cy) < 0.2, `${where}: palm ${seen.m.sx.toFixed(2)}, ${seen.m.py.toFixed(2)}`);
      // The engine holds the iris the hand's openness and place give.
      const o = Math.min(1, Math.max(0, (seen.m.openness - 0.75) / 0.8));
      assert.equal(seen.cutoff, Math.round(180 * Math.pow(23, o)), where);
      assert.equal(seen.resonance, Math.round((0.7 + 6.2 * Math.min(1, Math.max(0, seen.m.sx))) * 100) / 100, where);
      assert.deepEqual(seen.values, { cutoff: seen.cutoff, resonance: seen.resonance }, where);
      assert.match(seen.readout, new RegExp(`IRIS ${seen.cutoff} HZ · Q ${seen.resonance}`), where);
      assert.deepEqual(errors.map(String), [], where);
    } finally {
      await browser.close();
    }
  }
});

test('a hand filling most of the picture is found by the worker\'s zoomed-out look and reaches the grammar', { timeout: 240000 }, async () => {
  const { browser, page, errors } = await openLens(await cameraFile('sized', 300));
  try {
    await tapAperture(page);
    await page.waitForFunction(() => window.ULMA.lenses[12].status !== 'CALIBRATING', null, { timeout: 120000 });
    await page.waitForFunction(() => window.grammar.observed.length > 0, null, { timeout: 120000, polling: 50 });
    const report = await page.evaluate(async () => (await import('/web/src/hands/hand-diagnostics.js')).handDiagnostics.report());
    assert.match(report, /HAND DETECTED · hands=1 view=zoomed/);
    assert.equal(await lens(page, 'lens.sensingThread'), 'worker');
    // The palm lies at the picture's centre, as the large hand has it.
    const m = await lens(page, 'window.grammar.primary.m');
    assert.ok(Math.abs(m.sx - 0.5) < 0.15 && Math.abs(m.py - 0.5) < 0.15, `palm ${m.sx.toFixed(2)}, ${m.py.toFixed(2)}`);
    assert.deepEqual(errors.map(String), []);
  } finally {
    await browser.close();
  }
});

test('frames without a hand (faces, empty rooms, textures) give no hand, in a still picture or held as video', { timeout: 300000 }, async () => {
  const rows = await painted.evaluate(async () => {
    const { measureKit } = await import('/test/pages/handmade-frames.js');
    const { createKit, KIT_OPTIONS } = await import('/web/src/lenses/handmade/kit.js');
    return measureKit({ options: KIT_OPTIONS, kinds: [['face', 16], ['room', 12], ['texture', 15]], createKit });
  });
  const found = rows.filter((r) => r.still || r.found).map((r) => `${r.kind} ${r.i}`);
  assert.equal(rows.length, 43);
  assert.deepEqual(found, []);
});

test('on a machine without a camera the lens says there is none, and offers its diagnosis', { timeout: 180000 }, async () => {
  const { browser, page, errors } = await openLens(null, { fakeDevices: false });
  try {
    await tapAperture(page);
    await page.waitForFunction(() => !['IDLE', 'CALIBRATING'].includes(window.ULMA.lenses[12].status), null, { timeout: 60000 });
    assert.deepEqual(await lens(page, '[lens.status, lens.detail]'), ['UNAVAILABLE', 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY']);
    assert.deepEqual(errors.map(String), []);
  } finally {
    await browser.close();
  }
});

test('the page hidden closes the camera and forgets the hand; shown again, a tap finds it again', { timeout: 240000 }, async () => {
  const { browser, page, errors } = await openLens(await cameraFile('emoji', 22));
  try {
    await tapAperture(page);
    await page.waitForFunction(() => window.grammar.observed.length > 0, null, { timeout: 120000, polling: 50 });
    // Headless Chromium never hides its pages, so the page is told it is hidden as a browser tells it.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.deepEqual(await lens(page, '[lens.status, lens.active, window.grammar.observed.length, window.grammar.readout()]'),
      ['IDLE', false, 0, 'NO HAND — THE LAST STATE HOLDS']);
    // Frames already on their way change nothing once the sensor is off.
    const samples = await lens(page, 'lens.trackingPerformance.samples');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal(await lens(page, 'window.grammar.observed.length'), 0);
    assert.equal(await lens(page, 'lens.trackingPerformance.samples'), samples);
    await page.evaluate(() => {
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.equal(await lens(page, 'lens.status'), 'IDLE');
    await tapAperture(page);
    await page.waitForFunction(() => window.ULMA.lenses[12].status === 'OBSERVING' && window.grammar.observed.length > 0, null, { timeout: 120000, polling: 50 });
    assert.deepEqual(errors.map(String), []);
  } finally {
    await browser.close();
  }
});
