// HANDMADE end to end in Chromium with a fake camera that shows the hand fixture: a tap opens
// the sensor, the grammar receives the hand and its readout says so, and the aperture never
// shows the camera's picture; the hand is found by the worker, reaches the grammar and moves the
// engine, while the page's own thread never loads the runtime or the model.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../support/browser.js';
import { writeY4m } from '../support/y4m.js';

let dir;
let browser;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-handcam-'));
  const painter = await launchBrowser();
  try {
    const { page } = await painter.open('/test/pages/foundation.html');
    const pixels = await page.evaluate(async () => {
      const { drawFixture, FIXTURE } = await import('/test/pages/handmade-kit.js');
      await document.fonts.load(`${FIXTURE.size}px "Noto Color Emoji"`, FIXTURE.glyph);
      const c = drawFixture();
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    });
    writeY4m(path.join(dir, 'hand.y4m'), Uint8Array.from(pixels), 640, 480, 30);
  } finally {
    await painter.close();
  }
  browser = await launchBrowser({ args: [`--use-file-for-fake-video-capture=${path.join(dir, 'hand.y4m')}`] });
});
after(async () => {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a tap opens the sensor and the grammar receives the fake camera\'s hand; the picture is never drawn', { timeout: 180000 }, async () => {
  const { page, context, errors } = await browser.open(null);
  await context.grantPermissions(['camera']);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.ULMA && window.ULMA.lenses && window.ULMA.lenses[12]);
  await page.evaluate(() => window.ULMA.setLens(12));
  const box = await page.locator('#aperture').boundingBox();
  await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.55);
  await page.waitForFunction(() => window.ULMA.lenses[12].status !== 'CALIBRATING' && window.ULMA.lenses[12].status !== 'IDLE', null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.ULMA.lenses[12].status), 'OBSERVING', await page.evaluate(() => window.ULMA.lenses[12].detail));
  await page.evaluate(async () => { window.grammar = (await import('/web/src/hands/hand-protocol.js')).handProtocol; });
  const handle = await page.waitForFunction(() => (window.grammar.observed.length > 0 ? window.grammar.readout() : false), null, { timeout: 120000, polling: 100 });
  const readout = await handle.jsonValue();
  assert.doesNotMatch(readout, /^NO HAND/);
  // The drawing is the instrument's dark aperture; the fixture is mostly white paper.
  const white = await page.evaluate(() => {
    const c = document.getElementById('aperture');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] > 230 && d[i + 1] > 230 && d[i + 2] > 230) n++;
    return n / (d.length / 4);
  });
  assert.ok(white < 0.01, `${(white * 100).toFixed(2)} % of the aperture is white`);
  const perf = await page.evaluate(() => window.ULMA.lenses[12].trackingPerformance);
  assert.ok(perf.samples >= 1);
  // Leaving the lens closes the camera.
  await page.evaluate(() => window.ULMA.setLens(0));
  assert.equal(await page.evaluate(() => window.ULMA.lenses[12].status), 'IDLE');
  assert.deepEqual(errors.map(String), []);
});

// The instrument page on HANDMADE with the camera allowed, the grammar and the diagnosis at hand;
// `consoleErrors` gathers what the page logs as errors from its load on.
async function openOnHandmade() {
  const { page, context, errors } = await browser.open(null);
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  await context.grantPermissions(['camera']);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.ULMA && window.ULMA.lenses && window.ULMA.lenses[12]);
  await page.evaluate(async () => {
    window.ULMA.setLens(12);
    window.grammar = (await import('/web/src/hands/hand-protocol.js')).handProtocol;
    window.report = (await import('/web/src/hands/hand-diagnostics.js')).handDiagnostics;
  });
  return { page, errors, consoleErrors };
}

const RUNTIME = /vision_bundle\.mjs|vision_wasm_(nosimd_)?internal\.(js|wasm)|hand_landmarker\.task/;

