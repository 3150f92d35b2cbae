// The séance desk on the instrument page: composing, beginning and ending a séance, its
// readouts and the transport, the reading drawer, ADAPTIVE, and a rendered séance field.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { openRenderPage } from '../support/offline-render.js';

const browser = await launchBrowser();
after(() => browser.close());

async function instrument(init) {
  const { page, errors } = await browser.open(null);
  if (init) await page.addInitScript(init);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForSelector('#seance-toggle');
  return { page, errors };
}
const text = (page, sel) => page.textContent(sel);
const waitText = (page, sel, re) => page.waitForFunction(([s, src]) => new RegExp(src).test(document.querySelector(s).textContent), [sel, re.source]);

test('a séance composed on the desk begins, shows its movement and time, and ends cleanly', async () => {
  const { page, errors } = await instrument();
  assert.equal(await text(page, '#seance-reading'), 'UNREAD — the séance will use the neutral vector');
  await page.click('.sd-protocols [data-protocol="aube"]');
  await page.click('.sd-minutes [data-minutes="10"]');
  assert.equal(await page.getAttribute('.sd-minutes [data-minutes="10"]', 'class'), 'sd-btn active');
  assert.match(await text(page, '.sd-note'), /^activation, gently/);
  await page.click('#seance-toggle');
  await waitText(page, '#seance-status', /^AUBE · 00:0\d \/ 10:00 · MVT 1\/3 · BEAT 6\.0 Hz$/);
  assert.equal(await text(page, '#seance-toggle'), 'END SÉANCE');
  assert.equal(await text(page, '#engage-label'), 'PLAYING');
  const sounding = await page.evaluate(() => ({ suite: window.ULMA.suite.suite && window.ULMA.suite.suite.id, complexity: window.ULMA.arranger.complexity }));
  assert.deepEqual(sounding, { suite: 'prel-7', complexity: 2 });
  const recipe = await page.evaluate(() => window.ULMA.captureRecipe().seance);
  assert.deepEqual(recipe, { protocol: 'aube', minutes: 10, vector: null });

  await page.click('#seance-toggle');
  await waitText(page, '#engage-label', /^STANDBY$/);
  assert.equal(await text(page, '#seance-toggle'), 'BEGIN');
  assert.equal(await text(page, '#seance-status'), '—');
  assert.equal(await page.evaluate(() => window.ULMA.suite.suite), null, 'the field settles back to the bank');

  // A séance that reaches its length ends itself, and the transport follows.
  await page.click('#seance-toggle');
  await waitText(page, '#engage-label', /^PLAYING$/);
  await page.evaluate(() => { window.ULMA.seance.elapsed = 599.9; });
  await waitText(page, '#engage-label', /^STANDBY$/);
  await waitText(page, '#seance-toggle', /^BEGIN$/);
  assert.deepEqual(errors.map(String), []);
});

test('the reading drawer opens on READ ROOM; DISMISS keeps the earlier vector; a refused camera says so', async () => {
  const { page } = await instrument();
  await page.click('#seance-read');
  await page.waitForSelector('#scan-drawer:not([hidden])');
  assert.equal(await text(page, '.scan-title'), 'THE READING');
  assert.equal(await page.evaluate(() => [document.getElementById('scan-canvas').width, document.getElementById('scan-canvas').height].join('×')), '460×330');
  await waitText(page, '#scan-status', /^OBSERVING · \d+s · LUX \d\.\d\d · MOT \d\.\d\d$/);
  await page.click('#scan-cancel');
  await page.waitForSelector('#scan-drawer', { state: 'hidden' });
  await waitText(page, '#scan-status', /^READING DISMISSED$/);
  assert.equal(await page.evaluate(() => window.ULMA.seanceCtl.state.vector), null);
  assert.equal(await page.evaluate(() => window.ULMA.seanceCtl.stateDesk.sensing), false);

  const refused = await instrument(() => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
  });
  await refused.page.click('#seance-read');
  await waitText(refused.page, '#scan-status', /^CAMERA REFUSED — the séance will run on the neutral vector$/);
  await refused.page.waitForSelector('#scan-drawer', { state: 'hidden' });
  // The séance still begins, on the neutral vector.
  await refused.page.click('#seance-toggle');
  await waitText(refused.page, '#seance-status', /^DESCENTE · /);
  assert.equal(await refused.page.evaluate(() => window.ULMA.seance.plan.vector.lux), 0.5);
});

