// The hand-landmark kit in Chromium, on the model the build assembles: the fixture's hand is
// found with its 21 points where the picture has them, a blank frame holds no hand, a page that
// comes back in place of the model is named plainly, and a hand too large for the palm detector
// is found by the zoomed-out look.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const near = (p, q, tol) => Math.hypot(p.x - q.x, p.y - q.y) <= tol;

test('the fixture gives one hand of 21 points; a blank frame gives none', { timeout: 120000 }, async () => {
  const { page } = await browser.open('/test/pages/foundation.html');
  const r = await page.evaluate(async () => (await import('/test/pages/handmade-kit.js')).probeKit({ root: '/web' }));
  assert.equal(r.ok, true, JSON.stringify(r));
  assert.deepEqual(r.notes.slice(-2), ['CPU DELEGATE STARTED', 'CPU DELEGATE READY']);
  assert.equal(r.hands, 1);
  assert.equal(r.points, 21);
  assert.ok(near(r.wrist, { x: 0.39, y: 0.60 }, 0.06), JSON.stringify(r.wrist));
  assert.ok(near(r.indexTip, { x: 0.55, y: 0.46 }, 0.06), JSON.stringify(r.indexTip));
  assert.equal(r.blankHands, 0);
});

test('a page served in place of the model fails the model stage as missing', { timeout: 60000 }, async () => {
  const { page } = await browser.open(null);
  await page.route('**/hand_landmarker.task', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><p>index</p>' }));
  await page.goto(`${browser.origin}/test/pages/foundation.html`);
  const r = await page.evaluate(async () => (await import('/test/pages/handmade-kit.js')).probeKit({ root: '/web' }));
  assert.deepEqual({ ok: r.ok, stage: r.stage, name: r.name }, { ok: false, stage: 'model', name: 'ModelMissing' });
  assert.match(r.message, /^model missing/);
});

test('a hand filling most of the frame is missed as the frame is, and found zoomed out, where the picture has it', { timeout: 180000 }, async () => {
  const { page } = await browser.open('/test/pages/foundation.html');
  const r = await page.evaluate(async () => {
    const f = await import('/test/pages/handmade-frames.js');
    const { createKit } = await import('/web/src/lenses/handmade/kit.js');
    const { createHandFinder } = await import('/web/src/lenses/handmade/hand-finder.js');
    await document.fonts.load('200px "Noto Color Emoji"', f.SIZE_GLYPH);
    const lm = await createKit({ base: '/web', runningMode: 'VIDEO' }).landmarker$();
    let t = 1000;
    const held = (finder, picture) => {
      let last = null;
      for (let k = 0; k < 8; k++) last = finder.find(picture, (t += 33));
      const hand = last.landmarks[0];
      return { hands: last.landmarks.length, view: last.view, wrist: hand && hand[0], indexTip: hand && hand[8] };
    };
    const centre = { cx: 0.5, cy: 0.5 };
    const out = {
      direct: held(createHandFinder(lm), f.sizedHand(300, centre)),
      zoomed: held(createHandFinder(lm, { makeCanvas: () => document.createElement('canvas') }), f.sizedHand(300, centre)),
      half: held(createHandFinder(lm), f.sizedHand(150, centre)),
    };
    lm.close();
    return out;
  });
  assert.equal(r.direct.hands, 0);
  assert.equal(r.zoomed.hands, 1);
  assert.equal(r.zoomed.view, 'zoomed');
  // The same hand at half the size, found as the frame is, has its points half as far from the
  // centre: the zoomed-out look's points are brought back where the large hand has them.
  const twice = (p) => ({ x: 0.5 + 2 * (p.x - 0.5), y: 0.5 + 2 * (p.y - 0.5) });
  const near = (p, q) => Math.hypot(p.x - q.x, p.y - q.y) < 0.03;
  assert.equal(r.half.hands, 1);
  assert.ok(near(r.zoomed.wrist, twice(r.half.wrist)), JSON.stringify([r.zoomed.wrist, r.half.wrist]));
  assert.ok(near(r.zoomed.indexTip, twice(r.half.indexTip)), JSON.stringify([r.zoomed.indexTip, r.half.indexTip]));
});
