// What the operator recalls over a running séance is what sounds: a moment from My Library and a
// plate's LOAD end the séance's conducting; a composition staged from the catalogue is what the
// séance desk shows and begins.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

const browser = await launchBrowser();
after(() => browser.close());

const SEANCE = '#controls [data-section="seance"]';
const benchButton = (page, label) => page.locator(`${SEANCE} button`).filter({ hasText: new RegExp(`^${label}$`) }).first();
const waitText = (page, sel, re) => page.waitForFunction(([s, src]) => new RegExp(src).test(document.querySelector(s)?.textContent ?? ''), [sel, re.source]);

async function instrument(query = '') {
  const { page, errors } = await browser.open(null);
  await page.goto(`${browser.origin}/web/index.html?path=create${query}`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('.bench-page[data-page="play"]');
  await page.waitForSelector(`${SEANCE} .bench-reading`);
  return { page, errors };
}

// A recipe unlike anything DESCENTE conducts, sealed as a moment or encoded as a plate token.
const RECALLED = { cutoff: 4200, beat: 12, bpm: 150, suite: 'noct-2', chamber: 0.6 };
const token = (page, kind) => page.evaluate(async ([values, k]) => {
  const recipe = { ...window.ULMA.captureRecipe(), ...values, suite: { id: values.suite, clock: 'breath', chord: 0 }, name: 'RECALLED' };
  if (k === 'plate') return (await import('/web/src/seal/token.js')).encodeToken(recipe);
  return (await import('/web/src/seal/moment.js')).sealMoment(recipe, { sealed: Date.now(), space: { width: 0.5 } });
}, [RECALLED, kind]);

const sounding = (page) => page.evaluate(() => {
  const { audio, suite, seance } = window.ULMA;
  return { cutoff: audio.cutoff, beat: audio.beat, bpm: suite.bpm, suite: suite.suite && suite.suite.id, chamber: audio.chamber, conducting: seance.active };
});

// Five seconds of the page's own clock, with its frame loop running all along.
const fiveSecondsOn = async (page) => {
  const from = await page.evaluate(() => performance.now());
  await page.waitForFunction((t) => performance.now() - t >= 5000, from);
};

async function beginDescente(page) {
  await benchButton(page, 'BEGIN').click();
  await waitText(page, `${SEANCE} .bench-readout`, /^DESCENTE · /);
  // The séance conducts for a moment first, so its arcs are set.
  await page.waitForFunction(() => window.ULMA.seance.elapsed > 1.2);
}

const openCapture = async (page) => { if (await page.isHidden('#bank')) await page.click('#spine-capture'); };

const recallers = [
  ['a moment recalled from My Library', async (page) => {
    const t = await token(page, 'moment');
    await page.evaluate((tk) => localStorage.setItem('rararevi.bank.v1', JSON.stringify([{ id: 'mk-1', name: 'RECALLED', at: Date.now(), token: tk }])), t);
    await openCapture(page);
    await page.click('#bank');
    await page.locator('.bank-row button').filter({ hasText: /^RECALL$/ }).click();
    await page.waitForSelector('#bank-drawer', { state: 'hidden' });
  }],
  ['a plate reproduced by LOAD', async (page) => {
    const t = await token(page, 'plate');
    await openCapture(page);
    await page.click('#plate-load');
    await page.fill('#plate-input', t);
    await page.locator('#plate-drawer button').filter({ hasText: /^REPRODUCE$/ }).click();
    await page.waitForSelector('#plate-drawer', { state: 'hidden' });
  }],
];

for (const [what, recall] of recallers) {
  test(`${what} during a séance is what sounds 5 s later, and the desk offers BEGIN again`, async () => {
    const { page, errors } = await instrument();
    await beginDescente(page);
    await recall(page);
    await fiveSecondsOn(page);
    assert.deepEqual(await sounding(page), { ...RECALLED, conducting: false });
    await page.waitForFunction((s) => [...document.querySelectorAll(`${s} button`)].some((b) => b.textContent === 'BEGIN'), SEANCE);
    assert.equal(await page.textContent('#engage-label'), 'PLAYING', 'the recalled field goes on sounding');
    assert.deepEqual(errors.map(String), []);
  });
}

test('a composition staged from the catalogue is what the desk shows, and its BEGIN begins it as ENGAGE would', async () => {
  const { page, errors } = await instrument('&session=se-sommeil');
  const lit = () => page.evaluate((s) => [...document.querySelectorAll(`${s} button.lit`)].map((b) => b.textContent), SEANCE);
  assert.deepEqual(await lit(), ['SOMMEIL', '20 MIN']);
  await benchButton(page, 'BEGIN').click();
  await waitText(page, `${SEANCE} .bench-readout`, /^SOMMEIL · 00:0\d \/ 20:00 · MVT 1\/5 · /);
  await page.waitForFunction(() => document.getElementById('session-badge-state').dataset.phase === 'live');
  assert.equal(await page.textContent('#engage-label'), 'PLAYING');
  assert.deepEqual(await lit(), ['SOMMEIL', '20 MIN', 'END SÉANCE']);
  assert.deepEqual(errors.map(String), []);
});

test('a protocol chosen after the staging is the operator\'s own séance', async () => {
  const { page } = await instrument('&session=se-sommeil');
  await benchButton(page, 'AUBE').click();
  await benchButton(page, 'BEGIN').click();
  await waitText(page, `${SEANCE} .bench-readout`, /^AUBE · 00:0\d \/ 20:00 · /);
});
