import test from 'node:test';
import assert from 'node:assert/strict';
import { hash2, noise2, noise3, fbm3, rand, smooth } from '../../../web/src/util/noise.js';

test('rand and hash2 are stable and in [0, 1)', () => {
  for (let i = 0; i < 200; i++) {
    const r = rand(i, 3);
    assert.equal(r, rand(i, 3));
    assert.ok(r >= 0 && r < 1);
    const h = hash2(i * 0.37, -i);
    assert.ok(h >= 0 && h < 1);
  }
  assert.notEqual(rand(1, 1), rand(1, 2));
});

test('noise2 meets the corner hashes at integer points and stays in [0, 1]', () => {
  assert.equal(noise2(3, 5), hash2(3, 5));
  for (let i = 0; i < 500; i++) {
    const v = noise2(i * 0.173, i * -0.291);
    assert.ok(v >= 0 && v <= 1, `noise2 ${v}`);
  }
  assert.equal(smooth(0), 0);
  assert.equal(smooth(1), 1);
  assert.equal(smooth(0.5), 0.5);
});

test('noise3 at an integer z is the slice of that z', () => {
  assert.equal(noise3(0.3, 0.7, 2), noise2(0.3 + 17.13 * 2, 0.7 + 9.71 * 2));
});

test('fbm3 stays within [-1, 1]', () => {
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = 0; i < 3000; i++) {
    const v = fbm3(i * 0.131, i * 0.077 - 40, i * 0.019);
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  assert.ok(lo >= -1 && hi <= 1, `${lo} ${hi}`);
  assert.ok(hi - lo > 0.3, 'fbm3 actually varies');
});

test('fbm3Grid gives exactly fbm3 at every grid point', async () => {
  const { fbm3Grid } = await import('../../../web/src/util/noise.js');
  const xs = Float64Array.from({ length: 17 }, (_, i) => 2.4 * (i / 16) - 0.3);
  const ys = Float64Array.from({ length: 11 }, (_, j) => 2.4 * (j / 10) + 7.1);
  const out = new Float64Array(17 * 11);
  for (const z of [0, 0.37, 5.99, -2.5]) {
    fbm3Grid(out, xs, ys, z);
    for (let j = 0; j < 11; j++) for (let i = 0; i < 17; i++) assert.equal(out[j * 17 + i], fbm3(xs[i], ys[j], z));
  }
});