test('ADAPTIVE cycles OFF → ADAPTIVE → RESEARCH → OFF, shows the strip and hands the room back', async () => {
  const { page } = await instrument();
  assert.equal(await text(page, '#adaptive'), 'ADAPTIVE · OFF');
  assert.equal(await page.isHidden('#state-strip'), true);
  await page.click('#engage');
  await page.click('#adaptive');
  assert.equal(await text(page, '#adaptive'), 'ADAPTIVE · ADAPTIVE');
  assert.match(await page.getAttribute('#adaptive', 'class'), /\bconfirm\b/);
  await page.waitForSelector('#state-strip:not([hidden])');
  await page.waitForFunction(() => window.ULMA.seanceCtl.stateDesk.sensing);
  await waitText(page, '#ro-state', /^\d+%$/);
  await waitText(page, '#ro-steer', /^\d+%$/);
  await page.click('#adaptive');
  assert.equal(await text(page, '#adaptive'), 'ADAPTIVE · RESEARCH');
  assert.match(await page.getAttribute('#adaptive', 'class'), /\bwatching\b/);
  await waitText(page, '#ro-steer', /^OBSERVE$/);
  const trims = await page.evaluate(() => [window.ULMA.audio.adaptiveGain, window.ULMA.audio.adaptiveCutoffMul]);
  assert.deepEqual(trims, [1, 1], 'research never changes the field');
  await page.click('#adaptive');
  assert.equal(await text(page, '#adaptive'), 'ADAPTIVE · OFF');
  assert.equal(await page.isHidden('#state-strip'), true);
  assert.equal(await page.evaluate(() => window.ULMA.seanceCtl.stateDesk.sensing), false, 'the camera closes');
  assert.deepEqual(await page.evaluate(() => [window.ULMA.audio.adaptiveGain, window.ULMA.audio.adaptiveCutoffMul]), [1, 1]);
});

test('a rendered séance sounds its first movement\'s chord at the carrier under the slow onset', async () => {
  const rp = await openRenderPage();
  try {
    const r = await rp.page.evaluate(async () => {
      const { renderEngine, goertzel, rms } = await import('/test/support/offline-render.js');
      const { AudioEngine } = await import('/web/src/engine/audio.js');
      const { SuiteEngine } = await import('/web/src/engine/suite-engine.js');
      const { Arranger } = await import('/web/src/engine/arranger.js');
      const { BreathClock } = await import('/web/src/engine/breath.js');
      const { SeanceEngine, composeSeance } = await import('/web/src/engine/seance.js');
      let chord = null;
      const buf = await renderEngine(AudioEngine, { seconds: 6 }, (audio, at) => {
        const suite = new SuiteEngine(audio);
        const arranger = new Arranger(audio, suite);
        const breath = new BreathClock();
        const seance = new SeanceEngine({ audio, suite, arranger, breath });
        seance.begin(composeSeance('aube', 10));
        for (let t = 0.05; t < 6; t += 0.05) {
          at(t, () => {
            breath.update(0.05);
            suite.update(0.05, breath);
            seance.update(0.05);
            if (!chord && audio.suiteFreqs.length) chord = audio.suiteFreqs.slice();
          });
        }
      });
      const L = buf.getChannelData(0);
      const rate = buf.sampleRate;
      const from = Math.round(4 * rate);
      const root = chord[0];
      return {
        chord,
        onset: rms(L, 0, Math.round(0.3 * rate)),
        settled: rms(L, from, L.length),
        atRoot: goertzel(L, rate, root, from, L.length),
        beside: goertzel(L, rate, root * 1.06, from, L.length),
      };
    });
    assert.ok(r.chord && r.chord.length >= 3, `chord ${r.chord}`);
    assert.ok(r.settled > 0.01, `settled rms ${r.settled}`);
    assert.ok(r.onset < r.settled / 3, `the field comes on slowly: ${r.onset} then ${r.settled}`);
    assert.ok(r.atRoot > 5 * r.beside, `root ${r.atRoot} against ${r.beside}`);
  } finally {
    await rp.close();
  }
});
