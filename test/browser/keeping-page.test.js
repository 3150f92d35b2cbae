// SAVE FIELD on the real instrument page in Chromium: the download, the status line, the saved
// field and the recent entry; a reload brings the field back, lens included, at standby.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const activeLens = (page) => page.evaluate(() => ({
  rail: document.querySelector('#lens-list .lens-item.active')?.dataset.index ?? null,
  caption: document.getElementById('lens-caption-id').textContent,
  engage: document.getElementById('engage-label').textContent,
  engaged: window.ULMA.audio.engaged,
}));

test('save "Morning Field": a download in the session format, the FILED line, the saved field and the recent entry; a reload restores the lens at standby', async () => {
  const { page, context, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.ULMA && document.getElementById('save-session'));
  await page.keyboard.press('4');
  await page.waitForFunction(() => document.getElementById('lens-caption-id').textContent === 'L·04');

  await page.click('#spine-capture');
  await page.click('#save-session');
  assert.equal(await page.locator('#session-drawer').isVisible(), true);
  await page.fill('#session-name', 'Morning Field');
  const download = page.waitForEvent('download');
  await page.keyboard.press('Enter');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'Morning Field.ulma');
  const doc = JSON.parse(fs.readFileSync(await file.path(), 'utf8'));
  assert.deepEqual([doc.format, doc.version, doc.title, doc.instrument.product], ['ulma.session', 1, 'Morning Field', 'ULMA Studio']);
  assert.equal(doc.instrument.engine.name, 'KV-07');
  assert.equal(doc.state.lens, 3);
  assert.ok(doc.state.voices.length >= 1);
  assert.deepEqual(doc.metadata, {});

  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'FILED · Morning Field.ulma');
  assert.equal(await page.locator('#desktop-status').getAttribute('data-kind'), 'ok');
  assert.equal(await page.locator('#session-drawer').isHidden(), true);
  const stored = await page.evaluate(() => ({
    library: JSON.parse(localStorage.getItem('rararevi.library.v1')),
    recent: JSON.parse(localStorage.getItem('rararevi.desktop.recents.v1')),
  }));
  assert.equal(stored.library.length, 1);
  assert.deepEqual([stored.library[0].name, stored.library[0].kind, stored.library[0].tier, stored.library[0].recipe.lens], ['Morning Field', 'recipe', 'operator', 3]);
  assert.deepEqual(stored.recent.map((e) => [e.title, e.reference, e.name]), [['Morning Field', `library:${stored.library[0].id}`, 'Morning Field.ulma']]);
  await page.click('#spine-capture');
  await page.click('#save-session');
  assert.equal(await page.locator('#recent-sessions .recent-session-open').first().textContent(), 'Morning Field');
  await page.click('#session-save-cancel');

  await page.reload();
  await page.waitForFunction(() => window.ULMA && document.getElementById('save-session'));
  assert.deepEqual(await activeLens(page), { rail: '3', caption: 'L·04', engage: 'STANDBY', engaged: false });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a plain reload after a change offers no recovery: the exit was clean and the autosave brought the state back', async () => {
  const { page, context, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.ULMA && document.getElementById('save-session'));
  await page.evaluate(() => window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 1234 }));
  await page.evaluate(() => window.ULMA.bus.publish('intent/param', { target: 'chain', param: 'filterHz', value: 1300, source: 'test' }, 'shell'));
  // The recovery copy is written after the change settles.
  await page.waitForFunction(() => localStorage.getItem('rararevi.desktop.recovery.v1') !== null);
  await page.reload();
  await page.waitForFunction(() => window.ULMA && document.getElementById('save-session'));
  await page.waitForFunction(() => localStorage.getItem('rararevi.desktop.clean-exit.v1') === '0');
  assert.equal(await page.evaluate(() => window.ULMA.audio.cutoff), 1300, 'the autosave brought the change back');
  await page.evaluate(() => new Promise((r) => { requestAnimationFrame(() => requestAnimationFrame(r)); }));
  assert.equal(await page.locator('#recovery-offer').isVisible(), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a stored recovery copy is offered to the instrument, never to the Player; the public demo has no SAVE FIELD', async () => {
  const { page, context, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.ULMA);
  assert.equal(await page.locator('#recovery-offer').isHidden(), true);
  await page.evaluate(async () => {
    const { serializeUlmaDocument } = await import('/web/src/documents/documents.js');
    const recipe = window.ULMA.captureRecipe();
    recipe.lens = 2;
    const contents = serializeUlmaDocument(recipe, { title: 'Recovery', metadata: { recovery: true } });
    localStorage.setItem('rararevi.desktop.recovery.v1', JSON.stringify({ contents, modified: Date.now() }));
  });
  await page.goto(`${browser.origin}/web/index.html?profile=player`);
  await page.waitForFunction(() => window.ULMA);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  assert.equal(await page.locator('#recovery-offer').isVisible(), false);
  // As after a run that was killed: the clean-exit flag never became "1".
  await page.addInitScript(() => localStorage.setItem('rararevi.desktop.clean-exit.v1', '0'));
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.locator('#recovery-offer').waitFor({ state: 'visible' });
  await page.click('#recovery-restore');
  await page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'FIELD RESUMED');
  assert.equal(await page.locator('#lens-caption-id').textContent(), 'L·03');
  assert.equal(await page.locator('#engage-label').textContent(), 'STANDBY');
  await page.goto(`${browser.origin}/web/index.html?profile=web-demo&path=create`);
  await page.waitForFunction(() => window.ULMA);
  assert.equal(await page.locator('#save-session').isHidden(), true);
  assert.deepEqual(errors, []);
  await context.close();
});
