// A document opened while a catalogue field is staged or playing, on the real page: it alone
// is named (SESSION, the ribbon, SAVE FIELD's name box).
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { dropText as drop } from '../support/drop.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });


test('a document opened over a staged or playing field is the only field named: SESSION, the ribbon and the save name', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create&session=cf-aube');
  await page.waitForFunction(() => window.__rarareviBooted === true && !document.getElementById('session-badge').hidden);
  assert.match(await page.textContent('#session-badge-state'), /^STAGED · ENGAGE TO HEAR$/);
  const doc = (title) => page.evaluate(async (t) => {
    const { serializeUlmaDocument } = await import('/web/src/documents/documents.js');
    return serializeUlmaDocument(window.ULMA.captureRecipe(), { title: t });
  }, title);
  await drop(page, { text: await doc('evening'), name: 'evening.ulma', type: '' });
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'OPENED · evening');
  await page.waitForFunction(() => document.getElementById('ro-session').textContent === 'evening');
  assert.equal(await page.locator('#session-badge').isHidden(), true, 'no ribbon names the staged field');
  assert.equal(await page.evaluate(() => [window.ULMA.catalogue.modes.mode, window.ULMA.catalogue.modes.pendingSession]).then(JSON.stringify), '["instrument",null]');
  // ENGAGE now sounds the document's field, not the field that was staged.
  await page.click('#engage');
  await page.waitForFunction(() => window.ULMA.audio.engaged);
  assert.equal(await page.locator('#session-badge').isHidden(), true);
  await page.click('#engage');

  // Over a field that is playing: the field goes, its séance-free sound stays, the document is named.
  assert.equal(await page.evaluate(() => window.ULMA.catalogue.modes.launchSession({ id: 'cf-aube', kind: 'compose', name: 'AURORA', config: { carrier: 141.27, suiteId: 'prel-3' } })), true);
  await page.waitForFunction(() => /^LIVE/.test(document.getElementById('session-badge-state').textContent));
  await drop(page, { text: await doc('night'), name: 'night.ulma', type: '' });
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'OPENED · night');
  assert.equal(await page.locator('#session-badge').isHidden(), true);
  assert.equal(await page.evaluate(() => window.ULMA.catalogue.modes.activeCatalogueSession), null);
  await page.click('#spine-capture');
  await page.click('#save-session');
  assert.equal(await page.inputValue('#session-name'), 'night');
  assert.deepEqual(errors.map(String), []);
});

test('after CONTINUE on a saved field, SAVE FIELD\'s name box holds the field\'s name', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const id = await page.evaluate(async () => {
    const { saveSession } = await import('/web/src/catalogue/library.js');
    const entry = { id: 'usr-1', kind: 'recipe', name: 'Evening Field', tier: 'operator', template: 'operator state', meta: '', note: '', recipe: window.ULMA.captureRecipe(), created: new Date().toISOString() };
    saveSession(entry, localStorage);
    return entry.id;
  });
  await page.goto(`${browser.origin}/web/index.html?path=create&session=${id}`);
  await page.waitForFunction(() => window.__rarareviBooted === true && !document.getElementById('session-badge').hidden);
  await page.click('#engage');
  await page.waitForFunction(() => window.ULMA.audio.engaged);
  await page.click('#spine-capture');
  await page.click('#save-session');
  assert.equal(await page.inputValue('#session-name'), 'Evening Field');
  assert.deepEqual(errors.map(String), []);
});
