// The HANDMADE lens over a fake camera, video and kit: one activation per press, the staged
// failures and their words, the sensing loop's failure ceiling, the camera closed whenever the
// lens, the page or its visibility goes, and the taps and keys routed as the aperture shows them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandProtocol } from '../../../../web/src/hands/hand-protocol.js';
import { HandTutor } from '../../../../web/src/hands/hand-tutor.js';
import { HandFollow } from '../../../../web/src/hands/hand-follow.js';
import { createHandDiagnostics } from '../../../../web/src/hands/hand-diagnostics.js';
import { createHandmadeLens } from '../../../../web/src/lenses/handmade/handmade.js';
import { MAX_INFERENCE_FAILURES, FRAME_CALLBACK_WAIT_MS, ANSWER_WAIT_MS } from '../../../../web/src/lenses/handmade/handmade-sensor.js';
import { createKit, KitError } from '../../../../web/src/lenses/handmade/kit.js';
import { createHandInference, WORKER_RESTARTS } from '../../../../web/src/lenses/handmade/inference.js';
import { fakeWorker } from './fake-worker.js';
import {
  isFailedStatus, diagButtonRect, tutorButtonRect, codexButtonRect, clearTraceButtonRect,
} from '../../../../web/src/lenses/handmade/handmade-layout.js';
import { handStationStripRects } from '../../../../web/src/hands/hand-navigation.js';
import { hand } from '../../../support/hand-fixture.js';

const flush = () => new Promise((r) => setImmediate(r));

function fakeTrack() {
  const listeners = {};
  return {
    readyState: 'live', muted: false, stopped: false,
    stop() { this.stopped = true; this.readyState = 'ended'; },
    addEventListener(type, fn) { listeners[type] = fn; },
    end() { this.readyState = 'ended'; listeners.ended && listeners.ended(); },
  };
}

function setup({ refuse = null, devices = [{ kind: 'videoinput' }], detect = () => ({ landmarks: [] }), kit = null, inference = null, nav = {}, timers = null, defaults = false } = {}) {
  const tracks = [];
  let requests = 0;
  const frameCallbacks = [];
  const video = {
    videoWidth: 640, videoHeight: 480, readyState: 4, currentTime: 0, srcObject: null,
    play: async () => {}, addEventListener() {}, removeEventListener() {},
    requestVideoFrameCallback(cb) { frameCallbacks.push(cb); return frameCallbacks.length; },
    cancelVideoFrameCallback() {},
  };
  const docListeners = {};
  const winListeners = {};
  const doc = {
    visibilityState: 'visible', fullscreenElement: null,
    createElement: () => video,
    addEventListener: (t, fn) => { docListeners[t] = fn; },
    getElementById: () => null,
  };
  const win = { addEventListener: (t, fn) => { winListeners[t] = fn; }, dispatchEvent() {}, Event: class {} };
  let clock = 1000;
  const media = {
    async getUserMedia() {
      requests += 1;
      await flush();
      if (refuse) throw Object.assign(new Error('denied'), { name: refuse });
      const t = fakeTrack();
      tracks.push(t);
      return { getTracks: () => [t], getVideoTracks: () => [t] };
    },
    async enumerateDevices() { return devices; },
  };
  const creations = { n: 0 };
  const landmarker = { detectForVideo: (v, now) => detect(now) };
  const theKit = kit || {
    landmarker: null,
    async landmarker$() { creations.n += 1; await flush(); this.landmarker = landmarker; return landmarker; },
  };
  const logged = [];
  const env = {
    doc, win, nav: { platform: 'Linux x86_64', userAgent: 'test', mediaDevices: media, ...nav },
    now: () => clock, setTimeout: timers ? timers.set : () => 0, clearTimeout: timers ? timers.clear : () => {}, console: { log: (s) => logged.push(s) }, search: () => '',
  };
  const protocol = new HandProtocol();
  const tutor = new HandTutor();
  const follow = new HandFollow();
  const diagnostics = createHandDiagnostics({ now: () => clock, log: { log() {}, info() {}, warn() {}, error() {}, debug() {} }, environment: () => ({ userAgent: 'test', platform: 'Linux' }) });
  const lens = createHandmadeLens({ protocol, tutor, follow, diagnostics, env, ...(defaults ? {} : inference ? { inference } : { kit: theKit }) });
  lens.init();
  const frame = (ms = 34) => {
    clock += ms;
    video.currentTime += ms / 1000;
    const cb = frameCallbacks[frameCallbacks.length - 1];
    cb(clock, { mediaTime: video.currentTime });
  };
  return {
    lens, protocol, tutor, diagnostics, tracks, video, creations, logged, frame,
    requests: () => requests, hide: () => { doc.visibilityState = 'hidden'; docListeners.visibilitychange(); },
    unload: () => winListeners.pagehide(), setNav: (k, v) => { env.nav[k] = v; },
  };
}