test('the worker finds the hand and APERTURE moves the engine; the page never runs the detector and logs no error', { timeout: 180000 }, async () => {
  const { page, errors, consoleErrors } = await openOnHandmade();
  await page.locator('#aperture').focus();
  await page.keyboard.press('Shift+Digit1');
  await page.waitForFunction(() => window.ULMA.lenses[12].status !== 'CALIBRATING', null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.ULMA.lenses[12].status), 'OBSERVING');
  const seen = await (await page.waitForFunction(() => {
    const p = window.grammar;
    if (!p.primary || p.feedback.gesture !== 'MOVE') return false;
    return { cutoff: window.ULMA.audio.cutoff, values: p.values.aperture, thread: window.ULMA.lenses[12].sensingThread };
  }, null, { timeout: 120000, polling: 50 })).jsonValue();
  assert.equal(seen.thread, 'worker');
  assert.equal(seen.cutoff, seen.values.cutoff);
  assert.ok(Number.isFinite(seen.cutoff) && seen.cutoff !== 2600, `the iris moved: ${seen.cutoff}`);
  // The page's own resource timeline holds none of the runtime's files; the worker's does.
  const onPage = await page.evaluate((re) => performance.getEntriesByType('resource').map((e) => e.name).filter((n) => new RegExp(re).test(n)), RUNTIME.source);
  assert.deepEqual(onPage, []);
  const workers = page.workers().filter((w) => /inference-worker\.js$/.test(w.url()));
  assert.equal(workers.length, 1);
  const inWorker = await workers[0].evaluate((re) => performance.getEntriesByType('resource').map((e) => e.name.replace(/^.*\//, '')).filter((n) => new RegExp(re).test(n)), RUNTIME.source);
  assert.ok(inWorker.includes('hand_landmarker.task') && inWorker.some((n) => /\.wasm$/.test(n)), inWorker.join(', '));
  assert.deepEqual(consoleErrors, []);
  assert.deepEqual(errors.map(String), []);
});

test('a worker that crashes or goes silent is started again and the hand comes back; lost past its restarts the lens says INFERENCE FAILED and forgets the hand', { timeout: 300000 }, async () => {
  const { page, errors } = await openOnHandmade();
  const box = await page.locator('#aperture').boundingBox();
  await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.55);
  // The hand in the grammar from frames sensed since now.
  const handSeen = async () => {
    const since = await page.evaluate(() => window.ULMA.lenses[12].trackingPerformance.samples);
    await page.waitForFunction((n) => window.ULMA.lenses[12].status === 'OBSERVING' && window.ULMA.lenses[12].trackingPerformance.samples > n + 2
      && window.grammar.observed.length > 0, since, { timeout: 120000, polling: 100 });
  };
  await handSeen();
  const live = () => page.workers().filter((w) => /inference-worker\.js$/.test(w.url()));
  const kill = async (how) => {
    const w = live().at(-1);
    // An uncaught error is a crash; a worker that closes itself dies without a word, as one the
    // system ends for its memory does.
    await w.evaluate((k) => { setTimeout(() => { if (k === 'crash') throw new Error('the worker crashed'); self.close(); }, 0); }, how);
  };
  const restarts = () => page.evaluate(() => window.report.report().split('\n').filter((l) => l.includes('HAND ENGINE WORKER RESTARTED')).length);
  const readyAgain = (n) => page.waitForFunction((k) => window.report.report().includes(`HAND ENGINE WORKER READY · attempt=${k}`), n, { timeout: 120000 });
  await kill('crash');
  await readyAgain(1);
  await handSeen();
  await kill('close');
  await readyAgain(2);
  await handSeen();
  assert.equal(await restarts(), 2);
  await kill('close');
  // A worker gone silent: the lens says it waits and holds no hand until the worker counts as lost.
  await page.waitForFunction(() => window.ULMA.lenses[12].status !== 'OBSERVING', null, { timeout: 120000 });
  const silent = await page.evaluate(() => ({ status: window.ULMA.lenses[12].status, hands: window.grammar.observed.length }));
  assert.deepEqual(silent, { status: 'WAITING', hands: 0 });
  await page.waitForFunction(() => !['OBSERVING', 'WAITING'].includes(window.ULMA.lenses[12].status), null, { timeout: 120000 });
  const after = await page.evaluate(() => ({ status: window.ULMA.lenses[12].status, detail: window.ULMA.lenses[12].detail, hands: window.grammar.observed.length, active: window.ULMA.lenses[12].active, report: window.report.report() }));
  assert.deepEqual([after.status, after.detail, after.hands, after.active], ['INFERENCE FAILED', 'THE HAND ENGINE KEEPS REFUSING FRAMES - PRESS TO RETRY', 0, false]);
  assert.match(after.report, /FAIL INFERENCE FAILED · WorkerLost: the hand engine worker died 3 times: no answer from the worker/);
  // The page offers the diagnosis, and a press starts a new worker that finds the hand again.
  await page.waitForFunction(() => window.ULMA.lensTextBoxes().some((t) => t.text === 'COPY DIAGNOSTIC'));
  await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.3);
  await page.waitForFunction(() => window.ULMA.lenses[12].status === 'OBSERVING' && window.grammar.observed.length > 0, null, { timeout: 120000, polling: 100 });
  assert.deepEqual(errors.map(String), []);
});
