// The hand-landmark kit in Chromium, on the model the build assembles: the fixture's hand is
// found with its 21 points where the picture has them, a blank frame holds no hand, and a
// page that comes back in place of the model is named plainly.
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
