// The séance desk on the instrument page: composing, beginning and ending a séance, its
// readouts and the transport, the reading drawer, ADAPTIVE, and a rendered séance field.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { openRenderPage } from '../support/offline-render.js';

const browser = await launchBrowser();
after(() => browser.close());

const SEANCE = '#controls [data-section="seance"]';
const benchButton = (page, label) => page.locator(`${SEANCE} button`).filter({ hasText: new RegExp(`^${label}$`) }).first();

async function instrument(init, viewport) {
  const { page, errors } = await browser.open(null, viewport ? { viewport } : {});
  if (init) await page.addInitScript(init);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('.bench-page[data-page="play"]');
  await page.waitForSelector(`${SEANCE} .bench-reading`);
  return { page, errors };
}
const text = (page, sel) => page.textContent(sel);
const waitText = (page, sel, re) => page.waitForFunction(([s, src]) => new RegExp(src).test(document.querySelector(s).textContent), [sel, re.source]);
const openAdaptive = async (page) => {
  if (await page.isHidden('#adaptive')) await page.click('#spine-capture');
  await page.click('#adaptive');
};

test('one séance desk: the bench section composes, begins and ends; ADAPTIVE sits in the CAPTURE drawer', async () => {
  const { page, errors } = await instrument();
  const count = (label) => page.locator('button:visible, button').filter({ hasText: new RegExp(`^${label}$`) }).count();
  assert.equal(await count('READ ROOM'), 1, 'one READ ROOM on the page');
  assert.equal(await count('BEGIN'), 1, 'one BEGIN on the page');
  assert.equal(await page.locator('#adaptive').count(), 1);
  assert.equal(await page.locator('#capture-drawer #adaptive').count(), 1, 'ADAPTIVE is in the CAPTURE drawer');
  assert.equal(await page.locator('#capture-drawer .cd-row, #capture-drawer > *').filter({ has: page.locator('#adaptive') }).first().textContent().then((t) => t.startsWith('STATE ENGINE')), true);

  assert.equal(await text(page, `${SEANCE} .bench-reading`), 'UNREAD — the séance will use the neutral vector');
  await benchButton(page, 'AUBE').click();
  await benchButton(page, '10 MIN').click();
  await benchButton(page, 'BEGIN').click();
  await waitText(page, `${SEANCE} .bench-readout`, /^AUBE · 00:0\d \/ 10:00 · MVT 1\/3 · BEAT 6\.0 Hz$/);
  assert.equal(await text(page, '#engage-label'), 'PLAYING');
  const sounding = await page.evaluate(() => ({ suite: window.ULMA.suite.suite && window.ULMA.suite.suite.id, complexity: window.ULMA.arranger.complexity }));
  assert.deepEqual(sounding, { suite: 'prel-7', complexity: 2 });
  assert.deepEqual(await page.evaluate(() => window.ULMA.captureRecipe().seance), { protocol: 'aube', minutes: 10, vector: null });

  await benchButton(page, 'END SÉANCE').click();
  await waitText(page, '#engage-label', /^STANDBY$/);
  await waitText(page, `${SEANCE} .bench-readout`, /^—$/);
  assert.equal(await page.evaluate(() => window.ULMA.suite.suite), null, 'the field settles back to the bank');

  // A séance that reaches its length ends itself, and the transport and the bench follow.
  await benchButton(page, 'BEGIN').click();
  await waitText(page, '#engage-label', /^PLAYING$/);
  await page.evaluate(() => { window.ULMA.seance.elapsed = 599.9; });
  await waitText(page, '#engage-label', /^STANDBY$/);
  await page.waitForFunction((s) => [...document.querySelectorAll(`${s} button`)].some((b) => b.textContent === 'BEGIN'), SEANCE);
  assert.deepEqual(errors.map(String), []);
});

test('the reading drawer opens on READ ROOM; DISMISS keeps the earlier vector and READ ROOM reads again at once', async () => {
  const { page } = await instrument();
  await benchButton(page, 'READ ROOM').click();
  await page.waitForSelector('#scan-drawer:not([hidden])');
  assert.equal(await text(page, '.scan-title'), 'THE READING');
  assert.equal(await page.evaluate(() => [document.getElementById('scan-canvas').width, document.getElementById('scan-canvas').height].join('×')), '460×330');
  await waitText(page, '#scan-status', /^OBSERVING · \d+s · LUX \d\.\d\d · MOT \d\.\d\d$/);
  await page.click('#scan-cancel');
  await page.waitForSelector('#scan-drawer', { state: 'hidden' });
  await waitText(page, '#scan-status', /^READING DISMISSED$/);
  assert.equal(await page.evaluate(() => window.ULMA.seanceCtl.state.vector), null);
  // Straight away, not after the dismissed reading's pause: a new reading with its own drawer.
  await benchButton(page, 'READ ROOM').click();
  await page.waitForSelector('#scan-drawer:not([hidden])');
  await waitText(page, '#scan-status', /^OBSERVING · /);
  await page.click('#scan-cancel');
  await page.waitForSelector('#scan-drawer', { state: 'hidden' });
  assert.equal(await page.evaluate(() => window.ULMA.seanceCtl.stateDesk.sensing), false);
});

