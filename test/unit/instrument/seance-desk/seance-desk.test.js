import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createSeanceDesk, readStatus, readingLine } from '../../../../web/src/instrument/seance-desk/seance-desk.js';
import { SeanceEngine, composeSeance } from '../../../../web/src/composition/seance.js';
import { StateEngine } from '../../../../web/src/composition/state-engine.js';
import { BreathClock } from '../../../../web/src/composition/breath.js';

function fakeAudio() {
  const audio = {
    amp: 0.4, engaged: true, beat: 0, adaptiveGain: 1, adaptiveCutoffMul: 1, log: [],
    coherence: () => ({ ratio: '3:2', coherence: 0.9 }),
    setAdaptiveGain(g) { this.adaptiveGain = g; },
    setAdaptiveAperture(m) { this.adaptiveCutoffMul = m; return m; },
  };
  for (const name of ['engage', 'standby', 'bell', 'setChamberIR', 'setBeat', 'setChamber', 'setCutoff']) {
    audio[name] = (...args) => { audio.log.push([name, ...args]); };
  }
  return audio;
}

// A camera stand-in: `take` and `stream` resolve when the test says so.
function fakeCamera() {
  const cam = { streams: 0, stopped: 0, pending: [], refuse: false };
  cam.make = () => ({
    close() {},
    take: () => new Promise((resolve, reject) => { cam.pending.push({ resolve, reject }); }),
    stream: (opts) => {
      cam.opts = opts;
      if (cam.refuse) return Promise.reject(cam.refuse === true ? new Error('NotAllowedError') : Object.assign(new Error('camera'), cam.refuse));
      cam.streams += 1;
      return new Promise((resolve) => { cam.pending.push({ resolve: () => resolve({ stop: () => { cam.stopped += 1; } }) }); });
    },
  });
  return cam;
}

function page({ width = 1440, height = 900, stored = null, media = null } = {}) {
  const dom = new JSDOM('<!doctype html><body><div class="capture-drawer"><button id="adaptive" type="button">ADAPTIVE · OFF</button></div></body>', { pretendToBeVisual: true });
  const { window } = dom;
  Object.defineProperty(window, 'innerWidth', { value: width });
  Object.defineProperty(window, 'innerHeight', { value: height });
  const store = new Map(stored ? [['rararevi.stateStripPos', stored]] : []);
  const storage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) };
  const audio = fakeAudio();
  const suite = { select() {}, setClock() {}, setPitch() {}, setBpm() {} };
  const breath = new BreathClock();
  const seance = new SeanceEngine({ audio, suite, arranger: { setComplexity() {} }, breath });
  const stateEngine = new StateEngine();
  const cam = fakeCamera();
  const timers = [];
  const counts = { transport: 0, rebuilt: 0, marked: 0 };
  const ctl = createSeanceDesk({
    engine: seance, doc: window.document, win: window, makeReading: cam.make, media,
    setTimer: (fn) => timers.push(fn),
    onTransport: () => { counts.transport += 1; }, markSessionStart: () => { counts.marked += 1; }, rebuild: () => { counts.rebuilt += 1; },
  });
  ctl.mount({ storage, audio, breath, stateEngine });
  const flush = async () => { for (let i = 0; i < 5; i += 1) await Promise.resolve(); };
  const $ = (id) => window.document.getElementById(id);
  return { window, $, ctl, audio, breath, seance, stateEngine, cam, timers, counts, store, flush };
}

test('three clicks on ADAPTIVE return it to OFF, close the camera and leave gain and aperture at 1', async () => {
  const p = page();
  const adaptive = p.$('adaptive');
  assert.equal(adaptive.textContent, 'ADAPTIVE · OFF');
  adaptive.click();
  assert.equal(adaptive.textContent, 'ADAPTIVE · ADAPTIVE');
  assert.equal(p.$('state-strip').hidden, false);
  adaptive.click();
  assert.equal(p.cam.streams, 1, 'a fast second click opens no second stream');
  p.cam.pending.shift().resolve();
  await p.flush();
  assert.equal(p.ctl.stateDesk.sensing, true);
  p.stateEngine.state.arousal = 1;
  adaptive.click();
  assert.equal(adaptive.textContent, 'ADAPTIVE · OFF');
  assert.equal(p.cam.stopped, 1);
  assert.equal(p.ctl.stateDesk.sensing, false);
  assert.deepEqual([p.audio.adaptiveGain, p.audio.adaptiveCutoffMul], [1, 1]);
  assert.equal(p.$('state-strip').hidden, true);
});

