import test from 'node:test';
import assert from 'node:assert/strict';
import { addOffsetPairs, deviceScale } from '../../../web/src/lenses/topology.js';
import { ContourSet } from '../../../web/src/lenses/marching-squares.js';

test('deviceScale reads a plain uniform scale and answers 1 for anything else', () => {
  const ctx = (a, b, c, d) => ({ getTransform: () => ({ a, b, c, d }) });
  const cases = [[ctx(1, 0, 0, 1), 1], [ctx(2, 0, 0, 2), 2], [ctx(1.5, 0, 0, 1.5), 1.5],
    [ctx(2, 0, 0, 1), 1], [ctx(0, 1, -1, 0), 1], [{}, 1]];
  for (const [c, want] of cases) assert.equal(deviceScale(c), want);
});

test('offset pairs shift each segment both ways along its normal and skip empty ones', () => {
  const set = new ContourSet(1);
  set.reset();
  set.push(0, 0, 0, 10, 0);
  set.push(0, 20, 20, 20, 20);
  set.push(0, 0, 0, 3, 4);
  const lines = [];
  let at = null;
  addOffsetPairs({ moveTo: (x, y) => { at = [x, y]; }, lineTo: (x, y) => lines.push([...at, x, y]) }, set, 0, 0.25);
  const round = (l) => l.map((v) => Math.round(v * 1e9) / 1e9 + 0);
  assert.deepEqual(lines.map(round), [
    [0, 0.25, 10, 0.25], [0, -0.25, 10, -0.25],
    [-0.2, 0.15, 2.8, 4.15], [0.2, -0.15, 3.2, 3.85],
  ]);
});
