// The CAPTURE drawer on the real instrument page in Chromium: the tape heard back by Python's
// wave, the printed loop and the stems archive checked by their peers, marks recalled and open
// links reopened in a fresh page.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';
import { goertzel, peakFrequency } from '../support/offline-render.js';
import { readWave, readZip, zipEntry } from '../support/wav-peer.js';
import { verifyPlate } from '../../web/src/seal/plate.js';

const WAIT = 240000;
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function openPage(url = '/web/index.html?path=create', options) {
  const opened = await browser.open(url, options);
  opened.context.setDefaultTimeout(WAIT);
  await opened.page.waitForFunction(() => window.ULMA && document.getElementById('tape') && document.getElementById('save-session'));
  return opened;
}
const openDrawer = (page) => page.evaluate(() => { document.getElementById('capture-drawer').hidden = false; });
const statusText = (page) => page.evaluate(() => document.getElementById('desktop-status').textContent);

test('TAPE at standby brings the field up; four seconds later TAPE files a WAV whose peak is the carrier', async () => {
  const { page, context, errors } = await openPage();
  await openDrawer(page);
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), false);
  await page.click('#tape');
  await page.waitForFunction(() => document.getElementById('tape').textContent === 'TAPING');
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged && window.ULMA.audio.taping), true);
  const t0 = await page.evaluate(() => window.ULMA.audio.ctx.currentTime);
  await page.waitForFunction((t) => window.ULMA.audio.ctx.currentTime - t >= 4.2, t0);
  const download = page.waitForEvent('download');
  await page.click('#tape');
  const file = await download;
  assert.match(file.suggestedFilename(), /^rararevi-take-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.wav$/);
  await page.waitForFunction(() => document.getElementById('tape').textContent === 'FILED');
  assert.equal(await statusText(page), `SAVED · ${file.suggestedFilename()} → YOUR DOWNLOADS FOLDER`);
  const wav = readWave(await file.path());
  const rate = await page.evaluate(() => window.ULMA.audio.ctx.sampleRate);
  assert.deepEqual([wav.channels, wav.width, wav.rate], [2, 2, rate]);
  assert.ok(wav.frames >= rate * 3.5, `${wav.frames} frames`);
  const voices = await page.evaluate(() => window.ULMA.audio.voices.filter((v) => v.on).map((v) => v.freq));
  const tail = Float32Array.from(wav.left.slice(-Math.round(rate * 3.2)));
  // Each voice beats with its detuned unison pair (±0.7 Hz about it here), which a short
  // window cannot part from the voice: a voice is measured as the energy of its band, over a
  // window of several beats so no beat's null decides it.
  const band = (hz) => {
    let e = 0;
    for (let f = hz - 1.5; f <= hz + 1.5; f += 0.1) e += goertzel(tail, rate, f) ** 2;
    return e;
  };
  const energies = voices.map(band);
  const strongest = voices[energies.indexOf(Math.max(...energies))];
  assert.equal(strongest, voices[0], `the carrier ${voices[0]} Hz leads the take's voices ${voices.join(', ')} Hz: ${energies.map((e) => e.toExponential(2)).join(', ')}`);
  assert.ok(peakFrequency(tail, rate, 60, 400, 0.5).mag > 0, 'the take is not silent');
  await page.waitForFunction(() => document.getElementById('tape').textContent === 'TAPE');
  assert.deepEqual(errors, []);
  await context.close();
});

