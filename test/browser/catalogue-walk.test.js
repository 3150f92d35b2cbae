// The catalogue as an operator walks it: the threshold, the catalogue page, a chosen field
// staged on the instrument, ENGAGE, OBSERVE and back; then every built-in launched in turn.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const text = (page, sel) => page.locator(sel).textContent();
const booted = (page) => page.waitForFunction(() => window.__rarareviBooted === true);
const rmsAbove = (page, level) => page.waitForFunction((min) => {
  const w = window.ULMA.audio.getWaveform();
  if (!w) return false;
  let s = 0;
  for (let i = 0; i < w.length; i++) s += w[i] * w[i];
  return Math.sqrt(s / w.length) > min;
}, level, { timeout: 20000 });

test('threshold → PLAY A FIELD → catalogue → "glass" → a field staged, ENGAGE sounds, OBSERVE and back', async () => {
  const { page, errors } = await browser.open('/web/index.html');
  await booted(page);
  await page.locator('#pathway-threshold').waitFor({ state: 'visible' });
  await page.click('.pathway-choice[data-path="play"]');
  await page.waitForURL(/\/web\/library\.html\?path=play$/);
  await page.waitForFunction(() => window.__ulmaLibraryReady === true);
  assert.equal(await text(page, '#lib-kicker'), 'PLAY A FIELD');
  assert.equal(await text(page, '#lib-results-count'), '7 FEATURED FIELDS');
  assert.equal(await page.locator('[data-library-section="recent"]').isDisabled(), true);

  await page.click('[data-library-section="all"]');
  await page.locator('#library-search').focus();
  await page.keyboard.type('glass');
  await page.waitForFunction(() => document.getElementById('lib-results-count').textContent !== '53 FIELDS SHOWN');
  const shown = await page.locator('#lib-grid .lib-card').evaluateAll((cards) => cards.map((c) => c.dataset.entryId));
  assert.ok(shown.includes('ri-glass-glacier') && shown.includes('cf-aube'), shown.join(' '));
  assert.ok(!shown.includes('cf-orage'));

  await page.locator('.lib-card[data-entry-id="ri-glass-glacier"] .lib-choose').click();
  await page.locator('#lib-veil').waitFor();
  assert.equal(await text(page, '.lib-veil-name'), 'GLASS GLACIER');
  await page.waitForURL(/\/web\/index\.html\?session=ri-glass-glacier&path=play$/);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('rararevi.catalogue.recents.v1'))).map((e) => e.id), ['ri-glass-glacier']);

  await booted(page);
  await page.locator('#field-ready').waitFor();
  assert.equal(await text(page, '#session-badge-name'), 'GLASS GLACIER');
  assert.equal(await text(page, '#session-badge-meta'), ' · RI-03 · ice · wind · shimmer');
  assert.equal(await text(page, '#session-badge-state'), 'STAGED · ENGAGE TO HEAR');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');
  assert.equal(await text(page, '#field-ready-name'), 'GLASS GLACIER');
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), false, 'staged, silent');

  await page.click('#field-ready-start');
  await page.waitForFunction(() => document.getElementById('engage-label').textContent === 'PLAYING');
  assert.equal(await page.locator('#field-ready').count(), 0);
  assert.equal(await text(page, '#session-badge-state'), 'LIVE · BASE FIELD · ALL LENSES OPEN');
  await rmsAbove(page, 0.001);
  const r = await page.evaluate(() => window.ULMA.captureRecipe());
  assert.deepEqual(r.ambience.map((l) => l.id), ['singing-ice', 'wind-trees']);
  if (await page.evaluate(() => Boolean(window.ULMA.lenses[7]))) assert.equal(r.lens, 7);
  assert.ok(r.voices.every((v) => !v.on), 'a room intention holds no tone');

  // Out of OBSERVE through its bar, back in through the stance switch, out again by Escape.
  await page.click('#chamber-bench');
  assert.equal(await page.evaluate(() => document.body.classList.contains('chamber')), false);
  await page.click('#enter-chamber');
  assert.equal(await page.evaluate(() => document.body.classList.contains('chamber')), true);
  assert.equal(await text(page, '#chamber-name'), 'GLASS GLACIER');
  assert.equal(await page.getAttribute('#enter-chamber', 'aria-pressed'), 'true');
  await page.locator('#chamber-bar').waitFor();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.body.classList.contains('chamber'));
  assert.equal(await page.getAttribute('#stance-instrument', 'aria-pressed'), 'true');
  assert.equal(await page.evaluate(() => window.ULMA.catalogue.modes.mode), 'session', 'the field is still named');
  // A second step releases the field and restores the free instrument at standby.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.ULMA.catalogue.modes.mode === 'instrument');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');
  assert.equal(await page.locator('#session-badge').isHidden(), true);
  const free = await page.evaluate(() => window.ULMA.captureRecipe());
  assert.equal(free.voices[0].on, true);
  assert.equal(free.voices[0].freq, 136.1);
  assert.equal(page.url().includes('session='), true, 'the safe back never navigates');
  assert.deepEqual(errors.map(String), []);
});

