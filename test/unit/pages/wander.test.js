import { test } from 'node:test';
import assert from 'node:assert/strict';
import { growTerrain, intentionAt, isFlick, bankPigment } from '../../../web/src/pages/wander.js';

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