test('a stream that arrives after the engine was switched off is stopped at once; a refusal senses from the field', async () => {
  const p = page();
  p.$('adaptive').click();
  p.$('adaptive').click();
  p.$('adaptive').click();
  p.cam.pending.shift().resolve();
  await p.flush();
  assert.equal(p.cam.stopped, 1);
  assert.equal(p.ctl.stateDesk.sensing, false);
  const q = page();
  q.cam.refuse = true;
  q.$('adaptive').click();
  await q.flush();
  assert.equal(q.$('ro-state').title, 'camera refused — sensing from the field only');
  assert.equal(q.stateEngine.mode, 'adaptive', 'the mode is not changed');
});

test('a stream whose camera goes away is a lost sensor: no camera confidence, no held breath, and the tip says so', async () => {
  const p = page();
  p.$('adaptive').click();
  p.cam.pending.shift().resolve();
  await p.flush();
  assert.equal(p.ctl.stateDesk.sensing, true);
  for (let i = 0; i < 8; i += 1) p.cam.opts.onFeatures({ motility: 0.1, lux: 0.5, warmth: 0, respiration: 12, respConfidence: 0.9 });
  p.ctl.stateDesk.drive(0.1);
  assert.ok(p.stateEngine.confidence > 0.9);
  assert.equal(p.stateEngine.bias().targetCycle, 6);
  p.cam.opts.onLost(Object.assign(new Error('camera lost: the camera ended'), { name: 'CameraLostError' }));
  await p.flush();
  p.ctl.stateDesk.drive(0.1);
  assert.equal(p.ctl.stateDesk.sensing, false);
  assert.equal(p.stateEngine.confidence, 0.25, 'the field\'s own share alone (engaged)');
  assert.equal(p.stateEngine.bias().targetCycle, null);
  assert.equal(p.$('ro-state').title, 'camera lost — sensing from the field only');
  // Features or lines the lost stream still sends are not taken.
  p.cam.opts.onStatus('STATE ENGINE · listening · MOT 0.00');
  assert.equal(p.$('ro-state').title, 'camera lost — sensing from the field only');
  assert.equal(p.stateEngine.mode, 'adaptive');
});

test('no camera at all is told apart from a refusal, for the reading and for the state engine', async () => {
  // A failure over an earlier reading: the séance runs on that one, and the desk keeps it.
  const held = { motility: 0.12, lux: 0.4, warmth: 0, respiration: 15, respConfidence: 0.62, hour: 9.5, takenAt: null };
  const onHeld = 'the séance will run on the earlier reading (READ · MOT 0.12 · LUX 0.40 · RESP 15/min)';
  // [failure, devices, reading held, the reading's line, the state engine's tip]
  const rows = [
    [{ name: 'NotAllowedError' }, [{ kind: 'videoinput' }], null, 'CAMERA REFUSED — the séance will run on the neutral vector', 'camera refused — sensing from the field only'],
    [{ name: 'OverconstrainedError' }, [{ kind: 'audioinput' }], null, 'NO CAMERA FOUND — the séance will run on the neutral vector', 'no camera found — sensing from the field only'],
    [{ name: 'NotFoundError' }, [], null, 'NO CAMERA FOUND — the séance will run on the neutral vector', 'no camera found — sensing from the field only'],
    [{ name: 'NotAllowedError' }, [{ kind: 'videoinput' }], held, `CAMERA REFUSED — ${onHeld}`, 'camera refused — sensing from the field only'],
    [{ name: 'NotFoundError' }, [], held, `NO CAMERA FOUND — ${onHeld}`, 'no camera found — sensing from the field only'],
    [{ name: 'NotReadableError' }, [{ kind: 'videoinput' }], held, `CAMERA BUSY — another program is using it; ${onHeld}`, 'camera busy — another program is using it; sensing from the field only'],
    [{ name: 'CameraLostError' }, [{ kind: 'videoinput' }], null, 'CAMERA LOST — it went away during the reading; the séance will run on the neutral vector', 'camera lost — sensing from the field only'],
  ];
  for (const [failure, devices, before, readLine, tip] of rows) {
    const p = page({ media: { enumerateDevices: async () => devices } });
    p.ctl.state.vector = before;
    const taking = p.ctl.takeReading();
    p.cam.pending.shift().reject(Object.assign(new Error('camera'), failure));
    await p.flush();
    await p.flush();
    assert.equal(p.$('scan-status').textContent, readLine, failure.name);
    p.timers.shift()();
    assert.equal(await taking, null);
    assert.equal(p.ctl.state.vector, before);
    p.cam.refuse = failure;
    p.$('adaptive').click();
    await p.flush();
    await p.flush();
    assert.equal(p.$('ro-state').title, tip, failure.name);
  }
});

