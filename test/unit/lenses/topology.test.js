import test from 'node:test';
import assert from 'node:assert/strict';
import { addOffsetPairs, deviceScale, createTerrain, tableSin } from '../../../web/src/lenses/topology.js';
import { fbm3 } from '../../../web/src/util/noise.js';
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

test('the kept terrain equals fbm3 through slice changes, jumps and time running back', () => {
  const xs = Float64Array.of(0, 0.7, 1.9, 2.4);
  const ys = Float64Array.of(0, 1.3, 2.4);
  const terrainAt = createTerrain(xs, ys);
  // 0.98 → 1.02 crosses a whole z on every octave; then a jump forward and one back.
  for (const z of [0, 0.2, 0.98, 1.02, 1.5, 7.25, 3.1, -0.4]) {
    const got = terrainAt(z);
    ys.forEach((y, j) => xs.forEach((x, i) => assert.equal(got[j * xs.length + i], fbm3(x, y, z), `z ${z} (${x}, ${y})`)));
  }
});

test('tableSin stays within 1e-6 of sin, negative and large arguments included', () => {
  let worst = 0;
  for (let k = -2000; k <= 2000; k++) {
    const x = k * 0.6173 + (k % 7) * 1e3;
    worst = Math.max(worst, Math.abs(tableSin(x) - Math.sin(x)));
  }
  assert.ok(worst < 1e-6, `worst ${worst}`);
});