test('TAPE at standby after the field has played brings it up again: the take holds sound', async () => {
  const { page, context, errors } = await openPage();
  await openDrawer(page);
  // Played, then back to standby: the graph exists, the field is silent.
  await page.evaluate(() => window.ULMA.toggleEngage());
  await page.waitForFunction(() => window.ULMA.audio.engaged && window.ULMA.audio.ctx.currentTime > 1);
  await page.evaluate(() => window.ULMA.toggleEngage());
  await page.waitForFunction(() => !window.ULMA.audio.engaged && document.getElementById('engage-label').textContent === 'STANDBY');
  await page.click('#tape');
  await page.waitForFunction(() => document.getElementById('tape').textContent === 'TAPING');
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), true, 'the field came up for the take');
  const t0 = await page.evaluate(() => window.ULMA.audio.ctx.currentTime);
  await page.waitForFunction((t) => window.ULMA.audio.ctx.currentTime - t >= 3, t0);
  const download = page.waitForEvent('download');
  await page.click('#tape');
  const wav = readWave(await (await download).path());
  await page.waitForFunction(() => document.getElementById('tape').textContent === 'FILED');
  assert.match(await statusText(page), /^SAVED · rararevi-take-/);
  const peak = Math.max(...wav.left.slice(-Math.round(wav.rate * 2)).map(Math.abs));
  assert.ok(peak > 0.01, `the take's peak ${peak}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('SAVE prints one loop of the loop duration; two quick clicks on STEMS make one archive of the mix, every stem and a plate that verifies', async () => {
  const { page, context, errors } = await openPage();
  // A short loop keeps the render quick: a 2-chord suite on a fast clock is lengthened to 8 s.
  const frames = await page.evaluate(async () => {
    const r = window.ULMA.captureRecipe();
    window.ULMA.applyRecipe({ ...r, suite: { id: 'noct-2', clock: 'bpm', chord: 0 }, bpm: 180 });
    return Math.round(window.ULMA.loopDuration(window.ULMA.captureRecipe()) * 44100);
  });
  await openDrawer(page);
  const mixDownload = page.waitForEvent('download');
  await page.click('#save-mix');
  assert.equal(await page.textContent('#save-mix'), 'PRINTING…');
  assert.equal(await page.textContent('#spine-capture-value'), 'PRINTING…', 'the CAPTURE cell says a print is under way');
  const mix = await mixDownload;
  assert.match(mix.suggestedFilename(), /^rararevi-mix-.*\.wav$/);
  const wav = readWave(await mix.path(), 0);
  assert.deepEqual([wav.channels, wav.width, wav.rate, wav.frames], [2, 2, 44100, frames]);
  await page.waitForFunction(() => document.getElementById('save-mix').textContent === 'PRINTED');
  assert.equal(await statusText(page), `FILED · ${mix.suggestedFilename()}`);
  assert.equal(await page.textContent('#spine-capture-value'), 'READY');

  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  await page.dblclick('#save-stems');
  await page.waitForFunction(() => document.getElementById('save-stems').textContent === 'PRINTED');
  await page.waitForFunction(() => document.getElementById('save-stems').textContent === 'STEMS');
  assert.equal(downloads.length, 1, 'one archive for two clicks');
  const zipPath = await downloads[0].path();
  assert.match(downloads[0].suggestedFilename(), /^rararevi-stems-.*\.zip$/);
  const zip = readZip(zipPath);
  assert.equal(zip.unzipOk, true);
  assert.equal(zip.bad, null);
  assert.equal(zip.stored, true);
  assert.deepEqual(zip.names, ['mix.wav', 'stems/field.wav', 'stems/bass.wav', 'stems/figure.wav', 'stems/pedal.wav', 'stems/air.wav', 'plate.json']);
  const plate = JSON.parse(zipEntry(zipPath, 'plate.json').toString('utf8'));
  assert.equal(plate.kind, 'observation plate');
  assert.equal(await verifyPlate(plate), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a mark recalled re-grows the recipe that was marked; the library shows its name as text', async () => {
  const { page, context, errors } = await openPage();
  const marked = await page.evaluate(() => {
    window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 1234, lens: 2 });
    return window.ULMA.captureRecipe();
  });
  await openDrawer(page);
  await page.click('#mark');
  await page.waitForFunction(() => document.getElementById('mark').textContent.startsWith('◆ ') && document.getElementById('mark').classList.contains('confirm'));
  await page.evaluate(() => window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 4000, lens: 5 }));
  await page.click('#bank');
  await page.waitForSelector('#bank-drawer .bank-row');
  await page.click('#bank-drawer .bank-recall');
  await page.waitForFunction(() => document.getElementById('bank-drawer').hidden);
  assert.deepEqual(await page.evaluate(() => window.ULMA.captureRecipe()), marked);

  // A stranger's name arrives as text and stays text.
  await page.evaluate(async () => {
    const { sealMoment } = await import('/web/src/seal/moment.js');
    const token = sealMoment({ ...window.ULMA.captureRecipe(), name: '<img src=x onerror="window.__owned=1">' }, { sealed: 1 });
    window.ULMA.bank.paste(`index.html?path=guide&m=${token}`);
    window.ULMA.bank.openBank();
  });
  assert.equal(await page.textContent('#bank-drawer .bank-row .bank-name'), '<img src=x onerror="window.__owned=1">');
  assert.equal(await page.evaluate(() => window.__owned), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});

test('COPY OPEN LINK: the link opened in a fresh page stages the same field', async () => {
  const { page, context, errors } = await openPage('/web/index.html?path=create', { permissions: ['clipboard-read', 'clipboard-write'] });
  const recipe = await page.evaluate(() => {
    window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 1777, lens: 3 });
    return window.ULMA.captureRecipe();
  });
  await page.click('#enter-chamber');
  await page.click('#chamber-seal');
  await page.waitForFunction(() => document.getElementById('chamber-seal').textContent === 'LINK COPIED');
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(link, /\/web\/index\.html\?m=[A-Za-z0-9_-]{16,}$/);
  await page.waitForFunction(() => document.getElementById('chamber-seal').textContent === 'COPY OPEN LINK');
  const fresh = await browser.open();
  fresh.context.setDefaultTimeout(WAIT);
  await fresh.page.goto(link);
  await fresh.page.waitForFunction(() => window.ULMA && document.body.classList.contains('chamber'));
  const opened = await fresh.page.evaluate(() => window.ULMA.captureRecipe());
  assert.deepEqual(opened, recipe);
  assert.deepEqual(fresh.errors, []);
  await fresh.context.close();
  assert.deepEqual(errors, []);
  await context.close();
});

test('the console object: captureFieldWav tapes a launched catalogue field; freeze arms and closes a layer', async () => {
  const { page, context, errors } = await openPage();
  const take = await page.evaluate(async () => {
    const out = await window.ULMA.captureFieldWav('cf-aube', { seconds: 1, settle: 0 });
    return out && { seconds: out.seconds, riff: String.fromCharCode(...out.wav.slice(0, 4)), bytes: out.wav.length, session: window.ULMA.catalogue.modes.activeCatalogueSession?.id };
  });
  assert.equal(take.riff, 'RIFF');
  assert.equal(take.session, 'cf-aube');
  assert.equal(take.seconds, 1, 'the take is the audio time asked for');
  assert.equal(await page.evaluate(() => window.ULMA.captureFieldWav('no-such-field', { seconds: 1, settle: 0 })), null);

  assert.deepEqual(await page.evaluate(() => Object.keys(window.ULMA.freeze)), ['arm', 'undo', 'clear', 'setMonitor', 'setTapePitchSpeed']);
  await page.evaluate(() => window.ULMA.freeze.arm());
  await page.waitForFunction(() => window.ULMA.audio.looperRecording && document.getElementById('loop').textContent === '● CAPTURING');
  const t0 = await page.evaluate(() => window.ULMA.audio.ctx.currentTime);
  await page.waitForFunction((t) => window.ULMA.audio.ctx.currentTime - t >= 0.5, t0);
  // The press closes the take at the press; the layer follows once its last frames arrive.
  await page.evaluate(() => window.ULMA.freeze.arm());
  await page.waitForFunction(() => window.ULMA.audio.looperCount === 1 && !window.ULMA.audio.looperRecording);
  assert.equal(await page.textContent('#loop-count'), '1 LAYER HELD');
  assert.equal(await page.textContent('#loop'), '◉ FREEZE +');
  assert.deepEqual(await page.evaluate(() => window.ULMA.freeze.setTapePitchSpeed(3)), { ok: true, semitones: 3, reason: null });
  assert.equal(await page.textContent('#freeze-tape-pitch-v'), '+3 ST / 1.19x');
  assert.equal(await page.evaluate(() => window.ULMA.freeze.undo()), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('EXPORT PLATE: two quick clicks file one plate named by its issue time, its token copied; LOAD reproduces it', async () => {
  const { page, context, errors } = await openPage('/web/index.html?path=create', { permissions: ['clipboard-read', 'clipboard-write'] });
  const recipe = await page.evaluate(() => {
    window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 1500, lens: 1 });
    return window.ULMA.captureRecipe();
  });
  await openDrawer(page);
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  await page.dblclick('#plate-file');
  await page.waitForFunction(() => document.getElementById('plate-file').textContent === 'PLATE FILED');
  await page.waitForFunction(() => document.getElementById('plate-file').textContent === 'EXPORT PLATE');
  assert.equal(downloads.length, 1);
  const plate = JSON.parse(fs.readFileSync(await downloads[0].path(), 'utf8'));
  assert.equal(downloads[0].suggestedFilename(), `rararevi-plate-${plate.issued.replace(/[:.]/g, '-').slice(0, 19)}.json`);
  assert.equal(await verifyPlate(plate), true);
  assert.deepEqual(plate.record, recipe);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), plate.token);

  await page.evaluate(() => window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 3000, lens: 4 }));
  await openDrawer(page);
  await page.click('#plate-load');
  await page.fill('#plate-input', 'not a token');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#plate-status'), 'NOT A PLATE — token unreadable');
  await page.fill('#plate-input', JSON.stringify(plate));
  await page.click('#plate-reproduce');
  await page.waitForFunction(() => document.getElementById('plate-drawer').hidden);
  assert.deepEqual(await page.evaluate(() => window.ULMA.captureRecipe()), recipe);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a print whose recorded room cannot be fetched says the rendered file was not delivered, in words of its own', async () => {
  const { page, context } = await openPage();
  await context.route('**/assets/chambers/**', (route) => route.abort('failed'));
  await page.evaluate(() => {
    const r = window.ULMA.captureRecipe();
    window.ULMA.applyRecipe({ ...r, suite: { id: 'noct-2', clock: 'bpm', chord: 0 }, bpm: 180, chamber: 0.5, chamberIR: 'deep' });
  });
  await openDrawer(page);
  await page.click('#save-mix');
  await page.waitForFunction(() => document.getElementById('save-mix').textContent === 'FAILED');
  assert.equal(await statusText(page), 'The rendered file could not be delivered.');
  await context.close();
});
