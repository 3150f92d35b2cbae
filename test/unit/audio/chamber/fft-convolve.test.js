import { test } from 'node:test';
import assert from 'node:assert/strict';
import { convolveStereo, convolutionScratch, impulseSpectrum, normalizationScale, fft, spectrumSize } from '../../../../web/src/audio/chamber/fft-convolve.js';

function seeded(n, seed) {
  const out = new Float32Array(n);
  let s = seed;
  for (let i = 0; i < n; i++) {
    s = (s * 1103515245 + 12345) % 2147483648;
    out[i] = s / 1073741824 - 1;
  }
  return out;
}

function direct(x, h, scale) {
  const y = new Float64Array(x.length);
  for (let i = 0; i < x.length; i++) for (let k = 0; k < h.length && k <= i; k++) y[i] += x[i - k] * h[k] * scale;
  return y;
}

const noPause = { pause: async () => {} };

test('the FFT pass equals direct convolution per channel, over several blocks and a partial last one', async () => {
  for (const [frames, taps] of [[1000, 37], [300, 300], [5, 64]]) {
    const input = [seeded(frames, 1), seeded(frames, 2)];
    const ir = [seeded(taps, 3), seeded(taps, 4)];
    const [l, r] = await convolveStereo(input, ir, 0.5, noPause);
    assert.equal(l.length, frames);
    const el = direct(input[0], ir[0], 0.5);
    const er = direct(input[1], ir[1], 0.5);
    for (let i = 0; i < frames; i++) {
      assert.ok(Math.abs(l[i] - el[i]) < 1e-4, `left ${frames}/${taps} at ${i}: ${l[i]} vs ${el[i]}`);
      assert.ok(Math.abs(r[i] - er[i]) < 1e-4, `right ${frames}/${taps} at ${i}: ${r[i]} vs ${er[i]}`);
    }
  }
});

test('an impulse at zero gives the input back, scaled; the same input gives the same result twice', async () => {
  const input = [seeded(4000, 5), seeded(4000, 6)];
  const ir = [new Float32Array(100), new Float32Array(100)];
  ir[0][0] = 1;
  ir[1][3] = 1;
  const [l, r] = await convolveStereo(input, ir, 2, noPause);
  for (let i = 0; i < 4000; i++) {
    assert.ok(Math.abs(l[i] - 2 * input[0][i]) < 1e-5);
    assert.ok(Math.abs(r[i] - (i >= 3 ? 2 * input[1][i - 3] : 0)) < 1e-5);
  }
  const again = await convolveStereo(input, ir, 2, noPause);
  assert.deepEqual(again[0], l);
});

test('a forward and inverse transform round-trip', () => {
  const re = Float64Array.from(seeded(64, 7));
  const im = Float64Array.from(seeded(64, 8));
  const [r0, i0] = [re.slice(), im.slice()];
  fft(re, im);
  fft(re, im, true);
  for (let i = 0; i < 64; i++) {
    assert.ok(Math.abs(re[i] / 64 - r0[i]) < 1e-12);
    assert.ok(Math.abs(im[i] / 64 - i0[i]) < 1e-12);
  }
});

test('the normalisation: RMS over both channels calibrated to -58 dB at 44.1 kHz, a floor for silence', () => {
  const ones = [new Float32Array(10).fill(1), new Float32Array(10).fill(1)];
  assert.ok(Math.abs(normalizationScale(ones, 44100) - 10 ** (-58 / 20)) < 1e-12);
  assert.ok(Math.abs(normalizationScale(ones, 88200) - 10 ** (-58 / 20) / 2) < 1e-12);
  const silent = [new Float32Array(10), new Float32Array(10)];
  assert.ok(Math.abs(normalizationScale(silent, 44100) - 10 ** (-58 / 20) / 0.000125) < 1e-9);
});

test('with its spectrum given, its scratch reused and its result written over its input, a convolution prints the same bits', async () => {
  const scratch = new Map();
  for (const [frames, taps] of [[5000, 300], [1000, 37], [7, 64], [3000, 1]]) {
    const input = [seeded(frames, 9), seeded(frames, 10)];
    const ir = [seeded(taps, 11), seeded(taps, 12)];
    const fresh = await convolveStereo(input, ir, 0.25, noPause);
    const n = spectrumSize(taps);
    if (!scratch.has(n)) scratch.set(n, convolutionScratch(taps));
    const spectrum = impulseSpectrum(ir, 0.25, n, scratch.get(n));
    for (let round = 0; round < 2; round++) {
      const into = input.map((c) => c.slice());
      const out = await convolveStereo(into, ir, 0.25, { ...noPause, spectrum, into, scratch: scratch.get(n) });
      assert.equal(out[0], into[0]);
      for (let c = 0; c < 2; c++) assert.deepEqual(new Uint32Array(out[c].buffer), new Uint32Array(fresh[c].buffer), `${frames}/${taps} channel ${c}`);
    }
  }
});