test('a page that hides with the state engine on ends it: camera closed, mode OFF, room at identity', async () => {
  for (const event of ['pagehide', 'visibilitychange']) {
    const p = page();
    p.$('adaptive').click();
    p.cam.pending.shift().resolve();
    await p.flush();
    p.stateEngine.state.arousal = 1;
    for (let i = 0; i < 10; i += 1) p.ctl.stateDesk.drive(0.05);
    if (event === 'visibilitychange') Object.defineProperty(p.window.document, 'visibilityState', { value: 'hidden', configurable: true });
    const target = event === 'pagehide' ? p.window : p.window.document;
    target.dispatchEvent(new p.window.Event(event));
    assert.equal(p.stateEngine.mode, 'passive', event);
    assert.equal(p.cam.stopped, 1, event);
    assert.equal(p.$('adaptive').textContent, 'ADAPTIVE · OFF', event);
    assert.equal(p.$('state-strip').hidden, true, event);
    assert.deepEqual([p.audio.adaptiveGain, p.audio.adaptiveCutoffMul], [1, 1], event);
  }
});

test('adaptive with no séance nudges the breath toward the target cycle every three seconds', () => {
  for (const [target, inhale, exhale] of [[10, 4, 6], [15, 4.5, 6.75]]) {
    const p = page();
    p.$('adaptive').click();
    p.breath.setRatio(4, 0, 6);
    p.stateEngine.update = () => ({ gain: 1, cutoffMul: 1, exhaleMul: 1, targetCycle: target, confidence: 1 });
    // Sixty frames of 0.05 s sum to just under 3 s in doubles: one more frame crosses it.
    for (let i = 0; i < 61; i += 1) p.ctl.stateDesk.drive(0.05);
    assert.ok(Math.abs(p.breath.inhale - inhale) < 1e-9 && Math.abs(p.breath.exhale - exhale) < 1e-9, `${target}: ${p.breath.inhale} ${p.breath.exhale}`);
    assert.equal(p.breath.hold, 0);
  }
});

test('with a séance running the bias goes to the séance; research steers nothing and shows OBSERVE', () => {
  const p = page();
  p.$('adaptive').click();
  p.ctl.toggle();
  p.stateEngine.pushSensor({ motility: 1, lux: 0.5, warmth: 0 });
  for (let i = 0; i < 120; i += 1) p.ctl.stateDesk.drive(0.05);
  assert.ok(p.seance.bias.exhaleMul > 1 && p.seance.bias.cutoffMul < 1);
  assert.ok(p.audio.adaptiveGain < 1);
  assert.match(p.$('ro-steer').textContent, /^\d+%$/);
  p.$('adaptive').click();
  assert.deepEqual(p.seance.bias, { exhaleMul: 1, cutoffMul: 1 });
  for (let i = 0; i < 12; i += 1) p.ctl.stateDesk.drive(0.05);
  assert.equal(p.$('ro-steer').textContent, 'OBSERVE');
  assert.deepEqual([p.audio.adaptiveGain, p.audio.adaptiveCutoffMul], [1, 1]);
});

test('a stored strip place waits for the strip to have a size; a place that is not two numbers is ignored', () => {
  // jsdom lays nothing out: the strip never has a size here, so no place may be applied.
  const p = page({ width: 800, height: 600, stored: JSON.stringify({ left: 5000, top: -40 }) });
  const strip = p.$('state-strip');
  assert.equal(strip.style.left, '');
  p.$('adaptive').click();
  assert.equal(strip.hidden, false);
  assert.equal(strip.style.left, '', 'a strip without a width is not placed against a guessed one');
  assert.ok(strip.classList.contains('draggable'));
  assert.equal(page({ stored: '{"left":"x"}' }).$('state-strip').style.left, '');
});