async function settle(lens) {
  for (let i = 0; i < 20 && lens.status === 'CALIBRATING'; i++) await flush();
}

// A lens that has sensed one open hand over two camera frames.
async function sensingAHand() {
  const s = setup({ detect: () => ({ landmarks: [hand('open')] }) });
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  s.frame();
  s.frame();
  return s;
}

test('a press opens the sensor once; a second press while calibrating does nothing', async () => {
  const s = setup();
  s.lens.onPointer('down', 400, 300, 800, 600);
  s.lens.onPointer('down', 400, 300, 800, 600);
  assert.equal(s.lens.status, 'CALIBRATING');
  await settle(s.lens);
  assert.equal(s.lens.status, 'OBSERVING');
  assert.equal(s.lens.detail, 'ONE OBJECT MOVES - PITCH ONLY IN NODES - FIST HOLDS');
  assert.equal(s.lens.sensingMode, 'video');
  assert.equal(s.requests(), 1);
  assert.equal(s.creations.n, 1);
});

test('the sensed hand reaches the grammar and the presentation', async () => {
  const s = await sensingAHand();
  assert.equal(s.protocol.observed.length, 1);
  assert.ok(s.diagnostics.report().includes('HAND DETECTED'));
  assert.ok(s.lens.trackingPerformance.samples >= 2);
});

