// Files dropped on the instrument window.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Drops a file made in the page from text, with a name and a media type.
const drop = (page, { text, name, type }) => page.evaluate(({ text, name, type }) => {
  const dt = new DataTransfer();
  dt.items.add(new File([text], name, { type }));
  window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
}, { text, name, type });

test('a dropped session document opens; a broken one says so; an image does nothing', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const text = await page.evaluate(async () => {
    const { serializeUlmaDocument } = await import('/web/src/documents/documents.js');
    const recipe = window.ULMA.captureRecipe();
    recipe.voices[0].freq = 220;
    recipe.lens = 3;
    return serializeUlmaDocument(recipe, { title: 'Dropped <b>field</b>' });
  });
  await drop(page, { text, name: 'field.ULMA', type: '' });
  await page.waitForFunction(() => !document.getElementById('desktop-status').hidden);
  assert.equal(await page.locator('#desktop-status').textContent(), 'OPENED · Dropped <b>field</b>');
  assert.equal(await page.locator('#ro-carrier').textContent(), '220.00 Hz');
  assert.equal(await page.locator('#lens-caption-name').textContent(), 'CYMATICS');

  await drop(page, { text: '{"format":"something else"}', name: 'broken.ulma', type: '' });
  await page.locator('#desktop-status[data-kind="error"]').waitFor();
  assert.equal(await page.locator('#ro-carrier').textContent(), '220.00 Hz', 'the field is left as it was');

  const before = await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe()));
  await drop(page, { text: 'not an image', name: 'picture.png', type: 'image/png' });
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe())), before);
  assert.equal(await page.locator('#engage-label').textContent(), 'STANDBY');
  assert.deepEqual(errors.map(String), []);
});
