// The instrument page's entrances by address key, in Chromium.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { encodeToken } from '../../web/src/seal/token.js';
import { ENGINE } from '../../web/src/seal/engine-contract.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const booted = (page) => page.waitForFunction(() => window.__rarareviBooted === true);
const state = (page) => page.evaluate(() => {
  const m = window.ULMA.catalogue.modes;
  return {
    mode: m.mode, named: m.activeCatalogueSession, pending: m.pendingSession?.id ?? null, engaged: window.ULMA.audio.engaged,
    chamber: document.body.classList.contains('chamber'), inChamber: window.ULMA.catalogue.observe.inChamber,
    recipe: window.ULMA.captureRecipe(),
  };
});
const foreignToken = (version) => encodeToken({
  v: 2, name: 'FOREIGN', voices: [{ on: true, freq: 432, wave: 'square', level: 0.9, pan: 0 }], beat: 12, lens: 3,
  m: { engine: { name: 'KV-07', version, hash: 'deadbeef' }, sealed: 0 },
});

async function openAt(query) {
  const opened = await browser.open(`/web/index.html${query}`);
  await booted(opened.page);
  return opened;
}

test('a moment sealed on another engine is refused as text and changes nothing', async () => {
  const plain = await openAt('?path=create');
  const baseline = (await state(plain.page)).recipe;
  await plain.context.close();

  const version = '<img src=x onerror="window.__pwned=1">9.9';
  const { page, errors } = await openAt(`?path=create&m=${foreignToken(version)}`);
  await page.locator('#chamber-refusal').waitFor();
  assert.equal(await page.locator('.chamber-refusal-title').textContent(), 'A ROOM FROM ANOTHER INSTRUMENT');
  assert.equal(await page.locator('#chamber-refusal-text').textContent(),
    `This room was sealed on a different instrument (${version}) and cannot be reproduced exactly here (${ENGINE.version}). `
    + 'Ask the author to re-seal — or open it on the bench, where it may differ.');
  assert.equal(await page.locator('#chamber-refusal img').count(), 0, 'the version is shown as text');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('#chamber-name').textContent(), 'REFUSED');
  const s = await state(page);
  assert.equal(s.chamber, true, 'the OBSERVE look');
  assert.equal(s.inChamber, false, 'without entering OBSERVE');
  assert.equal(s.mode, 'instrument');
  assert.deepEqual(s.recipe, baseline, 'nothing applied');

  await page.click('#chamber-refusal-dismiss');
  assert.equal(await page.locator('#chamber-refusal').count(), 0);
  assert.deepEqual((await state(page)).recipe, baseline);
  assert.deepEqual(errors.map(String), []);
});

test('OPEN ON BENCH applies the foreign moment loosely and leaves the OBSERVE look', async () => {
  const { page } = await openAt(`?path=create&m=${foreignToken('1.0.0')}`);
  await page.click('#chamber-refusal-open');
  const s = await state(page);
  assert.equal(s.recipe.voices[0].freq, 432);
  assert.equal(s.recipe.beat, 12);
  assert.equal(s.chamber, false);
  assert.equal(await page.locator('#chamber-refusal').count(), 0);
});

test('generate: an unknown bank is refused quietly; a known one stages a named field in OBSERVE', async () => {
  const bad = await openAt('?path=create&generate=%3Cnowhere%3E');
  const s = await state(bad.page);
  assert.equal(s.mode, 'instrument');
  assert.equal(s.chamber, false);
  assert.deepEqual(bad.errors.map(String), []);
  await bad.context.close();

  // On the play pathway an addressed key keeps the page, even when its bank is unknown.
  const play = await openAt('?path=play&generate=nowhere');
  assert.match(play.page.url(), /index\.html\?path=play&generate=nowhere$/);
  await play.context.close();

  const { page } = await openAt('?path=create&generate=repos');
  const g = await state(page);
  assert.equal(g.mode, 'session');
  assert.deepEqual({ ...g.named }, { name: 'REPOS', code: 'GENERATED FIELD', meta: 'REPOS' });
  assert.equal(g.inChamber, true);
  assert.match(await page.locator('#chamber-name').textContent(), /^REPOS · [0-9a-f]{4}$/);
  assert.equal(g.engaged, false, 'nothing sounds until ENGAGE');
  assert.equal(g.recipe.suiteWave, 'prophet');
  assert.equal(g.recipe.ambience.length, 1);
});

