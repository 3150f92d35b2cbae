// Addresses that bring something onto the instrument page: a moment link in a fresh profile,
// OPEN INSTRUMENT from the catalogue, and an address with two entrances.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const booted = (page) => page.waitForFunction(() => window.__rarareviBooted === true);

// A moment token sealed on this engine: the default instrument with a cutoff and a name of its own.
async function momentToken() {
  const { page, context } = await browser.open('/web/index.html?path=create');
  await booted(page);
  const token = await page.evaluate(async () => {
    const { sealMoment } = await import('/web/src/seal/moment.js');
    return sealMoment({ ...window.ULMA.captureRecipe(), cutoff: 1777, name: 'KEPT ROOM' });
  });
  await context.close();
  return token;
}

test('a moment link in a fresh profile keeps its moment through every pathway choice', async () => {
  const token = await momentToken();
  for (const choice of ['play', 'guide', 'create']) {
    const { page, context, errors } = await browser.open(null);
    await page.goto(`${browser.origin}/web/index.html?m=${token}`);
    await booted(page);
    await page.locator('#pathway-threshold').waitFor({ state: 'visible' });
    assert.equal(await page.textContent('#chamber-name'), 'KEPT ROOM', 'the moment is open under the choice');
    await page.click(`.pathway-choice[data-path="${choice}"]`);
    await page.locator('#pathway-threshold').waitFor({ state: 'hidden' });
    // A move to the catalogue would land there; wait for a settled page either way.
    await page.waitForLoadState('load');
    assert.match(page.url(), /\/web\/index\.html\?m=/, `${choice} stays on the moment`);
    assert.equal(await page.evaluate(() => window.ULMA.audio.cutoff), 1777, choice);
    assert.equal(await page.evaluate(() => document.body.classList.contains('chamber')), true, `${choice}: OBSERVE still holds the moment`);
    assert.equal(await page.evaluate(() => localStorage.getItem('ulma.pathway.v1')), choice, 'the choice is kept');
    assert.deepEqual(errors.map(String), []);
    await context.close();
  }
});

test('OPEN INSTRUMENT on the catalogue leads to the instrument from every pathway', async () => {
  for (const pathway of ['play', 'guide', 'create']) {
    const { page, context, errors } = await browser.open(`/web/library.html?path=${pathway}`);
    await page.waitForFunction(() => window.__ulmaLibraryReady === true);
    await page.click('#instrument-link');
    await page.waitForURL(/\/web\/index\.html/);
    await booted(page);
    // The entrances have run (the catalogue redirect would have replaced the page by now).
    await page.waitForFunction(() => window.ULMA && window.ULMA.catalogue && window.ULMA.catalogue.modes);
    await page.waitForLoadState('load');
    assert.match(page.url(), /\/web\/index\.html\?/, `${pathway}: ${page.url()}`);
    assert.equal(new URL(page.url()).searchParams.get('path'), pathway);
    assert.equal(await page.isVisible('#controls'), true, `${pathway}: the bench is there`);
    assert.deepEqual(errors.map(String), []);
    await context.close();
  }
});

test('generate and session in one address: the generated field wins and the session is not staged', async () => {
  const { page, errors } = await browser.open('/web/index.html?generate=repos&session=cf-aube&path=create');
  await booted(page);
  await page.waitForFunction(() => window.ULMA.catalogue.modes.mode === 'session');
  const held = await page.evaluate(() => ({
    name: window.ULMA.catalogue.modes.activeCatalogueSession?.name,
    pending: window.ULMA.catalogue.modes.pendingSession,
    chamber: document.getElementById('chamber-name').textContent,
    ribbon: document.getElementById('session-badge-name').textContent,
  }));
  assert.equal(held.name, 'REPOS');
  assert.equal(held.pending, null, 'no staged AURORA waits for ENGAGE');
  assert.equal(held.ribbon, 'REPOS');
  assert.match(held.chamber, /^REPOS · [0-9a-f]{4}$/);
  assert.deepEqual(errors.map(String), []);
});
