import test from 'node:test';
import assert from 'node:assert/strict';
import { createContourPainter } from '../../../web/src/lenses/contour-painter.js';
import { ContourSet } from '../../../web/src/lenses/marching-squares.js';
import { lineShape } from '../../../web/src/lenses/contour-strokes.js';

// A worker that keeps the jobs it is handed and answers when told to.
function heldWorker() {
  const jobs = [];
  const w = {
    jobs,
    postMessage(job) { jobs.push(job); },
    answer(job, extra = {}) { w.onmessage({ data: { id: job.id, t: job.t, w: job.w, h: job.h, segs: job.segs, bitmap: { job: job.id, close() { this.closed = true; } }, ...extra } }); },
    terminate() { w.terminated = true; },
  };
  return w;
}

function levels() {
  const set = new ContourSet(2);
  set.reset();
  set.push(0, 0, 0, 10, 0);
  set.push(1, 5, 5, 5, 9);
  set.push(1, 1, 1, 2, 2);
  return set;
}

const FRAME = { w: 40, h: 30, scale: 1, ground: '#141218' };

test('one job at a time, the levels packed in order; the newest surface shown only at its size and near its frame', () => {
  const worker = heldWorker();
  const p = createContourPainter({ makeWorker: () => worker });
  const set = levels();
  assert.equal(p.post(set, [1, 0], ['a', 'b'], { ...FRAME, t: 1 }), true);
  assert.equal(p.post(set, [1, 0], ['a', 'b'], { ...FRAME, t: 1.02 }), false, 'busy');
  const [job] = worker.jobs;
  assert.deepEqual([...job.counts], [1, 2]);
  assert.deepEqual([...job.segs.subarray(0, 12)], [0, 0, 10, 0, 5, 5, 5, 9, 1, 1, 2, 2]);
  assert.equal(p.surface(40, 30, 1), null, 'nothing drawn yet');
  worker.answer(job);
  assert.equal(p.surface(40, 30, 1.1).job, 1);
  assert.equal(p.surface(41, 30, 1.1), null, 'another size');
  assert.equal(p.surface(40, 30, 3), null, 'a frame far off');
  // The answered buffer is filled again, and a newer surface closes the one it replaces.
  assert.equal(p.post(set, [0, 1], ['a', 'b'], { ...FRAME, t: 1.2 }), true);
  assert.equal(worker.jobs[1].segs, job.segs);
  const first = p.surface(40, 30, 1.2);
  worker.answer(worker.jobs[1]);
  assert.equal(first.closed, true);
  assert.deepEqual(p.counts, { posted: 2, received: 2, shown: 2 });
  // Left, it lets go of its surface and of the one still being drawn, and tells the worker so.
  const held = p.surface(40, 30, 1.2);
  p.post(set, [0, 1], ['a', 'b'], { ...FRAME, t: 1.3 });
  p.release();
  assert.equal(held.closed, true);
  assert.equal(worker.jobs.at(-1).release, true);
  worker.answer(worker.jobs[2]);
  assert.equal(p.surface(40, 30, 1.3), null);
});

test('no worker, one that cannot start, or one that fails: the lens strokes for itself', () => {
  for (const makeWorker of [() => null, () => { throw new Error('no workers here'); }]) {
    const p = createContourPainter({ makeWorker });
    assert.equal(p.post(levels(), [0, 1], ['a', 'b'], { ...FRAME, t: 0 }), false);
    assert.equal(p.usable, false);
  }
  const worker = heldWorker();
  const p = createContourPainter({ makeWorker: () => worker });
  p.post(levels(), [0, 1], ['a', 'b'], { ...FRAME, t: 0 });
  worker.answer(worker.jobs[0]);
  worker.onerror(new Error('lost'));
  assert.equal(p.usable, false);
  assert.equal(worker.terminated, true);
  assert.equal(p.surface(40, 30, 0), null);
  assert.equal(p.post(levels(), [0, 1], ['a', 'b'], { ...FRAME, t: 0 }), false);
});

test('a 1 px line: one stroke at ratio 1, a device hairline above it, two of them from 1.5', () => {
  const cases = [[1, { width: 1, ink: 1, offset: 0 }], [1.25, { width: 0.999 / 1.25, ink: 1.25 * 1.12, offset: 0 }], [2, { width: 0.999 / 2, ink: 1.12, offset: 0.25 }]];
  for (const [scale, want] of cases) {
    const got = lineShape(scale);
    for (const k of Object.keys(want)) assert.ok(Math.abs(got[k] - want[k]) < 1e-12, `${scale} ${k}: ${got[k]}`);
  }
});
