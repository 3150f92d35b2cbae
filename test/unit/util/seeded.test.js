import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fnv1a32, fnv1aHex, mulberry32, lcgStep, roundHalfUp, roundTo, exportStamp } from '../../../web/src/util/seeded.js';

test('FNV-1a 32 over UTF-16 code units', () => {
  const cases = [['', '811c9dc5'], ['a', 'e40c292c'], ['foobar', 'bf9cf968'], ['é', '6c0b6c44'], ['😀', 'cb31c4b8']];
  for (const [text, hex] of cases) assert.equal(fnv1aHex(text), hex, text);
  assert.equal(fnv1a32(''), 0x811c9dc5);
  assert.equal(fnv1aHex('\u0001'), fnv1a32('\u0001').toString(16).padStart(8, '0'));
});

test('Mulberry32 sequence', () => {
  const r = mulberry32(1);
  assert.equal(r(), 0.6270739405881613);
  const draws = Array.from({ length: 1000 }, mulberry32(0xdeadbeef));
  assert.ok(draws.every((d) => d >= 0 && d < 1));
  assert.deepEqual(Array.from({ length: 5 }, mulberry32(7)), Array.from({ length: 5 }, mulberry32(7 + 2 ** 32)));
});

test('the step LCG rounds in doubles', () => {
  assert.equal(lcgStep(2147483647), 1043980800); // exact integers give 1043980748
  assert.equal(Number((2147483647n * 1103515245n + 12345n) % 2n ** 31n), 1043980748);
  const seq = (seed, n) => { const out = []; for (let i = 0; i < n; i += 1) out.push(seed = lcgStep(seed)); return out; };
  assert.deepEqual(seq(334515, 4), [700520560, 1934210944, 2035044864, 1383799296]);
  assert.deepEqual(seq(3120253, 4), [1537337202, 1285584896, 1424181248, 347461632]);
  assert.deepEqual(seq(40503, 2), [100814756, 1577232]);
});

test('rounding halves toward positive infinity', () => {
  const cases = [[2.5, 3], [-0.5, 0], [-1.5, -1], [0.49999999999999994, 0], [1.4, 1], [-2.6, -3]];
  for (const [x, want] of cases) assert.ok(Object.is(roundHalfUp(x), want), `${x}`);
  assert.equal(roundTo(440.125, 2), 440.13);
  assert.equal(roundTo(136.1, 2), 136.1);
});

test('export stamp', () => {
  assert.equal(exportStamp(new Date(Date.UTC(2026, 2, 1, 9, 31, 5, 987))), '2026-03-01T09-31-05');
});
