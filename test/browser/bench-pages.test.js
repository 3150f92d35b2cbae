// The bench on the real page: every page and section, one control moved in each with the
// engine's value and the readout checked, and a bench rebuilt by a recipe showing its values.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let b;
let page;
let errors;
before(async () => {
  b = await launchBrowser();
  ({ page, errors } = await b.open('/web/index.html?path=create'));
  await page.waitForFunction(() => window.__rarareviBooted === true);
});
after(async () => { await b.close(); });

const sec = (key) => `#controls [data-section="${key}"]`;
const btn = (key, text) => page.locator(`${sec(key)} button`, { hasText: text }).first();
const exact = (key, text) => page.locator(`${sec(key)} button`).filter({ hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) }).first();
const slider = (key, label) => page.locator(`${sec(key)} .bench-slider`).filter({ has: page.locator('.bench-slider-label', { hasText: new RegExp(`^${label}$`) }) }).first();
const engine = (fn, arg) => page.evaluate(fn, arg);
const openPage = async (id) => {
  await page.click(`.bench-page[data-page="${id}"]`);
  await page.waitForFunction((p) => document.getElementById('controls').dataset.page === p, id);
};
const visible = () => page.$$eval('#controls .bench-section', (all) => all.filter((s) => !s.hidden && s.offsetHeight > 0).map((s) => s.dataset.section));

test('the five pages show their sections', async () => {
  const expected = {
    play: ['experiences', 'seance', 'vororuz', 'breath'],
    voices: ['oscillators', 'beat'],
    chain: ['timbre', 'input'],
    field: ['suites', 'arrangement', 'arpeggiator', 'library'],
    bank: ['planetary', 'meridian', 'solfeggio'],
  };
  for (const [id, keys] of Object.entries(expected)) {
    await openPage(id);
    assert.deepEqual(await visible(), keys, id);
  }
});

test('the page tabs say their state as tabs do, and the arrows move between them without reaching the page', async () => {
  await openPage('voices');
  const tabs = () => page.$$eval('.bench-pages [role="tab"]', (all) => all.map((b) => [b.dataset.page, b.getAttribute('aria-selected'), b.hasAttribute('aria-pressed'), b.tabIndex]));
  const states = await tabs();
  assert.equal(states.length, 5);
  for (const [id, selected, pressed, tabIndex] of states) {
    assert.equal(selected, id === 'voices' ? 'true' : 'false', id);
    assert.equal(pressed, false, `${id} takes no pressed state`);
    assert.equal(tabIndex, id === 'voices' ? 0 : -1, `${id}: one tab stop for the list`);
  }
  const carrier = await engine(() => window.ULMA.audio.voices[0].freq);
  await page.focus('.bench-page[data-page="voices"]');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.getElementById('controls').dataset.page === 'chain');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.page), 'chain');
  await page.keyboard.press('Home');
  await page.waitForFunction(() => document.getElementById('controls').dataset.page === 'play');
  assert.equal(await engine(() => window.ULMA.audio.voices[0].freq), carrier, 'the carrier keys never heard the arrow');
});