test('each failed stage reads its own status and detail, and offers the diagnosis', async () => {
  const cases = [
    [{ refuse: 'NotAllowedError' }, 'CAMERA CLOSED', 'PERMISSION WAS NOT GIVEN - PRESS TO TRY AGAIN'],
    [{ refuse: 'NotReadableError' }, 'CAMERA STREAM FAILED · NOTREADABLEERROR', 'THE CAMERA DID NOT OPEN - CLOSE OTHER CAMERA APPS AND RETRY'],
    [{ kit: { landmarker: null, landmarker$: async () => { throw new KitError('model', 'ModelMissing', 'model missing: not a ZIP'); } } }, 'MODEL LOAD FAILED', 'MODEL MISSING - THIS BUILD HAS NO HAND MODEL'],
    [{ kit: { landmarker: null, landmarker$: async () => { throw new KitError('runtime', 'WasmLoaderUnavailable', 'x.js -> 200 (a page came back, not a script)'); } } }, 'WASM INITIALIZATION FAILED', 'THE HAND ENGINE RUNTIME DID NOT START - PRESS TO RETRY'],
    [{ kit: { landmarker: null, landmarker$: async () => { throw new KitError('engine', 'Error', 'no'); } } }, 'HAND ENGINE FAILED', 'GPU AND CPU BOTH REFUSED - PRESS TO RETRY'],
  ];
  for (const [options, status, detail] of cases) {
    const s = setup(options);
    s.lens.onPointer('down', 400, 300, 800, 600);
    await settle(s.lens);
    assert.deepEqual([s.lens.status, s.lens.detail], [status, detail]);
    assert.ok(isFailedStatus(s.lens.status));
    assert.ok(s.tracks.every((t) => t.stopped), `${status}: the camera is closed`);
    // COPY DIAGNOSTIC copies, and never starts an activation.
    let copied = null;
    s.setNav('clipboard', { writeText: async (t) => { copied = t; } });
    const r = diagButtonRect(800, 600);
    s.lens.onPointer('down', r.x + 5, r.y + 5, 800, 600);
    await flush();
    assert.match(copied, /status: /);
    assert.equal(s.lens.detail, 'DIAGNOSTIC COPIED - PASTE IT INTO YOUR REPORT');
    assert.equal(s.lens.status, status);
  }
  // WebKitGTK's answer on a machine without a camera: the device list tells it from a busy camera.
  for (const [devices, status, detail] of [
    [[{ kind: 'audioinput' }], 'UNAVAILABLE', 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY'],
    [[{ kind: 'videoinput' }], 'CAMERA STREAM FAILED · OVERCONSTRAINEDERROR', 'THE CAMERA DID NOT OPEN - CLOSE OTHER CAMERA APPS AND RETRY'],
  ]) {
    const s = setup({ refuse: 'OverconstrainedError', devices });
    s.lens.onPointer('down', 400, 300, 800, 600);
    await settle(s.lens);
    assert.deepEqual([s.lens.status, s.lens.detail], [status, detail]);
    assert.match(s.diagnostics.report(), /FAIL CAMERA STREAM OPEN · OverconstrainedError/);
  }
  const none = setup({ nav: { mediaDevices: undefined } });
  none.lens.onPointer('down', 400, 300, 800, 600);
  assert.equal(none.lens.status, 'UNAVAILABLE');
});

test('30 inference failures in a row stop sensing and say so; fewer are forgiven', async () => {
  let failing = true;
  const s = setup({ detect: () => { if (failing) throw new Error('late time stamp'); return { landmarks: [] }; } });
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  for (let i = 0; i < MAX_INFERENCE_FAILURES - 1; i++) s.frame();
  failing = false;
  s.frame();
  failing = true;
  for (let i = 0; i < MAX_INFERENCE_FAILURES - 1; i++) s.frame();
  assert.equal(s.lens.status, 'OBSERVING');
  s.frame();
  assert.deepEqual([s.lens.status, s.lens.detail], ['INFERENCE FAILED', 'THE HAND ENGINE KEEPS REFUSING FRAMES - PRESS TO RETRY']);
  assert.equal(s.lens.active, false);
  assert.ok(s.tracks[0].stopped);
});

test('the camera closes when the lens is left (even mid-start), the page is hidden or unloads, or its track ends', async () => {
  const mid = setup();
  mid.lens.onPointer('down', 400, 300, 800, 600);
  mid.lens.deactivate();
  await flush();
  await flush();
  assert.equal(mid.lens.status, 'IDLE');
  assert.ok(mid.tracks.every((t) => t.stopped));
  for (const leave of ['hide', 'unload', 'deactivate']) {
    const s = setup();
    s.lens.onPointer('down', 400, 300, 800, 600);
    await settle(s.lens);
    if (leave === 'deactivate') s.lens.deactivate(); else s[leave]();
    assert.equal(s.lens.status, 'IDLE', leave);
    assert.ok(s.tracks[0].stopped, leave);
  }
  const s = setup();
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  s.tracks[0].end();
  assert.deepEqual([s.lens.status, s.lens.detail], ['CAMERA TRACK ENDED', 'THE CAMERA WAS TAKEN AWAY - PRESS TO RETRY']);
});

test('the camera closed on page hide takes the hands with it; back on the page a press opens it again', async () => {
  const s = await sensingAHand();
  assert.equal(s.protocol.observed.length, 1);
  s.hide();
  assert.equal(s.lens.status, 'IDLE');
  assert.equal(s.protocol.observed.length, 0);
  assert.equal(s.protocol.readout(), 'NO HAND — THE LAST STATE HOLDS');
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  s.frame();
  assert.equal(s.lens.status, 'OBSERVING');
  assert.equal(s.protocol.observed.length, 1);
  assert.equal(s.requests(), 2);
});

test('Shift+1 enters APERTURE and opens the sensor; Escape steps back, then falls through', async () => {
  const s = setup();
  assert.equal(s.lens.onKey({ code: 'Digit1', key: '!', shiftKey: true }), true);
  assert.equal(s.protocol.station.id, 'aperture');
  assert.equal(s.lens.instrumentContext, 'aperture');
  assert.equal(s.lens.status, 'CALIBRATING');
  assert.equal(s.lens.onKey({ code: 'Digit5', key: '%', shiftKey: true }), false);
  assert.equal(s.lens.onKey({ code: 'Escape', key: 'Escape' }), true);
  assert.equal(s.protocol.phase, 'home');
  assert.equal(s.lens.onKey({ code: 'Escape', key: 'Escape' }), false);
  await settle(s.lens);
});

test('with the codex open a tap on a station only closes it; the strip under the tutor takes no taps', async () => {
  const s = setup();
  const [w, h] = [800, 600];
  const c = codexButtonRect(w);
  s.lens.onPointer('down', c.x + 5, c.y + 5, w, h);
  assert.equal(s.lens.codexOpen, true);
  s.lens.onPointer('down', w * 0.25, h * 0.36, w, h);
  assert.equal(s.lens.codexOpen, false);
  assert.equal(s.protocol.phase, 'home');
  s.protocol.enterStation(0, 'DIRECT');
  const t = tutorButtonRect(w);
  s.lens.onPointer('down', t.x + 5, t.y + 5, w, h);
  assert.equal(s.tutor.active, true);
  const box = handStationStripRects(w, h)[2];
  s.lens.onPointer('down', box.x + 5, box.y + 5, w, h);
  assert.equal(s.protocol.station.id, 'aperture');
  // CLEAR TRACE is not drawn under the tutor's plate, so it takes no tap there either.
  s.lens.ghostOn = true;
  s.protocol.recorder.trace.push({ t: 0, x: 0.5, y: 0.5 }, { t: 0.1, x: 0.5, y: 0.5 });
  const clear = clearTraceButtonRect(w);
  s.lens.onPointer('down', clear.x + 5, clear.y + 5, w, h);
  assert.equal(s.protocol.recorder.trace.length, 2);
  s.tutor.stop();
  s.lens.onPointer('down', clear.x + 5, clear.y + 5, w, h);
  assert.equal(s.protocol.recorder.trace.length, 0);
  await settle(s.lens);
});

test('the kit is made once however many ask, a failure frees the next try, and a page instead of the model is refused', async () => {
  let made = 0;
  const zip = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2]);
  let modelBytes = new Uint8Array([0x3c, 0x21, 0x64, 0x6f]); // "<!do"
  let loader = 'var Module=...';
  const mod = {
    FilesetResolver: { isSimdSupported: async () => true, forVisionTasks: async (root) => ({ root }) },
    HandLandmarker: { createFromOptions: async () => { made += 1; await flush(); return { made }; } },
  };
  const fetcher = async (url) => (url.endsWith('.task')
    ? { ok: true, status: 200, arrayBuffer: async () => modelBytes.buffer.slice(0) }
    : { ok: true, status: 200, text: async () => loader });
  const kit = createKit({ importer: async () => mod, fetcher, platformText: 'Linux', makeCanvas: () => undefined });
  await assert.rejects(kit.landmarker$(), (e) => e.stage === 'model' && e.name === 'ModelMissing' && /^model missing/.test(e.message));
  loader = '<!doctype html>';
  await assert.rejects(kit.landmarker$(), (e) => e.stage === 'runtime' && /\(a page came back, not a script\)$/.test(e.message));
  loader = 'var Module=...';
  modelBytes = zip;
  const [a, b] = await Promise.all([kit.landmarker$(), kit.landmarker$()]);
  assert.equal(a, b);
  assert.equal(made, 1);
  assert.equal(await kit.landmarker$(), a);
  assert.equal(made, 1);
});

