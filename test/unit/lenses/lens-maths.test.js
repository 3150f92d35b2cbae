import test from 'node:test';
import assert from 'node:assert/strict';
import { bestRational, orbitRadius } from '../../../web/src/lenses/orbital.js';
import { msCase, MS_SEGMENTS, EDGE, traceLevel } from '../../../web/src/lenses/marching-squares.js';
import { targetMode, readModes, blankSlots, liveVoices, plateField, packSlots } from '../../../web/src/lenses/cymatics.js';

test('bestRational finds simple ratios and keeps the smaller q on ties', () => {
  const cases = [
    [1.5, 3, 2], [2, 2, 1], [1.0001, 1, 1], [1.25, 5, 4], [4 / 3, 4, 3], [1, 1, 1],
  ];
  for (const [r, p, q] of cases) {
    const b = bestRational(r);
    assert.deepEqual([b.p, b.q], [p, q], `ratio ${r}`);
  }
  assert.ok(bestRational(1.0001).err < 0.01);
  // Below 1/16 no p reaches 1: the error stays infinite and callers treat it as 0.
  assert.equal(bestRational(55 / 1000).err, Infinity);
  assert.ok(Math.abs(orbitRadius(100, 1, 0) - 18) < 1e-9);
});

test('marching squares: case bits and segments by case', () => {
  assert.equal(msCase(1, 0, 0, 0, 0.5), 8);
  assert.equal(msCase(0, 1, 0, 0, 0.5), 4);
  assert.equal(msCase(0, 0, 1, 0, 0.5), 2);
  assert.equal(msCase(0, 0, 0, 1, 0.5), 1);
  const { TOP: T, RIGHT: R, BOTTOM: B, LEFT: L } = EDGE;
  const table = {
    0: [], 15: [], 1: [L, B], 14: [L, B], 2: [B, R], 13: [B, R], 3: [L, R], 12: [L, R],
    4: [T, R], 11: [T, R], 5: [L, T, B, R], 6: [T, B], 9: [T, B], 7: [L, T], 8: [L, T], 10: [T, R, L, B],
  };
  for (const [k, segs] of Object.entries(table)) assert.deepEqual([...MS_SEGMENTS[k]], segs, `case ${k}`);
});

test('marching squares interpolates crossings and draws a closed ring round a peak', () => {
  const segs = [];
  let at = null;
  const sink = { moveTo: (x, y) => { at = [x, y]; }, lineTo: (x, y) => { segs.push([at, [x, y]]); at = [x, y]; } };
  // One cell, only the bottom-left corner above: left-bottom crossing at the midpoints.
  traceLevel(sink, [0, 0, 1, 0], 2, 2, 0.5, 10, 10);
  assert.deepEqual(segs, [[[0, 5], [5, 10]]]);
  // A 3 × 3 grid with a peak in the middle gives four segments forming a diamond.
  segs.length = 0;
  let moves = 0;
  const counted = { moveTo: (x, y) => { moves++; sink.moveTo(x, y); }, lineTo: sink.lineTo };
  const n = traceLevel(counted, [0, 0, 0, 0, 1, 0, 0, 0, 0], 3, 3, 0.5, 1, 1);
  assert.equal(n, 4);
  assert.ok(moves < 4, 'segments that meet continue one subpath');
  const ends = segs.flat().map(([x, y]) => `${x},${y}`);
  for (const p of new Set(ends)) assert.equal(ends.filter((e) => e === p).length, 2, `endpoint ${p} shared`);
});

test('CYMATICS mode table: petals by ratio to the loudest live voice', () => {
  const cases = [[136.1, 136.1, 0], [204.15, 136.1, 2], [136.1 * 3.25, 136.1, 9], [136.1 * 10, 136.1, 9], [60, 136.1, 0]];
  for (const [f, c, m] of cases) assert.equal(targetMode(f, c).mT, m, `${f}/${c}`);
  assert.ok(Math.abs(targetMode(40, 100).kT - 1.2) < 1e-12);
  assert.ok(Math.abs(targetMode(1600, 100).kT - 6.5) < 1e-12);
});

test('CYMATICS slots: loudest three shape the plate and m cross-fades over 0.8 s', () => {
  const v = (freq, level) => ({ on: true, freq, wave: 'sine', level });
  const voices = [v(100, 0.2), v(150, 0.5), v(300, 0.1), v(400, 0.05), v(500, 0.0005)];
  assert.deepEqual(liveVoices(voices).map((x) => x.freq), [150, 100, 300]);
  const slots = blankSlots();
  assert.equal(readModes(slots, [v(136.1, 0.5)], 0.016), true);
  assert.equal(slots[0].m, 0);
  assert.equal(readModes(slots, [], 0.016), false);
  const s2 = blankSlots();
  readModes(s2, [v(100, 0.5), v(150, 0.4)], 0.1);
  assert.equal(s2[1].m, 2);
  assert.equal(s2[1].mPrev, 0);
  assert.ok(Math.abs(s2[1].mix - 0.125) < 1e-12);
  for (let i = 0; i < 7; i++) readModes(s2, [v(100, 0.5), v(150, 0.4)], 0.1);
  assert.equal(s2[1].mix, 1);
  // A fresh plate (weights near 0) has no field anywhere; one ring mode is radial.
  const P = new Float64Array(15);
  assert.equal(packSlots(blankSlots(), P), 0);
  assert.equal(plateField(P, 0, 0.3, 0.2), 0);
  const one = blankSlots();
  Object.assign(one[0], { w: 1, k: 2, m: 0 });
  const n = packSlots(one, P);
  assert.equal(n, 1);
  assert.ok(Math.abs(plateField(P, n, 0.25, 0) - Math.cos(2 * Math.PI * 0.25)) < 1e-12);
  assert.ok(Math.abs(plateField(P, n, 0, 0.25) - plateField(P, n, 0.25, 0)) < 1e-12);
});

test('the plate field is Σ w·cos(kπr)·cos(mθ) at petal counts 0…9, mid cross-fade and at the centre', () => {
  const slots = blankSlots();
  const P = new Float64Array(15);
  const angleForm = (x, y) => {
    const r = Math.hypot(x, y);
    const th = Math.atan2(y, x);
    let z = 0;
    for (const s of slots) {
      if (!(s.w >= 0.005)) continue;
      const a = (s.mix >= 1 ? 0 : 1 - s.mix) * Math.cos(s.mPrev * th) + Math.min(1, s.mix) * Math.cos(s.m * th);
      z += s.w * Math.cos(s.k * Math.PI * r) * a;
    }
    return z;
  };
  const points = [[0, 0], [0.3, 0.2], [-0.7, 0.1], [0.05, -0.9], [-0.4, -0.4], [0, 0.6], [-0.999, 0]];
  for (let m = 0; m <= 9; m++) {
    Object.assign(slots[0], { w: 0.5, k: 1.2 + 0.5 * m, m, mPrev: 9 - m, mix: 1 });
    Object.assign(slots[1], { w: 0.3, k: 4.1, m: (m + 3) % 10, mPrev: m, mix: 0.35 });
    Object.assign(slots[2], { w: 0.2, k: 6.5, m: 1.5, mPrev: 2, mix: 0.8 });
    const n = packSlots(slots, P);
    for (const [x, y] of points) assert.ok(Math.abs(plateField(P, n, x, y) - angleForm(x, y)) < 1e-9, `m ${m} at ${x}, ${y}`);
  }
});