test('breath wins over generate; session stages its field; a bare play pathway goes to the catalogue', async () => {
  const both = await openAt('?path=create&breath=box&generate=repos');
  const b = await state(both.page);
  assert.equal(b.named.name, 'BOX');
  assert.equal(b.named.code, 'BREATH FIELD');
  assert.equal(await both.page.locator('#chamber-name').textContent(), 'BREATH · BOX');
  assert.deepEqual(b.recipe.breath, { inhale: 4, hold: 4, exhale: 4 });
  assert.deepEqual(b.recipe.voices.map((v) => v.on), [false, false, false]);
  await both.context.close();

  const staged = await openAt('?path=create&session=cf-orage');
  const s = await state(staged.page);
  assert.equal(s.pending, 'cf-orage');
  assert.equal(s.engaged, false);
  assert.equal(await staged.page.locator('#session-badge-state').textContent(), 'STAGED · ENGAGE TO HEAR');
  assert.equal(await staged.page.locator('#ro-session').textContent(), 'STORM');
  assert.equal(await staged.page.locator('#arrival .arrival-line').textContent(), 'ENGAGE when ready');
  // Space launches the staged field; one bench change marks it shaped.
  await staged.page.keyboard.press(' ');
  await staged.page.waitForFunction(() => window.ULMA.audio.engaged === true);
  assert.equal((await state(staged.page)).recipe.suite.id, 'noct-2');
  assert.equal(await staged.page.locator('#session-badge-state').textContent(), 'LIVE · BASE FIELD · ALL LENSES OPEN');
  await staged.page.evaluate(() => window.ULMA.bus.publish('intent/param', { target: 'chain', param: 'filterHz', value: 1800, source: 'test' }, 'shell'));
  assert.equal(await staged.page.locator('#session-badge-state').textContent(), 'LIVE · SHAPED FROM BASE · ALL LENSES OPEN');
  // Hiding the ribbon keeps the field; the restore tab brings it back, and OBSERVE hides the tab.
  await staged.page.click('#session-badge-hide');
  assert.equal(await staged.page.locator('#session-badge').isHidden(), true);
  assert.equal(await staged.page.locator('#session-badge-show').isVisible(), true);
  assert.equal(await staged.page.evaluate(() => localStorage.getItem('rararevi.fieldRibbonHidden')), '1');
  assert.equal((await state(staged.page)).mode, 'session');
  await staged.page.click('#enter-chamber');
  assert.equal(await staged.page.locator('#session-badge-show').isVisible(), false);
  assert.equal(await staged.page.locator('#chamber-name').textContent(), 'STORM');
  await staged.page.click('#chamber-bench');
  await staged.page.click('#session-badge-show');
  assert.equal(await staged.page.locator('#session-badge').isVisible(), true);
  // RELEASE: the free instrument as it was before the field was named, at standby.
  await staged.page.click('#session-badge-release');
  const released = await state(staged.page);
  assert.equal(released.mode, 'instrument');
  assert.equal(released.engaged, false);
  assert.equal(released.recipe.voices[0].freq, 136.1);
  assert.equal(released.recipe.suite, null);
  assert.equal(released.recipe.cutoff, 2600);
  await staged.context.close();

  const unknown = await openAt('?path=create&session=no-such-field');
  assert.equal((await state(unknown.page)).mode, 'instrument');
  await unknown.context.close();

  const { page } = await browser.open('/web/index.html?path=guide&profile=full');
  await page.waitForURL(/\/web\/library\.html\?profile=full&path=guide$/);
});

test('an unreadable saved list is kept aside at the next save, and the status line says so', async () => {
  const { page, errors } = await browser.open();
  await page.addInitScript(() => { if (!sessionStorage.getItem('seeded')) { localStorage.setItem('rararevi.library.v1', '[{"id":'); sessionStorage.setItem('seeded', '1'); } });
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await booted(page);
  await page.evaluate(async () => {
    const { saveSession } = await import('/web/src/catalogue/library.js');
    saveSession({ id: 'usr-1', kind: 'recipe', name: 'ONE', recipe: window.ULMA.captureRecipe() });
  });
  assert.equal(await page.locator('#desktop-status').textContent(), 'The saved fields could not be read; they are kept aside and a fresh list was started.');
  assert.equal(await page.evaluate(() => localStorage.getItem('rararevi.library.v1.unreadable')), '[{"id":');
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('rararevi.library.v1')).map((e) => e.id)), ['usr-1']);
  assert.deepEqual(errors.map(String), []);
});