test('a worker that dies while sensing is started again; lost past its restarts the lens fails at once, forgets the hand and says so', async () => {
  const workers = [];
  const inference = createHandInference({
    makeWorker: () => { const w = fakeWorker({ type: 'ready' }, [hand('open')]); workers.push(w); return w; },
    grabFrame: async () => ({}), fallback: () => assert.fail('no page'), timers: { setTimeout: () => 0, clearTimeout() {} },
  });
  const s = setup({ inference });
  const sensed = async () => { s.frame(); for (let i = 0; i < 5; i++) await flush(); };
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  assert.equal(s.lens.status, 'OBSERVING');
  await sensed();
  assert.equal(s.protocol.observed.length, 1);
  for (let i = 0; i < WORKER_RESTARTS; i++) {
    workers[workers.length - 1].die('the worker crashed');
    await sensed();
    await sensed();
    assert.equal(s.lens.status, 'OBSERVING', `restart ${i + 1}`);
  }
  assert.equal(workers.length, 1 + WORKER_RESTARTS);
  workers[workers.length - 1].die('out of memory');
  await sensed();
  assert.deepEqual([s.lens.status, s.lens.detail], ['INFERENCE FAILED', 'THE HAND ENGINE KEEPS REFUSING FRAMES - PRESS TO RETRY']);
  assert.equal(s.lens.active, false);
  assert.equal(s.protocol.observed.length, 0, 'no hand stays frozen in the grammar');
  assert.ok(s.tracks[0].stopped, 'the camera is closed');
  assert.match(s.diagnostics.report(), /FAIL INFERENCE FAILED · WorkerLost: the hand engine worker died 3 times: out of memory/);
  // The next press starts a new worker and senses again.
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  assert.equal(s.lens.status, 'OBSERVING');
  assert.equal(workers.length, 2 + WORKER_RESTARTS);
  await sensed();
  assert.equal(s.protocol.observed.length, 1);
});

