// The recovery offer and the recent list on the real instrument page over the fake desktop host,
// across two runs of one profile (its local storage and its files carried from the first run to
// the second, as a quit and a start carry them).
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { installFakeHost } from '../support/fake-host.js';

const ROOT = '/home/operator/Documents/ULMA';
const SESSIONS = `${ROOT}/Sessions`;
const RECOVERY = `${ROOT}/Recovery/current.ulma`;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function run({ files, storageState }) {
  const { page, context, errors } = await browser.open(null, storageState ? { storageState } : {});
  await installFakeHost(context, { files });
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true && window.ULMA);
  return { page, context, errors };
}

const carrier = (page) => page.evaluate(() => window.ULMA.captureRecipe().voices[0].freq);
const hostFiles = (page) => page.evaluate(() => window.__ULMA_FAKE_HOST__.files());
// The start-up decision is made once the copy has been compared with the document saved.
const decided = (page, saved) => page.waitForFunction((p) => window.__ULMA_FAKE_HOST__.calls.some(([c, a]) => c === 'read_text_document' && a.path === p), saved)
  .then(() => page.evaluate(() => new Promise((r) => { requestAnimationFrame(() => requestAnimationFrame(r)); })));

test('a document reopened from the recent list and left unchanged is not offered again at the next start; START FRESH starts fresh', async () => {
  // First run: three documents; two share a title with the first.
  const first = await run({ files: {} });
  const fresh = await carrier(first.page);
  const docOf = (title, hz) => first.page.evaluate(async ([t, f]) => {
    const { serializeUlmaDocument } = await import('/web/src/documents/documents.js');
    const recipe = window.ULMA.captureRecipe();
    recipe.voices[0].freq = f;
    return serializeUlmaDocument(recipe, { title: t });
  }, [title, hz]);
  const files = {
    [`${SESSIONS}/first evening.ulma`]: await docOf('first evening', 138.1),
    [`${SESSIONS}/first evening-2.ulma`]: await docOf('first evening', 120),
    [`${SESSIONS}/dusk.ulma`]: await docOf('first evening', 110),
  };
  await first.context.close();
  const recents = Object.keys(files).map((path, i) => ({ title: 'first evening', reference: path, name: path.slice(SESSIONS.length + 1), lastOpened: 1000 - i }));

  const one = await run({ files });
  await one.page.evaluate((r) => localStorage.setItem('rararevi.desktop.recents.v1', JSON.stringify(r)), recents);
  await one.page.click('#spine-capture');
  await one.page.click('#save-session');
  // Where titles repeat, each entry says which file it is.
  assert.deepEqual(await one.page.locator('#recent-sessions .recent-session-open').allTextContents(),
    ['first evening · first evening.ulma', 'first evening · first evening-2.ulma', 'first evening · dusk.ulma']);
  await one.page.locator('#recent-sessions .recent-session-open').first().click();
  await one.page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'OPENED · first evening');
  assert.equal(await carrier(one.page), 138.1);
  // Left unchanged: the autosave and the recovery copy are written all the same.
  await one.page.waitForFunction((p) => window.__ULMA_FAKE_HOST__.files()[p] && localStorage.getItem('rararevi.session'), RECOVERY);
  const carried = { files: await hostFiles(one.page), storageState: await one.context.storageState() };
  assert.equal(JSON.parse(carried.files[RECOVERY]).state.voices[0].freq, 138.1);
  await one.context.close();

  // Second run: the copy is the field restored on screen and the document saved: no offer.
  const two = await run(carried);
  await decided(two.page, `${SESSIONS}/first evening.ulma`);
  assert.equal(await carrier(two.page), 138.1, 'the autosave brought the field back');
  assert.equal(await two.page.locator('#recovery-offer').isVisible(), false);
  await two.context.close();

  // A copy that differs from both is offered; START FRESH returns the field to the instrument as built.
  const copy = JSON.parse(carried.files[RECOVERY]);
  copy.state.voices[0].freq = 150;
  const three = await run({ ...carried, files: { ...carried.files, [RECOVERY]: JSON.stringify(copy) } });
  await three.page.locator('#recovery-offer').waitFor({ state: 'visible' });
  assert.equal(await carrier(three.page), 138.1);
  await three.page.click('#recovery-dismiss');
  await three.page.waitForFunction(() => document.getElementById('desktop-status').textContent === 'STARTING FRESH');
  await three.page.waitForFunction((hz) => window.ULMA.captureRecipe().voices[0].freq === hz, fresh);
  assert.equal(await three.page.locator('#recovery-offer').isVisible(), false);
  assert.deepEqual([...first.errors, ...one.errors, ...two.errors, ...three.errors], []);
  await three.context.close();
});
