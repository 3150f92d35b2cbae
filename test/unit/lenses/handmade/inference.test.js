// Where the inference runs: the worker when it starts (each frame handed over as a bitmap and
// its answer routed back by id), the page when a worker cannot run the runtime, and a kit
// failure in the worker named by its stage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHandInference } from '../../../../web/src/lenses/handmade/inference.js';

// A worker that answers the start with `startReply` and each frame with one hand.
function fakeWorker(startReply) {
  const w = {
    posted: [], terminated: false,
    postMessage(m, transfer) {
      w.posted.push([m, transfer]);
      const reply = (data) => queueMicrotask(() => w.onmessage({ data }));
      if (m.type === 'start') {
        reply({ type: 'note', stage: 'MODEL FETCHED', details: { bytes: 9 } });
        reply(startReply);
      } else if (m.type === 'frame') reply({ type: 'result', id: m.id, landmarks: [[{ x: 0.5, y: 0.5, z: 0 }]], view: 'zoomed', ms: 12 });
    },
    terminate() { w.terminated = true; },
  };
  return w;
}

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
