// An experience is a complete setup: whatever played before it (a composed field, a drift
// field, a saved recipe, a séance near its end), the same experience lands on the same recipe.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Everything but the shimmer, which blooms over time from the launch on, and the séance desk,
// which stays as the operator (or the entry before) left it.
const RECIPE = `(() => { const r = window.ULMA.captureRecipe(); delete r.shimmer; delete r.seance; return JSON.stringify(r); })()`;

test('every experience gives the plain-start recipe after a field, a drift field, a saved recipe and a séance near its end', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(async () => {
    const { getSession } = await import('/web/src/catalogue/library.js');
    const { EXPERIENCES } = await import('/web/src/catalogue/experiences.js');
    const modes = window.ULMA.catalogue.modes;
    const odd = { ...window.ULMA.captureRecipe(), suiteSpread: 0.93, resonance: 7, chamber: 0.8, echo: 0.5, echoTime: 1.7, bpm: 150, click: true, breath: { inhale: 3, hold: 2, exhale: 9 }, arp: { dir: 'DOWN', subdiv: 4, span: 2, gate: 0.4 }, seance: { protocol: 'genus', minutes: 45, vector: null } };
    window.__t = {
      ids: EXPERIENCES.map((x) => x.id),
      launch(entry) {
        if (!modes.launchSession(entry)) throw new Error(`${entry.id} did not launch: ${document.getElementById('desktop-status').textContent}`);
      },
      entry: (id) => (id === 'saved' ? { id: 'usr-odd', kind: 'recipe', name: 'ODD', recipe: odd } : getSession(id)),
    };
  });
  const ids = await page.evaluate(() => window.__t.ids);
  assert.equal(ids.length, 10);
  const misses = [];
  for (const id of ids) {
    const plain = await page.evaluate(([x, r]) => { window.ULMA.catalogue.modes.exitSession(); window.__t.launch(window.__t.entry(`xp-${x}`)); return eval(r); }, [id, RECIPE]);
    for (const before of ['cf-signal40', 'cf-orage', 'dr-meridian', 'saved', 'se-sommeil']) {
      await page.evaluate((b) => { window.ULMA.catalogue.modes.exitSession(); window.__t.launch(window.__t.entry(b)); }, before);
      if (before === 'se-sommeil') {
        // Near its end: the arcs have moved the breath, the chamber and the tempo.
        await page.evaluate(() => { window.ULMA.seance.elapsed = 20 * 60 - 20; });
        await page.waitForFunction(() => window.ULMA.breath.exhale > 11 && window.ULMA.suite.bpm < 50);
      }
      const got = await page.evaluate(([x, r]) => { window.__t.launch(window.__t.entry(`xp-${x}`)); return eval(r); }, [id, RECIPE]);
      if (got !== plain) {
        const a = JSON.parse(plain);
        const b = JSON.parse(got);
        const keys = Object.keys(a).filter((k) => JSON.stringify(a[k]) !== JSON.stringify(b[k]));
        misses.push(`${id} after ${before}: ${keys.map((k) => `${k} ${JSON.stringify(b[k])} instead of ${JSON.stringify(a[k])}`).join('; ')}`);
      }
    }
  }
  assert.deepEqual(misses, []);
  const plain = JSON.parse(await page.evaluate((r) => eval(r), RECIPE));
  assert.deepEqual(plain.ambience, [], 'an experience names no layer');
  assert.deepEqual(plain.breath, { inhale: 4, hold: 0, exhale: 6 });
  assert.deepEqual(errors.map(String), []);
});

test('SOMMEIL and 45 MIN chosen on the bench stay lit and start after an experience', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('.bench-page[data-page="play"]');
  const desk = page.locator('#controls [data-section="seance"]');
  await desk.locator('button').filter({ hasText: /^SOMMEIL$/ }).first().click();
  await desk.locator('button').filter({ hasText: /^45 MIN$/ }).first().click();
  await page.evaluate(async () => {
    const { getSession } = await import('/web/src/catalogue/library.js');
    const { EXPERIENCES } = await import('/web/src/catalogue/experiences.js');
    if (!window.ULMA.catalogue.modes.launchSession(getSession(`xp-${EXPERIENCES[0].id}`))) throw new Error('the experience did not launch');
  });
  await page.click('.bench-page[data-page="play"]');
  const lit = await desk.locator('button.on, button[aria-pressed="true"]').allTextContents();
  assert.ok(lit.includes('SOMMEIL') && lit.includes('45 MIN'), `lit: ${lit}`);
  assert.ok(!lit.includes('DESCENTE') && !lit.includes('20 MIN'), `lit: ${lit}`);
  const { protocolId, minutes } = await page.evaluate(() => window.ULMA.seanceCtl.state);
  assert.deepEqual({ protocolId, minutes }, { protocolId: 'sommeil', minutes: 45 });
  assert.deepEqual(errors.map(String), []);
});
