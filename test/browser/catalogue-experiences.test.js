// An experience is a complete setup: whatever field played before it, the same experience
// lands on the same recipe (no leftover layer, its own binaural beat).
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

test('every experience gives the same recipe after a plain start, after GENUS and after STORM', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const rows = await page.evaluate(async () => {
    const { getSession } = await import('/web/src/catalogue/library.js');
    const { EXPERIENCES } = await import('/web/src/instrument/experiences.js');
    const ULMA = window.ULMA;
    const modes = ULMA.catalogue.modes;
    // What the experience sets; the shimmer blooms over time and is left out.
    const sound = () => {
      const r = ULMA.captureRecipe();
      return JSON.stringify({ ambience: r.ambience.map((l) => l.id), beatMode: r.beatMode, beat: r.beat, voices: r.voices, suite: r.suite && r.suite.id, pitch: r.pitch, chamberIR: r.chamberIR, cutoff: r.cutoff, stems: r.stems, complexity: r.complexity });
    };
    const launch = (id) => {
      if (!modes.launchSession(getSession(id))) throw new Error(`${id} did not launch: ${document.getElementById('desktop-status').textContent}`);
    };
    const out = [];
    for (const x of EXPERIENCES) {
      modes.exitSession();
      launch(`xp-${x.id}`);
      const plain = sound();
      const after = {};
      for (const before of ['cf-signal40', 'cf-orage']) {
        modes.exitSession();
        launch(before);
        const layered = ULMA.captureRecipe().ambience.length;
        launch(`xp-${x.id}`);
        after[before] = { recipe: sound(), layered };
      }
      out.push({ id: x.id, plain, after });
    }
    return out;
  });
  assert.equal(rows.length, 10);
  for (const row of rows) {
    const plain = JSON.parse(row.plain);
    assert.deepEqual(plain.ambience, [], `${row.id} names no layer`);
    assert.equal(plain.beatMode, 'binaural', row.id);
    for (const [before, { recipe, layered }] of Object.entries(row.after)) {
      assert.ok(layered > 0, `${before} held a layer before ${row.id}`);
      assert.deepEqual(JSON.parse(recipe), plain, `${row.id} after ${before}`);
    }
  }
  assert.deepEqual(errors.map(String), []);
});
