// KEEP on the wander files what the field needs to return the same: opened as a room, it turns
// at the seeded seconds clock and keeps its root pedal. In the public demo KEEP says where it is.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

const browser = await launchBrowser();
after(() => browser.close());

async function wander(query = '') {
  const { page, errors } = await browser.open(null);
  // One fixed seed: minting draws from Math.random.
  await page.addInitScript(() => { Math.random = () => 0.3141592; });
  await page.goto(`${browser.origin}/web/vororuz.html${query}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  return { page, errors };
}

// What sounds: the suite, its clock, the first voice (the pedal), the layer's level.
const heard = () => {
  const { audio, suite } = window.VORORUZ || window.ULMA;
  const v = audio.voices[0];
  return { suite: suite.suite && suite.suite.id, clock: suite.clockMode, pedal: v.on ? [v.freq, v.level] : 'off', cutoff: audio.cutoff, spread: audio.suiteSpread };
};

test('a field kept above the pedal\'s threshold and opened as a room sounds its own clock and pedal', async () => {
  const { page, errors } = await wander();
  await page.keyboard.press('5'); // VASTE, intention 50
  for (let i = 0; i < 20; i += 1) await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => window.VORORUZ.intention), 90);
  const before = await page.evaluate(heard);
  assert.equal(typeof before.clock, 'number');
  assert.notEqual(before.pedal, 'off', 'the pedal sounds at intention 90');
  await page.evaluate((key) => localStorage.setItem(key, 'create'), 'ulma.pathway.v1');
  await page.click('#wander-open');
  await page.waitForURL(/index\.html\?session=pan-vaste-[0-9a-f]{8}/);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(() => window.ULMA.toggleEngage());
  await page.waitForFunction(() => window.ULMA.audio.engaged && window.ULMA.suite.suite);
  assert.deepEqual(await page.evaluate(heard), before);
  assert.deepEqual(errors.map(String), []);
});

test('in the public demo KEEP says the field is kept on this device, not filed in a library it cannot show', async () => {
  const { page, errors } = await wander('?profile=web-demo');
  await page.keyboard.press('1');
  await page.keyboard.press('k');
  assert.match(await page.textContent('#wander-status'), /^KEPT · PAN·[0-9A-F]{4} — kept on this device — the demo lists no kept fields; OPEN AS ROOM plays it$/);
  assert.deepEqual(errors.map(String), []);
});
