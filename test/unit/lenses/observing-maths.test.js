import test from 'node:test';
import assert from 'node:assert/strict';
import { growArbor, pointAlong, emissionRate, createNeuralLens } from '../../../web/src/lenses/neural.js';
import { lineCount, stepAxis } from '../../../web/src/lenses/magnetic.js';
import { breathCaption } from '../../../web/src/lenses/breathlens.js';
import {
  specimenTintKey, frameUrl, frameAt, targetSpeed, stepSpring, createSpecimenLens, SPECIMEN_FRAMES,
} from '../../../web/src/lenses/specimen.js';
import { blurPixels } from '../../../web/src/lenses/specimen-bloom.js';

// A 2D context that draws nothing and keeps the texts written on it.
function fakeContext() {
  const texts = [];
  const ctx = new Proxy({ texts }, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === 'fillText') return (t) => texts.push(t);
      if (key === 'measureText') return (t) => ({ width: String(t).length * 5 });
      if (key === 'getImageData') return (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4) });
      if (key === 'createRadialGradient') return () => ({ addColorStop() {} });
      if (key === 'canvas') {
        return { width: 600, height: 600, ownerDocument: { createElement: () => ({ width: 1, height: 1, getContext: () => fakeContext() }) } };
      }
      return () => {};
    },
    set(target, key, value) {
      target[key] = value;
      return true;
    },
  });
  return ctx;
}
globalThis.Path2D ??= class { moveTo() {} lineTo() {} arc() {} };

const state = (extra = {}) => ({ t: 1, dt: 1 / 60, amp: 0, breath: { value: 0 }, voices: [], engaged: true, pokes: [], ...extra });

test('NEURAL: the same seed grows the same arbor, another seed another', () => {
  const a = growArbor(417);
  const b = growArbor(417);
  const c = growArbor(418);
  assert.ok(a.length > 50);
  assert.deepEqual(a.map((p) => p.length), b.map((p) => p.length));
  assert.notDeepEqual(a.map((p) => p.length), c.map((p) => p.length));
  for (const path of a) {
    assert.deepEqual([path.pts[0], path.pts[1]], [0, 0], 'every path starts at the cell body');
    assert.equal(path.pts.length, 2 * path.cum.length);
  }
  const lens = createNeuralLens({ now: () => 12417.8 });
  lens.init();
  assert.equal(lens.seed, 417);
});

test('NEURAL: a point along a path interpolates its segments', () => {
  const path = { pts: Float64Array.from([0, 0, 1, 0, 1, 0, 1, 2]), cum: Float64Array.from([0, 1, 1, 3]), length: 3 };
  const out = [0, 0];
  const cases = [[0, [0, 0]], [0.5, [0.5, 0]], [1, [1, 0]], [2, [1, 1]], [3, [1, 2]], [9, [1, 2]], [-1, [0, 0]]];
  for (const [d, xy] of cases) assert.deepEqual(pointAlong(path, d, out).slice(), xy, `d ${d}`);
  assert.equal(emissionRate(1, [], 1), 0);
  assert.ok(Math.abs(emissionRate(0.5, [{ freq: 136.1 }], 0.5) - 0.5 * 5 * 0.9) < 1e-9);
});

test('NEURAL: a poke launches exactly one pulse however many frames it lives', () => {
  const lens = createNeuralLens({ now: () => 5, random: () => 0.5 });
  lens.init();
  const ctx = fakeContext();
  const pokes = [{ x: 10, y: 10, age: 0 }];
  for (let f = 0; f < 30; f++) lens.render(ctx, 800, 600, state({ pokes }));
  assert.equal(lens.pulses.length, 1);
  assert.equal(pokes[0].neural, true);
  lens.drawLabels(ctx);
  assert.match(ctx.texts.at(-1), /^ARBOR \d+ · PULSES 1$/);
});

test('MAGNETIC: 14 lines in silence, 28 at full amplitude; the axis follows the breath', () => {
  assert.equal(lineCount(0), 14);
  assert.equal(lineCount(1), 28);
  for (const [breath, target] of [[0, -0.25], [1, 0.25]]) {
    let axis = 0;
    for (let i = 0; i < 2000; i++) axis = stepAxis(axis, breath);
    assert.ok(Math.abs(axis - target) < 1e-6, `breath ${breath}: ${axis}`);
  }
});

test('BREATH: the caption writes the hold only when there is one', () => {
  const cases = [
    [{ phase: 'EX', inhale: 4, hold: 0, exhale: 6, cyclePhase: 0.7321 }, 'EX · 4:6 · φ 0.73'],
    [{ phase: 'IN', inhale: 4, hold: 2, exhale: 6, cyclePhase: 0.1 }, 'IN · 4:2:6 · φ 0.10'],
    [{ value: 0.3 }, 'IN · 0:0 · φ 0.00'],
  ];
  for (const [b, text] of cases) assert.equal(breathCaption(b), text);
});

