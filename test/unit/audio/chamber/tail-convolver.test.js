import test from 'node:test';
import assert from 'node:assert/strict';
import { TailConvolver, tailSpectra, tailPartitions, tailLatency } from '../../../../web/src/audio/chamber/tail-convolver.js';
import { noise } from '../../../support/seeded-noise.js';

// The part of x * h from frame `from` of h on, straight from the definition.
function directTail(x, h, from, scale) {
  const y = new Float64Array(x.length);
  for (let t = 0; t < x.length; t++) {
    let sum = 0;
    for (let q = from; q < h.length && q <= t; q++) sum += h[q] * x[t - q];
    y[t] = sum * scale;
  }
  return y;
}

test('the tail equals the direct convolution of the impulse from two blocks on (or from later, fed that much late)', () => {
  // [block, impulse length, render call sizes]: one partition, a ragged last one, calls that
  // do not divide the block and calls of a whole block.
  for (const [block, length, calls] of [[16, 40, [16]], [32, 64 + 5 * 32 + 7, [7, 13, 32]], [64, 128 + 3 * 64, [128 / 2]], [16, 31, [5]]]) {
    const h = [noise(length, 7), noise(length, 11)];
    const x = [noise(40 * block, 3), noise(40 * block, 5)];
    const parts = tailPartitions(length, block);
    const conv = new TailConvolver(tailSpectra(h, 0.5, block), parts, block);
    const out = [new Float32Array(x[0].length), new Float32Array(x[0].length)];
    for (let at = 0, k = 0; at < x[0].length; k++) {
      const n = Math.min(calls[k % calls.length], x[0].length - at);
      conv.process(x[0].subarray(at, at + n), x[1].subarray(at, at + n), out[0].subarray(at, at + n), out[1].subarray(at, at + n));
      at += n;
    }
    for (let c = 0; c < 2; c++) {
      const want = directTail(x[c], h[c], tailLatency(block), 0.5);
      let worst = 0;
      for (let i = 0; i < want.length; i++) worst = Math.max(worst, Math.abs(want[i] - out[c][i]));
      assert.ok(worst < 1e-4, `block ${block}, ${length} frames, calls ${calls}: channel ${c} off by ${worst}`);
    }
  }
});

test('fed its input late by a lag, a tail made from further in lines up with the whole impulse', () => {
  const block = 32;
  const lag = 4 * block;
  const from = lag + tailLatency(block);
  const h = [noise(from + 3 * block + 9, 2), noise(from + 3 * block + 9, 4)];
  const x = [noise(30 * block, 6), noise(30 * block, 8)];
  const late = x.map((c) => { const d = new Float32Array(c.length); d.set(c.subarray(0, c.length - lag), lag); return d; });
  const conv = new TailConvolver(tailSpectra(h, 1, block, from), tailPartitions(h[0].length, block, from), block);
  const out = [new Float32Array(x[0].length), new Float32Array(x[0].length)];
  for (let at = 0; at < x[0].length; at += 16) {
    conv.process(late[0].subarray(at, at + 16), late[1].subarray(at, at + 16), out[0].subarray(at, at + 16), out[1].subarray(at, at + 16));
  }
  for (let c = 0; c < 2; c++) {
    const want = directTail(x[c], h[c], from, 1);
    const worst = want.reduce((m, v, i) => Math.max(m, Math.abs(v - out[c][i])), 0);
    assert.ok(worst < 1e-4, `channel ${c} off by ${worst}`);
  }
});

test('an impulse no longer than the head has no tail partitions', () => {
  assert.deepEqual([tailPartitions(100, 64), tailPartitions(128, 64), tailPartitions(129, 64), tailPartitions(300, 64, 256)], [0, 0, 1, 1]);
});