test('with a worker available the lens infers in it, never on the page\'s thread', async () => {
  const saved = { Worker: globalThis.Worker, createImageBitmap: globalThis.createImageBitmap };
  const workers = [];
  globalThis.Worker = function FakeWorker(url) { const w = fakeWorker({ type: 'ready' }, [hand('open')]); w.url = String(url); workers.push(w); return w; };
  globalThis.createImageBitmap = async (video) => ({ frameOf: video });
  try {
    // The lens as the page makes it: no kit and no inference handed in.
    const s = setup({ inference: null, kit: null, defaults: true });
    s.lens.onPointer('down', 400, 300, 800, 600);
    await settle(s.lens);
    for (let i = 0; i < 5; i++) await flush();
    assert.equal(s.lens.status, 'OBSERVING', s.lens.detail);
    s.frame();
    for (let i = 0; i < 5; i++) await flush();
    assert.equal(s.lens.sensingThread, 'worker');
    assert.equal(workers.length, 1);
    assert.match(workers[0].url, /inference-worker\.js$/);
    assert.ok(workers[0].posted.some(([m, transfer]) => m.type === 'frame' && transfer.length === 1), 'the frame went to the worker');
    assert.equal(s.protocol.observed.length, 1);
    assert.doesNotMatch(s.diagnostics.report(), /ON THE PAGE THREAD/);
  } finally {
    globalThis.Worker = saved.Worker;
    globalThis.createImageBitmap = saved.createImageBitmap;
  }
});

test('an inference off the page: one frame at a time, answers ingested in order with their frame\'s time', async () => {
  const answers = [];
  const inference = {
    thread: 'worker', ready: false,
    async start() { this.ready = true; },
    detect(video, at) { return new Promise((resolve) => answers.push({ at, resolve })); },
  };
  const s = setup({ inference });
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  assert.equal(s.lens.sensingThread, 'worker');
  s.frame();
  s.frame();
  s.frame();
  assert.equal(answers.length, 1, 'frames that come while an inference runs are skipped');
  assert.equal(s.lens.trackingPerformance.samples, 1);
  answers[0].resolve({ landmarks: [hand('open')], view: 'direct', ms: 40 });
  await flush();
  assert.equal(s.protocol.observed.length, 1);
  assert.equal(s.protocol.now, answers[0].at / 1000);
  assert.equal(s.lens.trackingPerformance.inferenceMs, 40);
  s.frame();
  assert.equal(answers.length, 2);
  // Left mid-inference: the late answer changes nothing.
  s.lens.deactivate();
  answers[1].resolve({ landmarks: [hand('open')], view: 'direct', ms: 40 });
  await flush();
  assert.equal(s.protocol.observed.length, 0);
});

