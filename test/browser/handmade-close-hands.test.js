// HANDMADE's sensor in Chromium with a fake camera holding a closed hand (the kit's thumbs-up
// fixture) close to the camera, and a small one, at the picture's centre and over stations: once
// the hand is found, the lens finds it in the frames it senses after, not one frame in three.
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
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-closehand-'));
  painter = await launchBrowser();
  ({ page: painted } = await painter.open('/test/pages/foundation.html'));
});
after(async () => {
  await painter.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// A camera file of the fixture hand `height` px tall at a place as the camera sees it.
async function cameraFile(height, place) {
  const pixels = await painted.evaluate(async ({ height, place }) => {
    const { sizedHand, SIZE_GLYPH } = await import('/test/pages/handmade-frames.js');
    await document.fonts.load('200px "Noto Color Emoji"', SIZE_GLYPH);
    return Array.from(sizedHand(height, place).getContext('2d').getImageData(0, 0, 640, 480).data);
  }, { height, place });
  const file = path.join(dir, `hand-${height}-${place.cx}-${place.cy}.y4m`);
  writeY4m(file, Uint8Array.from(pixels), 640, 480, 30);
  return file;
}

// The operator sees the picture mirrored: a station at sx is held at the camera's 1 − sx.
const over = (id) => ({ aperture: { cx: 0.75, cy: 0.36 }, nodes: { cx: 0.5, cy: 0.68 }, space: { cx: 0.5, cy: 0.22 } }[id]);
const CASES = [
  [360, { cx: 0.5, cy: 0.5 }, 'close, at the centre'],
  [360, over('aperture'), 'close, over APERTURE'],
  [340, over('space'), 'close, over SPACE'],
  [160, over('aperture'), 'small, over APERTURE'],
  [160, { cx: 0.5, cy: 0.5 }, 'small, at the centre'],
];
const AFTER = 30;

for (const [height, place, where] of CASES) {
  test(`a closed hand ${height} px high, ${where}, is found in the frames sensed once it is found`, { timeout: 300000 }, async () => {
    const browser = await launchBrowser({ args: [`--use-file-for-fake-video-capture=${await cameraFile(height, place)}`] });
    try {
      const { page, context, errors } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
      await context.grantPermissions(['camera']);
      await page.goto(`${browser.origin}/web/index.html?path=create`);
      await page.waitForFunction(() => window.ULMA && window.ULMA.lenses && window.ULMA.lenses[12]);
      await page.evaluate(async () => {
        window.ULMA.setLens(12);
        // Every sensed frame's landmarks as the grammar is handed them, counted from the first hand.
        const grammar = (await import('/web/src/hands/hand-protocol.js')).handProtocol;
        const counts = { sensed: 0, found: 0, before: 0 };
        window.closeHands = counts;
        const ingest = grammar.ingest.bind(grammar);
        grammar.ingest = (landmarks, ...rest) => {
          const n = Array.isArray(landmarks) ? landmarks.length : 0;
          if (counts.found || n) {
            counts.sensed += 1;
            if (n) counts.found += 1;
          } else counts.before += 1;
          return ingest(landmarks, ...rest);
        };
      });
      const box = await page.locator('#aperture').boundingBox();
      await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.55);
      await page.waitForFunction(() => window.ULMA.lenses[12].status !== 'CALIBRATING', null, { timeout: 120000 });
      assert.equal(await page.evaluate(() => window.ULMA.lenses[12].status), 'OBSERVING', where);
      // Waits for a state: AFTER frames sensed past the first find, or a long run without one.
      const counts = await (await page.waitForFunction((n) => {
        const c = window.closeHands;
        return (c.sensed >= n || c.before >= 5 * n) && { ...c };
      }, AFTER, { timeout: 240000, polling: 100 })).jsonValue();
      console.log(`# ${where}: ${counts.found} of ${counts.sensed} frames with a hand after the first find, ${counts.before} frames before it`);
      assert.ok(counts.sensed >= AFTER, `${where}: no hand in ${counts.before} frames`);
      // A still picture: every frame after the first find holds the hand, one miss at most.
      assert.ok(counts.found >= AFTER - 1, `${where}: ${counts.found} of ${counts.sensed} frames after the first find (${counts.before} before)`);
      assert.deepEqual(errors.map(String), [], where);
    } finally {
      await browser.close();
    }
  });
}