test('PLAY: séance minutes, VORORUZ, breath ratio', async () => {
  await openPage('play');
  await btn('seance', '45 MIN').click();
  assert.equal(await engine(() => window.ULMA.seanceCtl.state.minutes), 45);
  assert.equal(await page.getAttribute(`${sec('seance')} button.lit`, 'aria-pressed'), 'true');
  await exact('vororuz', 'REPOS').click();
  assert.match(await page.textContent(`${sec('vororuz')} .bench-readout`), /^REPOS · #[0-9a-f]{8} · /);
  assert.equal(await engine(() => window.ULMA.suite.suite !== null && window.ULMA.audio.voices[0].wave), 'prophet');
  await btn('breath', '4:7:8').click();
  assert.deepEqual(await engine(() => [window.ULMA.breath.inhale, window.ULMA.breath.hold, window.ULMA.breath.exhale]), [4, 7, 8]);
  await page.waitForFunction((s) => document.querySelector(`${s} .bench-meter-fill`).style.transform.startsWith('scaleX('), sec('breath'));
});

test('VOICES: the carrier "+" and a beat band', async () => {
  await openPage('voices');
  const before = await engine(() => window.ULMA.audio.voices[0].freq);
  await page.locator(`${sec('oscillators')} .bench-osc`).first().locator('button', { hasText: '+' }).click();
  const f = Math.round((before + 0.5) * 100) / 100;
  assert.equal(await engine(() => window.ULMA.audio.voices[0].freq), f);
  assert.equal(await page.locator(`${sec('oscillators')} .bench-osc .bench-value`).first().textContent(), f.toFixed(2));
  assert.equal(await page.textContent('#ro-carrier'), `${f.toFixed(2)} Hz`);
  await btn('beat', 'θ 6.00').click();
  assert.equal(await engine(() => window.ULMA.audio.beat), 6);
  assert.equal(await page.textContent(`${sec('beat')} button.lit`), 'θ 6.00');
});

test('CHAIN: CUTOFF through the store, the BED level', async () => {
  await openPage('chain');
  await slider('timbre', 'CUTOFF').locator('input').fill('50');
  assert.equal(await engine(() => window.ULMA.audio.cutoff), 1265);
  assert.equal(await engine(() => window.ULMA.store.state.chain.filterHz), 1265);
  assert.equal(await slider('timbre', 'CUTOFF').locator('.bench-slider-value').textContent(), '1.3k');
  await slider('input', 'BED').locator('input').fill('30');
  assert.equal(await engine(() => window.ULMA.audio.bedLevel), 0.3);
  assert.equal(await slider('input', 'BED').locator('.bench-slider-value').textContent(), '0.30');
});

test('FIELD: BPM, complexity, arpeggio rate, a field-library layer', async () => {
  await openPage('field');
  const bpm = await engine(() => window.ULMA.suite.bpm);
  await page.locator(`${sec('suites')} .bench-row`).first().locator('button', { hasText: '+' }).click();
  assert.equal(await engine(() => window.ULMA.suite.bpm), bpm + 2);
  assert.equal(await page.locator(`${sec('suites')} .bench-row .bench-value`).first().textContent(), String(bpm + 2));
  await exact('arrangement', 'C4').click();
  assert.equal(await engine(() => window.ULMA.arranger.complexity), 4);
  await exact('arpeggiator', '1/16').click();
  assert.equal(await engine(() => window.ULMA.arranger.arp.subdiv), 4);
  await page.waitForSelector(`${sec('library')} .bench-btn`);
  // The VORORUZ field of an earlier step may still be loading its layer: start from none.
  await engine(() => window.ULMA.audio.ambienceClear());
  const layer = page.locator(`${sec('library')} .bench-btn:not(.lit)`).first();
  const label = await layer.textContent();
  const layers = await engine(() => window.ULMA.audio.ambienceList().length);
  await layer.click();
  await page.waitForFunction(([s, l]) => [...document.querySelectorAll(`${s} .bench-btn.lit`)].some((x) => x.textContent === l), [sec('library'), label]);
  assert.equal(await engine(() => window.ULMA.audio.ambienceList().length), layers + 1);
  assert.equal(await page.locator(`${sec('library')} .bench-slider-label`).last().textContent(), label);
});

test('BANK: a reference tunes the bank and the carrier readout', async () => {
  await openPage('bank');
  await btn('planetary', 'MARS').click();
  assert.deepEqual(await engine(() => window.ULMA.audio.voices.map((v) => v.freq)), [144.72, 217.08, 289.44]);
  assert.equal(await page.textContent('#ro-carrier'), '144.72 Hz');
  await btn('solfeggio', 'MI · 528').click();
  assert.equal(await page.locator('#controls .bench-ref.lit').count(), 1);
});

test('a recipe applied rebuilds the bench with its values', async () => {
  await engine(() => {
    const r = window.ULMA.captureRecipe();
    r.voices[0].freq = 200;
    r.cutoff = 1000;
    r.beat = 7.83;
    r.echoTime = 0.5;
    r.complexity = 2;
    window.ULMA.applyRecipe(r);
  });
  await openPage('voices');
  await page.waitForFunction(() => document.querySelector('#controls .bench-osc .bench-value').textContent === '200.00');
  assert.equal(await page.textContent(`${sec('beat')} button.lit`), 'SCHU 7.83');
  await openPage('chain');
  assert.equal(await slider('timbre', 'CUTOFF').locator('.bench-slider-value').textContent(), '1.0k');
  assert.deepEqual(await page.$$eval(`${sec('timbre')} button.lit`, (l) => l.map((x) => x.textContent).filter((t) => t.endsWith(' MS'))), ['500 MS']);
  await openPage('field');
  assert.equal(await page.textContent(`${sec('arrangement')} button.lit`), 'C2');
  assert.deepEqual(errors.map(String), []);
});

test('EXPERIENCES: hovering reads it, a click enters the field', async () => {
  await openPage('play');
  const theta = page.locator(`${sec('experiences')} .bench-xp`, { hasText: 'THETA' });
  await theta.hover();
  assert.equal(await page.textContent(`${sec('experiences')} .bench-preview-line`), 'THETA · θ 6 Hz · 136.1 Hz');
  await theta.click();
  await page.waitForFunction(() => window.ULMA.audio.beat === 6 && window.ULMA.suite.suite && window.ULMA.suite.suite.id === 'noct-1');
});