test('SPECIMEN: tint keys, frame names, turning and the squash spring', () => {
  assert.equal(specimenTintKey('specimen2', 12, 0.86), 'specimen2:12:iron');
  assert.equal(specimenTintKey('specimen2', 12, 0.85), 'specimen2:12:amber');
  assert.equal(frameUrl('assets/', 'specimen', 0), 'assets/specimen/frame_0001.webp');
  assert.equal(frameUrl('assets/', 'specimen', 59, 2), 'assets/specimen/frame_0060.webp?r=2');
  assert.deepEqual([frameAt(0), frameAt(0.999), frameAt(1), frameAt(-0.01), frameAt(2.5)], [0, 59, 0, 59, 30]);
  assert.ok(Math.abs(targetSpeed(136.1, 0) - 0.085) < 1e-12);
  const s = { value: 1, velocity: -1 };
  for (let i = 0; i < 600; i++) stepSpring(s, 1 / 60);
  assert.ok(Math.abs(s.value - 1) < 1e-3 && Math.abs(s.velocity) < 1e-2, 'the spring settles at 1');
});

test('SPECIMEN: the bloom blur keeps colour at the edges and spreads alpha', () => {
  const w = 9;
  const data = new Uint8ClampedArray(w * w * 4);
  const mid = (4 * w + 4) * 4;
  data.set([200, 100, 50, 255], mid);
  blurPixels(data, w, w, 1, 1);
  assert.ok(data[mid + 3] < 255 && data[mid + 3] > 0);
  const side = (4 * w + 5) * 4;
  assert.ok(data[side + 3] > 0, 'alpha spreads');
  assert.deepEqual([data[side], data[side + 1], data[side + 2]], [200, 100, 50], 'no dark fringe from clear pixels');
});

// A frame server for the specimen lens: `fail(url)` says which requests answer 404.
function frameServer(fail = () => false) {
  const requests = [];
  const timers = [];
  const closed = [];
  const opts = {
    base: 'assets/',
    fetchFn: async (url) => {
      requests.push(url);
      return fail(url) ? { ok: false } : { ok: true, blob: async () => url };
    },
    decode: async (url) => ({ width: 600, height: 600, url, close() { closed.push(url); } }),
    later: (fn, ms) => timers.push({ fn, ms }),
    now: () => 0,
    makeCanvas: (w, h) => ({ width: w, height: h, getContext: () => fakeContext() }),
  };
  return { requests, timers, closed, opts };
}
const settle = () => new Promise((r) => setImmediate(r));
// The foot note of one render, read top to bottom (it may wrap; its lines are drawn bottom-up).
function footNoteOf(lens, ctx, w, h, s) {
  const from = ctx.texts.length;
  lens.render(ctx, w, h, s);
  return ctx.texts.slice(from).reverse().join(' ');
}

test('SPECIMEN: only the form in use is decoded; leaving the lens gives it back', async () => {
  const srv = frameServer();
  const lens = createSpecimenLens(srv.opts);
  const ctx = fakeContext();
  lens.render(ctx, 800, 600, state());
  assert.equal(ctx.texts[0], 'RECEIVING FORM II · METAMORPH · 0/60');
  for (let i = 0; i < 5; i++) await settle();
  assert.equal(lens.decodedBytes, SPECIMEN_FRAMES * 600 * 600 * 4);
  assert.match(footNoteOf(lens, ctx, 800, 600, state()), /^FORM II · METAMORPH · Y\(3,2\)·Y\(5,3\)·Y\(6,4\)·Y\(4,0\) phase-flow · \d+\/60 · GENERATED FRAMES · press 8 to alternate$/);
  lens.alternate();
  const receiving = footNoteOf(lens, ctx, 800, 600, state());
  assert.equal(srv.closed.length, 60, 'the other form is released when this one is shown');
  assert.equal(receiving, 'RECEIVING FORM I · TURNTABLE · 0/60');
  for (let i = 0; i < 5; i++) await settle();
  assert.equal(lens.decodedBytes, SPECIMEN_FRAMES * 600 * 600 * 4);
  lens.deactivate();
  assert.equal(srv.timers.length, 1);
  srv.timers[0].fn();
  assert.equal(lens.decodedBytes, 0);
  assert.equal(srv.closed.length, 120);
});

test('SPECIMEN: a frame that keeps failing is asked for three more times, then the form is absent', async () => {
  const srv = frameServer((url) => url.includes('frame_0007'));
  const lens = createSpecimenLens(srv.opts);
  const ctx = fakeContext();
  lens.render(ctx, 800, 600, state());
  for (let round = 0; round < 4; round++) {
    for (let i = 0; i < 5; i++) await settle();
    const retries = srv.timers.splice(0);
    if (round < 3) {
      assert.equal(retries.length, 1, `retry ${round + 1}`);
      assert.equal(retries[0].ms, 2000);
      retries[0].fn();
    } else assert.equal(retries.length, 0);
  }
  assert.deepEqual(srv.requests.filter((u) => u.includes('frame_0007')), [
    'assets/specimen2/frame_0007.webp', 'assets/specimen2/frame_0007.webp?r=1',
    'assets/specimen2/frame_0007.webp?r=2', 'assets/specimen2/frame_0007.webp?r=3',
  ]);
  assert.equal(footNoteOf(lens, ctx, 800, 600, state()), 'SPECIMEN ABSENT — the generated frames of specimen2 did not load');
});
