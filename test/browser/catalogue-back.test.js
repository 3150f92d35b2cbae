// The safe back on a field the operator shaped: one bare Escape never throws it away.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const named = (page) => page.evaluate(() => window.ULMA.catalogue.modes.activeCatalogueSession?.id ?? null);
const carrier = (page) => page.evaluate(() => window.ULMA.audio.voices[0].freq);

test('Escape on a shaped, sounding field asks first; a second Escape keeps it; RELEASE lets it go', async () => {
  const { page, errors } = await browser.open('/web/index.html?session=cf-orage&path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.waitForFunction(() => window.ULMA.catalogue.modes.pendingSession !== null);
  await page.click('#engage');
  await page.waitForFunction(() => document.getElementById('engage-label').textContent === 'PLAYING');
  assert.equal(await named(page), 'cf-orage');
  const layers = await page.evaluate(() => window.ULMA.captureRecipe().ambience.map((l) => l.id));
  assert.ok(layers.length > 0, 'STORM holds its layers');

  // Shaping: the carrier moved on the bench.
  await page.click('.bench-page[data-page="voices"]');
  await page.locator('#controls [data-section="oscillators"] .bench-osc').first().locator('button', { hasText: '+' }).click();
  await page.waitForFunction(() => window.ULMA.catalogue.modes.catalogueAdapted === true);
  const shaped = await carrier(page);

  await page.keyboard.press('Escape');
  await page.locator('#release-ask').waitFor({ state: 'visible' });
  assert.match(await page.textContent('#release-ask-question'), /^RELEASE STORM\?$/);
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'release-ask-keep');
  assert.equal(await named(page), 'cf-orage', 'the field is still held');
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), true, 'and still sounds');

  // A second Escape answers "keep": nothing changes.
  await page.keyboard.press('Escape');
  await page.locator('#release-ask').waitFor({ state: 'hidden' });
  assert.equal(await named(page), 'cf-orage');
  assert.equal(await carrier(page), shaped);
  assert.deepEqual(await page.evaluate(() => window.ULMA.captureRecipe().ambience.map((l) => l.id)), layers);
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), true);

  // Asked again, RELEASE is the operator's own decision.
  await page.keyboard.press('Escape');
  await page.locator('#release-ask').waitFor({ state: 'visible' });
  await page.click('#release-ask-release');
  await page.waitForFunction(() => window.ULMA.catalogue.modes.mode === 'instrument');
  assert.equal(await page.locator('#release-ask').isHidden(), true);
  assert.equal(await page.textContent('#engage-label'), 'STANDBY');
  assert.deepEqual(errors.map(String), []);
});
