import { test } from 'node:test';
import assert from 'node:assert/strict';
import { extractPartials } from '../../../web/src/audio/sample.js';

function buffer(seconds, rate, fn) {
  const n = Math.round(seconds * rate);
  const data = new Float32Array(n);
  for (let i = 0; i < n; i++) data[i] = fn(i / rate);
  return { sampleRate: rate, length: n, getChannelData: () => data };
}

test('a pure 220 Hz tone gives freq 220 and a first partial of 1', () => {
  const r = extractPartials(buffer(1, 48000, (t) => 0.5 * Math.sin(2 * Math.PI * 220 * t)));
  assert.ok(Math.abs(r.freq - 220) < 0.6, String(r.freq));
  assert.equal(r.partials.length, 16);
  assert.equal(r.partials[0], 1);
  assert.ok(r.partials.slice(1).every((v) => v < 0.02));
});

test('a harmonic tone keeps its partial ratios', () => {
  const r = extractPartials(buffer(1, 48000, (t) => Math.sin(2 * Math.PI * 200 * t) + 0.5 * Math.sin(2 * Math.PI * 400 * t) + 0.25 * Math.sin(2 * Math.PI * 600 * t)));
  assert.equal(r.freq, 200);
  assert.deepEqual(r.partials.slice(0, 4), [1, 0.5, 0.25, 0]);
});

test('refusals: too short, silence, noise', () => {
  assert.equal(extractPartials(buffer(0.5, 48000, (t) => Math.sin(2 * Math.PI * 220 * t))), null);
  assert.equal(extractPartials(buffer(1, 48000, () => 0)), null);
  let s = 1;
  const noise = () => { s = (s * 16807) % 2147483647; return s / 2147483647 - 0.5; };
  assert.equal(extractPartials(buffer(1, 48000, noise)), null);
  assert.equal(extractPartials(null), null);
});
