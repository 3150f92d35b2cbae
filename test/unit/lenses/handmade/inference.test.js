// Where the inference runs: the worker when it starts (each frame handed over as a bitmap and
// its answer routed back by id), the page when a worker cannot run the runtime, and a kit
// failure in the worker named by its stage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHandInference, WORKER_RESTARTS, REPLY_DEADLINE_MS, START_DEADLINE_MS } from '../../../../web/src/lenses/handmade/inference.js';
import { fakeWorker } from './fake-worker.js';

const page = () => {
  const started = [];
  return { started, thread: 'page', ready: false, async start(note) { started.push(note); this.ready = true; }, detect: (video, at) => ({ landmarks: [], view: 'direct', at }) };
};

test('the worker senses: notes relayed, frames handed over as bitmaps, answers by id', async () => {
  const w = fakeWorker({ type: 'ready' });
  const notes = [];
  const inf = createHandInference({ makeWorker: () => w, base: 'http://x/', grabFrame: async (v) => ({ bitmapOf: v }), fallback: () => assert.fail('no page') });
  await inf.start((s, d) => notes.push([s, d]));
  assert.equal(inf.thread, 'worker');
  assert.deepEqual(notes.map((n) => n[0]), ['HAND ENGINE WORKER STARTED', 'MODEL FETCHED', 'HAND ENGINE WORKER READY']);
  assert.deepEqual(w.posted[0][0], { type: 'start', base: 'http://x/', platformText: '' });
  const [a, b] = await Promise.all([inf.detect('v1', 1000), inf.detect('v2', 1033)]);
  assert.deepEqual(a, { landmarks: [[{ x: 0.5, y: 0.5, z: 0 }]], view: 'zoomed', ms: 12 });
  assert.ok(b);
  const frame = w.posted[1];
  assert.deepEqual(frame[0], { type: 'frame', id: 1, bitmap: { bitmapOf: 'v1' }, at: 1000 });
  assert.deepEqual(frame[1], [{ bitmapOf: 'v1' }], 'the bitmap is transferred, not copied');
});

test('a worker without WebGL, or none at all, leaves the work to the page, and says so', async () => {
  for (const makeWorker of [() => fakeWorker({ type: 'failed', stage: 'thread', name: 'NoWorkerWebGL', message: 'no WebGL in a worker here' }), () => { throw new Error('no'); }, null]) {
    const p = page();
    const notes = [];
    const inf = createHandInference({ makeWorker, fallback: () => p });
    await inf.start((s, d) => notes.push([s, d]));
    assert.equal(inf.thread, 'page');
    assert.equal(inf.ready, true);
    assert.equal(p.started.length, 1);
    assert.ok(notes.some(([s]) => s === 'HAND ENGINE ON THE PAGE THREAD'));
    assert.equal(inf.detect('v', 5).at, 5, 'the page answers at once');
  }
});

test('a kit failure in the worker fails its stage, and the next start tries the worker again', async () => {
  let made = 0;
  const inf = createHandInference({
    makeWorker: () => { made += 1; return fakeWorker(made === 1 ? { type: 'failed', stage: 'model', name: 'ModelMissing', message: 'model missing' } : { type: 'ready' }); },
    fallback: () => assert.fail('no page'),
  });
  await assert.rejects(inf.start(), (e) => e.stage === 'model' && e.name === 'ModelMissing');
  assert.equal(inf.ready, false);
  await inf.start();
  assert.equal(inf.thread, 'worker');
  assert.equal(made, 2);
});