test('frame callbacks that never come hand the sensing to a chain of timers', async () => {
  const pending = new Map();
  let next = 1;
  const timers = { set: (fn, ms) => { pending.set(next, { fn, ms }); return next++; }, clear: (id) => pending.delete(id) };
  const s = setup({ timers, detect: () => ({ landmarks: [hand('open')] }) });
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  assert.equal(s.lens.sensingMode, 'video');
  const [id, watchdog] = [...pending].find(([, t]) => t.ms === FRAME_CALLBACK_WAIT_MS);
  pending.delete(id);
  watchdog.fn();
  assert.equal(s.lens.sensingMode, 'timer');
  assert.match(s.diagnostics.report(), /FRAME CALLBACKS SILENT/);
  const [tickId, tick] = [...pending].find(([, t]) => t.ms === 0);
  pending.delete(tickId);
  s.video.currentTime += 0.04;
  tick.fn();
  assert.equal(s.protocol.observed.length, 1);
});

test('an inference that stops answering: within a second the lens shows it waits and holds no hand; an answer brings it back', async () => {
  const answers = [];
  const inference = {
    thread: 'worker', ready: false,
    async start() { this.ready = true; },
    detect() { return new Promise((resolve) => answers.push(resolve)); },
  };
  const s = setup({ inference });
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  s.frame();
  answers.shift()({ landmarks: [hand('open')], view: 'direct', ms: 30 });
  await flush();
  assert.equal(s.protocol.observed.length, 1);
  // The next frame goes out and nothing comes back; frames keep arriving from the camera.
  s.frame();
  let waited = 0;
  while (s.lens.status === 'OBSERVING' && waited < 3000) { s.frame(); waited += 34; }
  assert.equal(s.lens.status, 'WAITING');
  assert.ok(waited <= ANSWER_WAIT_MS + 34, `waited ${waited} ms`);
  assert.equal(s.lens.detail, 'THE HAND ENGINE HAS NOT ANSWERED FOR A SECOND - THE LAST STATE HOLDS');
  assert.equal(s.protocol.observed.length, 0, 'no frozen hand is held');
  assert.equal(s.lens.active, true, 'the sensor still waits for its answer');
  assert.match(s.diagnostics.report(), /HAND ENGINE WAITING/);
  answers.shift()({ landmarks: [hand('open')], view: 'direct', ms: 30 });
  await flush();
  assert.deepEqual([s.lens.status, s.protocol.observed.length], ['OBSERVING', 1]);
});

test('a start whose worker keeps dying fails as INFERENCE FAILED after its two restarts, and the page never infers', async () => {
  const workers = [];
  const inference = createHandInference({
    makeWorker: () => { const w = fakeWorker(); w.silent = true; workers.push(w); queueMicrotask(() => w.die('crashed at start')); return w; },
    grabFrame: async () => ({}), fallback: () => assert.fail('no page'), timers: { setTimeout: () => 0, clearTimeout() {} },
  });
  const s = setup({ inference });
  s.lens.onPointer('down', 400, 300, 800, 600);
  await settle(s.lens);
  for (let i = 0; i < 10 && s.lens.status === 'CALIBRATING'; i++) await flush();
  assert.deepEqual([s.lens.status, s.lens.active], ['INFERENCE FAILED', false]);
  assert.equal(workers.length, 1 + WORKER_RESTARTS);
  assert.ok(s.tracks[0].stopped);
  assert.match(s.diagnostics.report(), /FAIL INFERENCE FAILED · WorkerLost/);
});
