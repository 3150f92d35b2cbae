// The catalogue page on its own, in Chromium: sections, search, filters, views, cards and veil.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const text = (page, sel) => page.locator(sel).textContent();
const ids = (page) => page.locator('#lib-grid .lib-card[data-entry-id]').evaluateAll((cards) => cards.map((c) => c.dataset.entryId));

async function openLibrary(query, seed = null) {
  const opened = await browser.open();
  const { page } = opened;
  if (seed) await page.addInitScript((items) => { for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v); }, seed);
  // Keep the instrument out of it: only the address the page opens matters here.
  await page.route('**/web/index.html*', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>instrument</title>' }));
  await page.goto(`${browser.origin}/web/library.html${query}`);
  await page.waitForFunction(() => window.__ulmaLibraryReady === true);
  return opened;
}

test('a first visit: featured shelf of seven, the other shelves disabled with their tooltips', async () => {
  const { page, errors } = await openLibrary('?path=play');
  assert.equal(await page.title(), 'ULMA · FIELD CATALOGUE');
  assert.equal(await text(page, '#ro-rev'), 'REV 3.2');
  assert.equal(await text(page, '#ro-count'), '53');
  assert.equal(await text(page, '#lib-results-count'), '7 FEATURED FIELDS');
  assert.deepEqual(await ids(page), ['cf-aube', 'cf-orage', 'ri-copper-dome', 'ri-stone-chapel', 'ri-glass-glacier', 'ri-rain-atrium', 'dr-cristal']);
  assert.equal(await text(page, '.lib-card[data-entry-id="cf-aube"] .lib-card-spec summary'), 'TECHNICAL SPECIFICATION');
  assert.equal(await page.getAttribute('[data-library-section="recent"]', 'title'), 'Recently chosen fields will appear here.');
  assert.equal(await page.getAttribute('[data-library-section="mine"]', 'title'), 'Save or mark a field to create My Library on this device.');
  assert.equal(await page.locator('#library-tools').isHidden(), true);
  assert.equal(await page.locator('#continue-field').isHidden(), true);
  assert.deepEqual(errors.map(String), []);
});

test('the web demo offers six fields, five of them featured, and no My Library', async () => {
  const saved = JSON.stringify([{ id: 'usr-1', kind: 'recipe', name: 'MINE', recipe: { v: 2, voices: [] } }]);
  const { page } = await openLibrary('?path=play&profile=web-demo', { 'rararevi.library.v1': saved });
  assert.equal(await text(page, '#ro-count'), '6');
  assert.equal(await text(page, '#lib-results-count'), '5 FEATURED FIELDS');
  assert.equal(await page.locator('[data-library-section="mine"]').isDisabled(), true);
  await page.click('[data-library-section="all"]');
  assert.equal(await text(page, '#lib-results-count'), '6 FIELDS SHOWN');
});

test('search, facets, one match, no match and full categories', async () => {
  const { page } = await openLibrary('?path=create');
  await page.click('[data-library-section="all"]');
  assert.equal(await text(page, '#lib-results-count'), '53 FIELDS SHOWN');
  assert.deepEqual((await ids(page)).slice(0, 3), ['cf-aube', 'cf-orage', 'ri-copper-dome'], 'tagged first');
  await page.locator('#library-search').focus();
  await page.keyboard.type('.*');
  assert.equal(await text(page, '#lib-grid .lib-empty p'), 'NO FIELD MATCHES THIS SEARCH OR FILTER');
  await page.click('#lib-grid .lib-empty button');
  assert.equal(await page.inputValue('#library-search'), '');
  assert.equal(await text(page, '#lib-results-count'), '53 FIELDS SHOWN');

  await page.locator('#library-search').fill('Mars · imagined');
  assert.equal(await text(page, '#lib-results-count'), '1 FIELD SHOWN');
  await page.locator('#library-search').fill('');
  await page.locator('.library-filters-box summary').click();
  await page.selectOption('select[data-facet="CONTEXT"]', 'REST');
  assert.equal(await text(page, '#lib-results-count'), '7 FIELDS SHOWN');
  await page.click('#toggle-architecture');
  assert.equal(await text(page, '#toggle-architecture'), 'SIMPLE BROWSE');
  const shelves = await page.locator('.lib-shelf').evaluateAll((s) => s.map((d) => [d.querySelector('.lib-shelf-label').textContent, d.querySelector('.lib-shelf-title').textContent, d.querySelector('.lib-shelf-count').textContent, d.open]));
  assert.deepEqual(shelves, [
    ['CATEGORY 01', 'NATURAL FIELDS', '1', false], ['CATEGORY 02', 'ROOM INTENTIONS', '2', false],
    ['CATEGORY 03', 'SIGNALS', '1', true], ['CATEGORY 07', 'DRIFTS', '1', false], ['CATEGORY 08', 'NAPPES', '2', false],
  ]);
  await page.click('#clear-filters');
  assert.equal(await page.inputValue('select[data-facet="CONTEXT"]'), 'ALL');
  await page.click('#view-list');
  assert.equal(await page.getAttribute('body', 'data-view'), 'list');
  assert.equal(await page.getAttribute('#view-list', 'aria-pressed'), 'true');
});