test('a refused camera, a machine with no camera and a camera in use elsewhere are told apart', async () => {
  const rows = [
    [() => { navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('denied', 'NotAllowedError')); },
      /^CAMERA REFUSED — the séance will run on the neutral vector$/, 'camera refused — sensing from the field only'],
    // WebKitGTK's way of saying there is no camera: OverconstrainedError and no video device.
    [() => {
      navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('no device', 'OverconstrainedError'));
      navigator.mediaDevices.enumerateDevices = async () => [];
    }, /^NO CAMERA FOUND — the séance will run on the neutral vector$/, 'no camera found — sensing from the field only'],
    // A camera another program holds: nobody refused anything.
    [() => { navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Could not start video source', 'NotReadableError')); },
      /^CAMERA BUSY — another program is using it; the séance will run on the neutral vector$/, 'camera busy — another program is using it; sensing from the field only'],
  ];
  for (const [init, line, tip] of rows) {
    const { page } = await instrument(init);
    await benchButton(page, 'READ ROOM').click();
    await waitText(page, '#scan-status', line);
    await page.waitForSelector('#scan-drawer', { state: 'hidden' });
    await openAdaptive(page);
    await page.waitForFunction((t) => document.getElementById('ro-state').title === t, tip);
    // The séance still begins, on the neutral vector.
    await page.keyboard.press('Escape');
    await benchButton(page, 'BEGIN').click();
    await waitText(page, `${SEANCE} .bench-readout`, /^DESCENTE · /);
    assert.equal(await page.evaluate(() => window.ULMA.seance.plan.vector.lux), 0.5);
  }
});

test('ADAPTIVE cycles OFF → ADAPTIVE → RESEARCH → OFF, shows the strip and hands the room back', async () => {
  const { page } = await instrument();
  assert.equal(await page.isHidden('#state-strip'), true);
  await page.click('#engage');
  await openAdaptive(page);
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

test('in a 1100 × 660 window the strip leaves the rail\'s controls free; a stored place outside it comes 4 px inside', async () => {
  const viewport = { width: 1100, height: 660 };
  const { page } = await instrument(null, viewport);
  await openAdaptive(page);
  await page.waitForSelector('#state-strip:not([hidden])');
  await page.keyboard.press('Escape');
  const boxes = await page.evaluate(() => {
    const r = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, right: b.right, bottom: b.bottom }; };
    return { strip: r(document.getElementById('state-strip')), rail: r(document.getElementById('control-rail')), tabs: [...document.querySelectorAll('.bench-page')].map(r) };
  });
  assert.ok(boxes.strip.right <= boxes.rail.left, `strip ${JSON.stringify(boxes.strip)} clear of the rail at ${boxes.rail.left}`);
  assert.ok(boxes.strip.left >= 0 && boxes.strip.bottom <= viewport.height);
  // Every page tab takes its click while the strip is shown.
  for (const id of ['voices', 'chain', 'field', 'bank', 'play']) {
    await page.click(`.bench-page[data-page="${id}"]`);
    await page.waitForFunction((p) => document.getElementById('controls').dataset.page === p, id);
  }

  const stored = await instrument(() => localStorage.setItem('rararevi.stateStripPos', JSON.stringify({ left: 1400, top: 850 })), viewport);
  await openAdaptive(stored.page);
  await stored.page.waitForSelector('#state-strip:not([hidden])');
  const at = await stored.page.evaluate(() => { const b = document.getElementById('state-strip').getBoundingClientRect(); return { right: b.right, bottom: b.bottom, width: b.width }; });
  assert.ok(at.width > 100, `the strip has its width (${at.width})`);
  assert.equal(Math.round(at.right), viewport.width - 4);
  assert.equal(Math.round(at.bottom), viewport.height - 4);
});

test('a rendered séance sounds its first movement\'s chord at the carrier under the slow onset', async () => {
  const rp = await openRenderPage();
  try {
    const r = await rp.page.evaluate(async () => {
      const { renderEngine, goertzel, rms } = await import('/test/support/offline-render.js');
      const { AudioEngine } = await import('/web/src/audio/audio.js');
      const { SuiteEngine } = await import('/web/src/composition/suite-engine.js');
      const { Arranger } = await import('/web/src/composition/arranger.js');
      const { BreathClock } = await import('/web/src/composition/breath.js');
      const { SeanceEngine, composeSeance } = await import('/web/src/composition/seance.js');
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
