// A field-library layer whose file cannot be fetched, on the real page: it stays lit and listed,
// makes no sound, and its row says that it failed; removed, it can be tried again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let b;
before(async () => { b = await launchBrowser(); });
after(async () => { await b.close(); });

test('a field layer that fails to load stays listed, silent and marked FAILED TO LOAD', async () => {
  const { page, errors } = await b.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('.bench-page[data-page="field"]');
  const sec = '#controls [data-section="library"]';
  await page.waitForSelector(`${sec} .bench-btn`);
  await page.evaluate(() => window.ULMA.audio.ambienceClear());
  const layer = page.locator(`${sec} .bench-btn:not(.lit)`).first();
  const label = await layer.textContent();
  // Every bank file is missing from here on.
  let refused = 0;
  await page.route('**/assets/bank/**', (route) => { refused++; return route.fulfill({ status: 404, body: '' }); });
  await layer.click();
  const row = page.locator(`${sec} .bench-slider`).filter({ has: page.locator('.bench-slider-label', { hasText: label }) });
  await row.locator('.bench-slider-value', { hasText: 'FAILED TO LOAD' }).waitFor();
  const list = await page.evaluate(() => window.ULMA.audio.ambienceList());
  assert.equal(list.length, 1);
  assert.equal(list[0].failed, true);
  assert.ok(refused >= 1);
  assert.equal(await page.locator(`${sec} .bench-btn.lit`, { hasText: label }).count(), 1, 'the layer stays lit');
  await page.locator(`${sec} .bench-btn.lit`, { hasText: label }).click();
  await page.waitForFunction(() => window.ULMA.audio.ambienceList().length === 0);
  assert.deepEqual(errors.map(String), []);
});