test('a saved field named with markup shows it literally; REMOVE of the last falls back to featured', async () => {
  const name = '<b>bold</b> & <i>x</i>';
  const saved = JSON.stringify([null, 'junk', { id: 'usr-9', kind: 'recipe', name, recipe: { v: 2, voices: [] } }]);
  const { page, errors } = await openLibrary('?path=create', { 'rararevi.library.v1': saved });
  await page.click('[data-library-section="mine"]');
  assert.equal(await text(page, '#lib-results-count'), '1 LOCAL ITEM');
  assert.equal(await text(page, '.lib-card[data-entry-id="usr-9"] .lib-card-name'), name);
  assert.equal(await page.locator('.lib-card b, .lib-card i').count(), 0);
  await page.click('.lib-card[data-entry-id="usr-9"] .lib-remove');
  assert.equal(await text(page, '#lib-results-count'), '7 FEATURED FIELDS');
  assert.equal(await page.getAttribute('[data-library-section="featured"]', 'aria-pressed'), 'true');
  assert.deepEqual(errors.map(String), []);
});

test('a REMOVE that cannot write says so on the card and keeps the field; a saved entry wearing a built-in id is not shown', async () => {
  const saved = JSON.stringify([
    { id: 'usr-9', kind: 'recipe', name: 'KEPT', recipe: { v: 2, voices: [] } },
    { id: 'cf-aube', kind: 'recipe', name: 'POSING', recipe: { v: 2, voices: [] } },
  ]);
  const { page, errors } = await openLibrary('?path=create', { 'rararevi.library.v1': saved });
  await page.click('[data-library-section="mine"]');
  assert.equal(await text(page, '#lib-results-count'), '1 LOCAL ITEM');
  assert.deepEqual(await ids(page), ['usr-9']);
  // The storage refuses every write from now on.
  await page.evaluate(() => {
    Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  });
  await page.click('.lib-card[data-entry-id="usr-9"] .lib-remove');
  await page.locator('.lib-card[data-entry-id="usr-9"] .lib-remove-failed').waitFor();
  assert.match(await text(page, '.lib-remove-failed'), /^NOT REMOVED — the saved list could not be written \(The quota has been exceeded\.\)\. The field is still saved\.$/);
  assert.match(await page.evaluate(() => localStorage.getItem('rararevi.library.v1')), /usr-9/);
  assert.deepEqual(errors.map(String), [], 'no uncaught page error');
});

test('EVIDENCE LEDGER opens the ledger of every built-in field\'s tier and sources, as its sheets give them', async () => {
  const { page, context, errors } = await openLibrary('?path=guide');
  const [ledger] = await Promise.all([context.waitForEvent('page'), page.click('.lib-ledger')]);
  const ledgerErrors = [];
  ledger.on('pageerror', (e) => ledgerErrors.push(e));
  const response = await ledger.waitForEvent('load').then(() => ledger.evaluate(() => fetch(location.href).then((r) => r.status)));
  assert.equal(response, 200);
  await ledger.waitForFunction(() => window.__ulmaLedgerReady === true);
  assert.equal(await ledger.title(), 'ULMA · EVIDENCE LEDGER');
  assert.equal(await text(ledger, '#ledger-count'), '53');
  assert.equal(await ledger.locator('.ledger-row').count(), 53);
  const genus = ledger.locator('.ledger-row').filter({ has: ledger.locator('.ledger-code', { hasText: /^RES-01$/ }) });
  assert.equal(await genus.locator('.ledger-name').textContent(), 'GENUS');
  assert.equal(await genus.locator('.ledger-tier').textContent(), 'neurostimulation research · NOT a wellness or relaxation claim');
  const { SOURCES } = await ledger.evaluate(() => import('/web/src/catalogue/library-builtins.js').then((m) => ({ SOURCES: m.SOURCES })));
  assert.deepEqual(await genus.locator('.ledger-sources li').allTextContents(), SOURCES['cf-signal40']);
  assert.equal(await ledger.locator('.ledger-category-title').first().textContent(), 'NATURAL FIELDS');
  assert.match(await ledger.getAttribute('#ledger-back', 'href'), /library\.html\?path=guide$/);
  assert.deepEqual([...errors, ...ledgerErrors].map(String), []);
});

test('choosing records the recent first, veils the page and opens the staged field', async () => {
  const recents = JSON.stringify([{ id: 'np-halo', at: 1 }]);
  const { page } = await openLibrary('?path=play&observe=performance', { 'rararevi.catalogue.recents.v1': recents });
  assert.equal(await page.locator('#continue-field').isVisible(), true);
  assert.equal(await text(page, '#continue-field-name'), 'HALO');
  assert.equal(await text(page, '#continue-field-meta'), 'C · one luminous object');
  // Enter on the focused card chooses it.
  await page.locator('.lib-card[data-entry-id="cf-orage"]').focus();
  await page.keyboard.press('Enter');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('rararevi.catalogue.recents.v1'))).map((e) => e.id), ['cf-orage', 'np-halo']);
  assert.equal(await text(page, '.lib-veil-line'), 'FIELD STAGED · START WHEN READY');
  await page.waitForURL(/\/web\/index\.html\?session=cf-orage&observe=performance&path=play$/);
});

test('the guide pathway never shows the continue card', async () => {
  const recents = JSON.stringify(['np-halo']);
  const { page } = await openLibrary('?path=guide', { 'rararevi.catalogue.recents.v1': recents });
  assert.equal(await page.locator('#continue-field').isHidden(), true);
  assert.equal(await text(page, '#lib-title'), 'CHOOSE A FIELD FOR THE ROOM');
  await page.click('[data-library-section="recent"]');
  assert.equal(await text(page, '#library-section-note'), 'Previous choices are available without resuming a session automatically.');
  assert.equal(await text(page, '#lib-results-count'), '1 RECENT FIELD');
  assert.match(await text(page, '.lib-choose'), /^CHOOSE FOR SESSION →$/);
});
