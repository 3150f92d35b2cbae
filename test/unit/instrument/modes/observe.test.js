import test from 'node:test';
import assert from 'node:assert/strict';
import { veilToCutoff, cutoffToVeil, versionText } from '../../../../web/src/instrument/modes/observe.js';

test('VEIL maps to the cutoff on a log scale and back', () => {
  for (const [v, hz] of [[0, 500], [60, 1991], [100, 5000], [50, 1581]]) assert.equal(veilToCutoff(v), hz, String(v));
  for (const [hz, v] of [[300, 0], [500, 0], [1991, 60], [5000, 100], [9000, 100], [Number.NaN, 0]]) assert.equal(cutoffToVeil(hz), v, String(hz));
});

test('a sealed version from a token is shown as short text or "?"', () => {
  const cases = [['2.3.0', '2.3.0'], [3, '3'], [undefined, '?'], [null, '?'], ['', '?'], [{ toString: () => 'x' }, '?'], [Number.NaN, '?']];
  for (const [input, want] of cases) assert.equal(versionText(input), want);
  assert.equal(versionText('9'.repeat(200)).length, 65);
});
