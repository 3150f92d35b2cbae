import { test } from 'node:test';
import assert from 'node:assert/strict';
import { growTerrain, intentionAt, isFlick, bankPigment, readingRows } from '../../../web/src/pages/wander.js';

test('the terrain is fixed by the seed: smoothed heights, the far ridge offset by 29, one drift', () => {
  const a = growTerrain(305419896);
  assert.deepEqual(a, growTerrain(305419896));
  assert.notDeepEqual(a.heights, growTerrain(7).heights);
  assert.equal(a.heights.length, 96);
  assert.ok(Math.abs(a.far[0] - (0.32 + 0.3 * a.heights[29])) < 1e-12);
  assert.ok(Math.abs(a.far[95] - (0.32 + 0.3 * a.heights[28])) < 1e-12);
  assert.ok(a.drift >= -1 && a.drift < 1);
  assert.ok(a.heights.every((h) => h >= 0 && h < 1));
});

test('the horizon: zone top is 0, zone bottom 100, clamped beyond', () => {
  const rows = [[0.24 * 1000, 0], [0.78 * 1000, 100], [0.51 * 1000, 50], [0, 0], [1000, 100]];
  for (const [y, want] of rows) assert.ok(Math.abs(intentionAt(y, 1000) - want) < 1e-9, `${y}`);
});

test('a flick: fast, wide and mostly sideways', () => {
  const rows = [[100, 10, 300, true], [-100, 0, 300, true], [100, 10, 700, false], [100, 60, 300, false], [80, 0, 100, false]];
  for (const [dx, dy, ms, want] of rows) assert.equal(isFlick(dx, dy, ms), want, `${dx},${dy},${ms}`);
});

test('each bank has its pigment; an unknown bank is dust', () => {
  const rows = [['repos', 'copper'], ['derive', 'dust'], ['clarte', 'amber'], ['rituel', 'smoke'], ['vaste', 'sage'], ['nope', 'dust'], [null, 'dust'], ['__proto__', 'dust']];
  for (const [bank, pigment] of rows) assert.equal(bankPigment(bank), pigment, String(bank));
});

test('the horizon\'s lower readings stay under it while they clear the page\'s texts, and go above it when not', () => {
  // [horizon, floor, wide, intention, quantities, hint]
  const rows = [
    [400, 664, false, 392, 416, 434], [630, 664, false, 622, 646, 604], [640, 664, false, 632, 614, 596], [658, 664, false, 650, 632, 614],
    [700, 664, false, 654, 636, 618], [400, 800, true, 392, 392, 434], [780, 800, true, 772, 772, 754],
  ];
  for (const [hy, floor, wide, intention, quantities, hint] of rows) {
    assert.deepEqual(readingRows(hy, floor, wide), { intention, quantities, hint }, `${hy} ${floor} ${wide}`);
  }
  for (let hy = 200; hy <= 720; hy += 7) {
    const r = readingRows(hy, 664, false);
    assert.ok(Math.max(r.intention, r.quantities, r.hint) + 4 <= 664, `${hy}`);
    assert.equal(new Set([r.intention, r.quantities, r.hint]).size, 3, `${hy}`);
  }
});