test('a worker lost while sensing fails the frames it held and is started again; past its restarts the inference reports the loss', async () => {
  const workers = [];
  const pending = new Map();
  let next = 1;
  const timers = { setTimeout: (fn, ms) => { pending.set(next, { fn, ms }); return next++; }, clearTimeout: (id) => pending.delete(id) };
  const inf = createHandInference({
    makeWorker: () => { const w = fakeWorker(); workers.push(w); return w; },
    grabFrame: async () => ({}), fallback: () => assert.fail('no page'), timers,
  });
  const notes = [];
  await inf.start((s, d) => notes.push([s, d]));
  const settle = async () => { for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r)); };
  // A crash with a frame in flight: the frame fails, a new worker starts and answers.
  workers[0].silent = true;
  const held = inf.detect('v', 1);
  await settle();
  workers[0].die('out of memory');
  await assert.rejects(held, (e) => e.name === 'WorkerLost' && /out of memory/.test(e.message));
  assert.ok(workers[0].terminated);
  await settle();
  assert.equal(inf.ready, true);
  assert.equal(inf.failure, null);
  assert.deepEqual((await inf.detect('v', 2)).view, 'zoomed');
  // A worker gone silent is lost once its answer is overdue.
  workers[1].silent = true;
  const overdue = inf.detect('v', 3);
  await settle();
  const deadline = [...pending.values()].find((t) => t.ms === REPLY_DEADLINE_MS);
  deadline.fn();
  await assert.rejects(overdue, /no answer from the worker/);
  await settle();
  assert.equal(workers.length, 1 + WORKER_RESTARTS);
  assert.equal(inf.ready, true);
  // One death past the restarts: no new worker, and the loss is what the sensor reads.
  workers[WORKER_RESTARTS].die('killed');
  await settle();
  assert.equal(workers.length, 1 + WORKER_RESTARTS);
  assert.equal(inf.ready, false);
  assert.equal(inf.failure.name, 'WorkerLost');
  const stages = notes.map((n) => n[0]);
  assert.equal(stages.filter((s) => s === 'HAND ENGINE WORKER RESTARTED').length, WORKER_RESTARTS);
  assert.ok(stages.includes('HAND ENGINE WORKER LOST'));
  // The next start begins afresh.
  await inf.start();
  assert.equal(inf.failure, null);
  assert.equal(inf.thread, 'worker');
  assert.equal(workers.length, 2 + WORKER_RESTARTS);
});

test('a worker that dies while it starts, with an error or silently, is started again twice; a third death fails the start as lost, and the page never infers', async () => {
  const pending = [];
  const timers = { setTimeout: (fn, ms) => { pending.push({ fn, ms }); return pending.length; }, clearTimeout() {} };
  const settle = async () => { for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r)); };
  const rows = [
    // [label, how each of the first workers dies, workers made, started]
    ['one crash at load', ['crash'], 2, true],
    ['a silent start, then a crash', ['silent', 'crash'], 3, true],
    ['three crashes', ['crash', 'crash', 'crash'], 3, false],
  ];
  for (const [label, deaths, made, started] of rows) {
    pending.length = 0;
    const workers = [];
    const inf = createHandInference({
      makeWorker: () => {
        const how = deaths[workers.length];
        const w = fakeWorker();
        if (how) w.silent = true;
        workers.push(w);
        if (how === 'crash') queueMicrotask(() => w.die('SyntaxError: unexpected token'));
        return w;
      },
      fallback: () => assert.fail(`${label}: no page`), timers, grabFrame: async () => ({}),
    });
    const notes = [];
    const start = inf.start((s, d) => notes.push([s, d]));
    start.catch(() => {});
    for (let i = 0; i < 4; i++) {
      await settle();
      const silent = workers.findIndex((w, k) => deaths[k] === 'silent' && !w.terminated);
      const deadline = silent >= 0 ? pending.find((t) => t.ms === START_DEADLINE_MS && !t.fired) : null;
      if (deadline) { deadline.fired = true; deadline.fn(); }
    }
    if (started) {
      await start;
      assert.equal(inf.thread, 'worker', label);
      assert.equal(inf.ready, true, label);
      assert.ok(await inf.detect('v', 1), label);
    } else {
      await assert.rejects(start, (e) => e.name === 'WorkerLost' && e.stage === 'inference', label);
      assert.ok(notes.some(([s]) => s === 'HAND ENGINE WORKER LOST'), label);
    }
    assert.equal(workers.length, made, label);
    assert.equal(notes.filter(([s]) => s === 'HAND ENGINE WORKER RESTARTED').length, made - 1, label);
    assert.ok(!notes.some(([s]) => s === 'HAND ENGINE ON THE PAGE THREAD'), label);
  }
});

test('a restarted worker that dies while it starts uses the second restart before the loss is reported', async () => {
  const workers = [];
  const settle = async () => { for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r)); };
  const inf = createHandInference({
    makeWorker: () => {
      const w = fakeWorker();
      workers.push(w);
      // The second worker (the first restart) crashes while it starts.
      if (workers.length === 2) { w.silent = true; queueMicrotask(() => w.die('crashed at start')); }
      return w;
    },
    grabFrame: async () => ({}), fallback: () => assert.fail('no page'), timers: { setTimeout: () => 0, clearTimeout() {} },
  });
  await inf.start();
  workers[0].die('killed');
  await settle();
  assert.equal(inf.failure, null, 'one restart is left');
  assert.equal(workers.length, 3);
  assert.equal(inf.ready, true);
  workers[2].die('killed again');
  await settle();
  assert.equal(inf.failure.name, 'WorkerLost');
  assert.equal(workers.length, 3);
});
