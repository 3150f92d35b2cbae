// The save drawer and the recovery offer in Chromium, over a small fake instrument
// (test/pages/keeping.html), in a plain browser and over the fake desktop host.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';
import { installFakeHost } from '../support/fake-host.js';

const ROOT = '/home/operator/Documents/ULMA';
const RECOVERY = `${ROOT}/Recovery/current.ulma`;
const copyOf = (freq, title = 'Recovery') => JSON.stringify({ format: 'ulma.session', version: 1, title, state: { v: 2, lens: 4, voices: [{ freq }] }, metadata: { recovery: true } });

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function openHarness({ host = null, query = '' } = {}) {
  const { page, context, errors } = await browser.open(null);
  if (host) await installFakeHost(context, host);
  await page.goto(`${browser.origin}/test/pages/keeping.html${query}`);
  await page.waitForFunction(() => window.harness);
  await page.evaluate(() => window.harness.lifecycle);
  return { page, context, errors };
}

async function saveAs(page, name) {
  await page.click('#save-session');
  await page.fill('#session-name', name);
  await page.keyboard.press('Enter');
}

test('browser: SAVE TO MY LIBRARY downloads the document and keeps the field; the recent entry reopens it', async () => {
  const { page, context, errors } = await openHarness();
  await page.locator('#bench-carrier').fill('200');
  const download = page.waitForEvent('download');
  await saveAs(page, 'Morning Field');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'Morning Field.ulma');
  const doc = JSON.parse(fs.readFileSync(await file.path(), 'utf8'));
  assert.equal(doc.format, 'ulma.session');
  assert.equal(doc.version, 1);
  assert.equal(doc.title, 'Morning Field');
  assert.equal(doc.state.voices[0].freq, 200);
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'FILED · Morning Field.ulma');
  assert.equal(await page.locator('#session-drawer').isHidden(), true);
  const stored = await page.evaluate(() => ({
    library: JSON.parse(localStorage.getItem('rararevi.library.v1')),
    recent: JSON.parse(localStorage.getItem('rararevi.desktop.recents.v1')),
  }));
  assert.deepEqual(stored.library.map((e) => [e.name, e.kind, e.recipe.voices[0].freq]), [['Morning Field', 'recipe', 200]]);
  assert.deepEqual(stored.recent.map((e) => [e.title, e.reference, e.name]), [['Morning Field', `library:${stored.library[0].id}`, 'Morning Field.ulma']]);
  // Move the field away, then bring it back from the recent list.
  await page.locator('#bench-carrier').fill('300');
  await page.click('#save-session');
  assert.equal(await page.locator('#session-reveal').isHidden(), true, 'no folder to show in a browser');
  await page.click('#recent-sessions .recent-session-open');
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'OPENED · Morning Field');
  assert.equal(await page.evaluate(() => window.harness.state.carrier), 200);
  assert.deepEqual(errors, []);
  await context.close();
});

test('fake desktop: the shelf file, FILED AS for a taken name, and SHOW IN FOLDER', async () => {
  const { page, context, errors } = await openHarness({ host: { files: { [`${ROOT}/Sessions/Morning Field.ulma`]: 'an older file' } } });
  await saveAs(page, 'Morning Field');
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent.startsWith('FILED'));
  assert.equal(await page.locator('#desktop-status').textContent(), 'FILED AS Morning Field-2.ulma — THE NAME WAS ALREADY IN USE');
  const files = await page.evaluate(() => window.__ULMA_FAKE_HOST__.files());
  assert.equal(files[`${ROOT}/Sessions/Morning Field.ulma`], 'an older file');
  assert.equal(JSON.parse(files[`${ROOT}/Sessions/Morning Field-2.ulma`]).title, 'Morning Field');
  await page.click('#save-session');
  assert.equal(await page.locator('#session-name').inputValue(), 'Morning Field');
  await page.click('#session-reveal');
  await page.waitForFunction(() => window.__ULMA_FAKE_HOST__.revealed.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__ULMA_FAKE_HOST__.revealed), [`${ROOT}/Sessions/Morning Field-2.ulma`]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('fake desktop: a newer recovery copy is offered on create, not on play; RESUME WORKSPACE applies it', async () => {
  const host = { files: { [RECOVERY]: copyOf(99) } };
  const play = await openHarness({ host, query: '?pathway=play' });
  assert.equal(await play.page.locator('#recovery-offer').isHidden(), true);
  await play.page.evaluate(() => window.harness.setPathway('create'));
  assert.equal(await play.page.locator('#recovery-offer').isVisible(), true);
  await play.context.close();

  const { page, context, errors } = await openHarness({ host });
  assert.equal(await page.locator('#recovery-offer').isVisible(), true);
  await page.click('#recovery-restore');
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'FIELD RESUMED');
  assert.equal(await page.locator('#recovery-offer').isHidden(), true);
  assert.deepEqual(await page.evaluate(() => [window.harness.state.carrier, window.harness.state.lens]), [99, 4]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('fake desktop: a change writes the recovery copy, and a launch document opens once', async () => {
  const { page, context } = await openHarness({ host: { launchDocument: '/media/Song.ulma', files: { '/media/Song.ulma': copyOf(150, 'Song') } } });
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'OPENED · Song');
  assert.equal(await page.locator('#recovery-offer').isHidden(), true);
  await page.evaluate(() => window.__ULMA_FAKE_HOST__.emit('ulma://open-document', '/media/Song.ulma'));
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await page.evaluate(() => window.harness.applied.length), 1);
  await page.locator('#bench-carrier').fill('222');
  await page.waitForFunction((p) => window.__ULMA_FAKE_HOST__.files()[p], RECOVERY);
  const copy = JSON.parse(await page.evaluate((p) => window.__ULMA_FAKE_HOST__.files()[p], RECOVERY));
  assert.equal(copy.state.voices[0].freq, 222);
  assert.deepEqual(copy.metadata, { recovery: true });
  await context.close();
});