test('every built-in, staged and started in turn on one page, sounds and lands on its recipe', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await booted(page);
  const results = await page.evaluate(async () => {
    const { BUILTIN_SESSIONS } = await import('/web/src/catalogue/library.js');
    const { experienceById } = await import('/web/src/catalogue/experiences.js');
    const ULMA = window.ULMA;
    const modes = ULMA.catalogue.modes;
    const status = document.getElementById('desktop-status');
    // Waits for the field to sound (its layers decode asynchronously), up to a deadline.
    const rmsNow = () => {
      const w = ULMA.audio.getWaveform();
      if (!w) return 0;
      let sum = 0;
      for (let i = 0; i < w.length; i++) sum += w[i] * w[i];
      return Math.sqrt(sum / w.length);
    };
    const level = (ms) => new Promise((resolve) => {
      const end = performance.now() + ms;
      const poll = () => {
        const v = rmsNow();
        if (v > 0.001 || performance.now() > end) resolve(v);
        else setTimeout(poll, 20);
      };
      poll();
    });
    const out = [];
    for (const entry of BUILTIN_SESSIONS) {
      if (entry.kind === 'seance' && modes.mode === 'session') modes.exitSession();
      status.textContent = '';
      let thrown = null;
      let ok = null;
      try {
        // As a chosen field arrives: staged, then started by ENGAGE (a sounding field stands by first).
        if (ULMA.audio.engaged) ULMA.toggleEngage();
        modes.armSession(entry);
        ULMA.toggleEngage();
        ok = modes.activeCatalogueSession?.id === entry.id && modes.pendingSession === null;
      } catch (e) { thrown = String(e); }
      const r = ULMA.captureRecipe();
      const row = { id: entry.id, kind: entry.kind, ok, thrown, engaged: ULMA.audio.engaged, named: modes.activeCatalogueSession?.id ?? null, lens: r.lens, suite: r.suite?.id ?? null, beat: r.beat, carrier: r.voices[0].freq, voicesOn: r.voices.map((v) => v.on), layers: r.ambience.map((l) => l.id), status: status.textContent };
      if (entry.kind === 'compose') {
        const c = entry.config;
        row.want = { lens: ULMA.lenses[c.lens] ? c.lens : null, suite: c.suiteId ?? null, beat: c.beat ?? 0, carrier: Math.round((c.carrier || 136.1) * 100) / 100, layers: (c.ambience ?? []).map((l) => l.id), drone: c.drone !== false };
      } else if (entry.kind === 'experience') {
        const x = experienceById(entry.ref);
        row.want = { lens: ULMA.lenses[x.lens] ? x.lens : null, suite: x.suiteId, beat: x.beat, carrier: Math.round(x.carrier * 100) / 100 };
      } else {
        row.seanceActive = Boolean(ULMA.seance && (ULMA.seance.active || ULMA.seance.running));
      }
      if (entry.kind !== 'seance') row.rms = await level(12000);
      out.push(row);
    }
    return out;
  });
  assert.equal(results.length, 53);
  for (const row of results) {
    assert.equal(row.thrown, null, row.id);
    if (row.kind === 'seance') {
      assert.equal(row.ok, true, `${row.id}: ${row.status}`);
      assert.ok(row.seanceActive, `${row.id} composes and its séance runs`);
      assert.equal(row.named, row.id, row.id);
      continue;
    }
    assert.equal(row.ok, true, `${row.id}: ${row.status}`);
    assert.equal(row.engaged, true, row.id);
    assert.ok(row.rms > 0.001, `${row.id} sounds (RMS ${row.rms})`);
    assert.equal(row.named, row.id, row.id);
    // A lens that this build does not have yet cannot lead.
    if (row.want.lens !== null) assert.equal(row.lens, row.want.lens, `${row.id} lens`);
    assert.equal(row.suite, row.want.suite, `${row.id} suite`);
    assert.equal(row.beat, row.want.beat, `${row.id} beat`);
    assert.equal(row.carrier, row.want.carrier, `${row.id} carrier`);
    if (row.kind === 'compose') {
      assert.deepEqual(row.layers, row.want.layers, `${row.id} layers`);
      assert.deepEqual(row.voicesOn, row.want.drone ? [true, true, false] : [false, false, false], `${row.id} voices`);
    }
  }
  assert.deepEqual(errors.map(String), []);
});