test('the reading: success sets the vector and rebuilds; DISMISS keeps the earlier vector', async () => {
  const p = page();
  const first = p.ctl.takeReading();
  assert.equal(p.$('scan-drawer').hidden, false);
  assert.equal(p.$('scan-status').textContent, 'requesting the camera…');
  const vector = { motility: 0.12, lux: 0.4, warmth: 0, respiration: 15, respConfidence: 0.62, hour: 9.5, takenAt: '2026-12-19T09:30:00.000Z' };
  p.cam.pending.shift().resolve(vector);
  await p.flush();
  assert.equal(p.$('scan-status').textContent, 'READ · MOT 0.12 · LUX 0.40 · RESP 15/min (conf 0.62)');
  p.timers.shift()();
  assert.equal(await first, vector);
  assert.equal(p.$('scan-drawer').hidden, true);
  assert.equal(p.counts.rebuilt, 1);
  const local = `${String(new Date(vector.takenAt).getHours()).padStart(2, '0')}:30`;
  assert.equal(p.ctl.readingLine(), `READ ${local} · MOT 0.12 · LUX 0.40 · RESP 15/min`);

  const second = p.ctl.takeReading();
  p.$('scan-cancel').click();
  p.cam.pending.shift().reject(new Error('reading cancelled'));
  await p.flush();
  assert.equal(p.$('scan-status').textContent, 'READING DISMISSED');
  p.timers.shift()();
  assert.equal(await second, null);
  assert.equal(p.ctl.state.vector, vector);
  assert.equal(readStatus({ ...vector, respiration: null }), 'READ · MOT 0.12 · LUX 0.40 · RESP unresolved');

  // A READ ROOM right after DISMISS opens a new reading; the dismissed one leaves its drawer alone.
  const third = p.ctl.takeReading();
  p.$('scan-cancel').click();
  const fourth = p.ctl.takeReading();
  assert.notEqual(fourth, third);
  assert.equal(p.cam.pending.length, 2, 'a second camera reading was asked for');
  assert.equal(p.$('scan-drawer').hidden, false);
  p.cam.pending.shift().reject(new Error('reading cancelled'));
  await p.flush();
  p.timers.shift()();
  assert.equal(await third, null);
  assert.equal(p.$('scan-drawer').hidden, false, 'the new reading keeps its drawer open');
  assert.equal(p.$('scan-status').textContent, 'requesting the camera…');
  const later = { ...vector, lux: 0.7 };
  p.cam.pending.shift().resolve(later);
  await p.flush();
  p.timers.shift()();
  assert.equal(await fourth, later);
  assert.equal(p.ctl.state.vector, later);
  assert.equal(readingLine(null), 'UNREAD — the séance will use the neutral vector');
});

test('toggle begins the composed séance and marks the session; its own end hands the transport back', () => {
  const p = page();
  p.ctl.setProtocol('genus');
  p.ctl.setMinutes(45);
  p.ctl.setMinutes(44);
  p.ctl.setProtocol('other');
  assert.deepEqual([p.ctl.state.protocolId, p.ctl.state.minutes], ['genus', 45]);
  assert.deepEqual(p.ctl.compose(), composeSeance('genus', 45));
  p.ctl.toggle();
  assert.equal(p.seance.active, true);
  assert.deepEqual([p.counts.marked, p.counts.transport], [1, 1]);
  p.seance.elapsed = 45 * 60 - 0.01;
  p.ctl.update(0.05);
  assert.equal(p.seance.active, false);
  assert.equal(p.counts.transport, 2);
});

test('a catalogue séance: the desk takes protocol and minutes, the engine begins on the last reading', () => {
  const p = page();
  const vector = { motility: 0.8, lux: 0.2, warmth: 0.5, respiration: 6, respConfidence: 0.9 };
  p.ctl.state.vector = vector;
  p.ctl.start('sommeil', 10);
  assert.deepEqual([p.ctl.state.protocolId, p.ctl.state.minutes], ['sommeil', 10]);
  assert.equal(p.seance.active, true);
  assert.deepEqual(p.seance.plan, composeSeance('sommeil', 10, vector));
  assert.notDeepEqual(p.seance.plan, composeSeance('sommeil', 10));
  // The caller marks the session and shows the transport; the desk leaves both to it.
  assert.deepEqual([p.counts.marked, p.counts.transport], [0, 0]);
});
