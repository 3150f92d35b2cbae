import test from 'node:test';
import assert from 'node:assert/strict';
import { roomParts } from '../../../../web/src/audio/chamber/room-convolver.js';
import { noise } from '../../../support/seeded-noise.js';

// The processor module registers itself with the audio thread's globals; these stand in for them.
let Processor = null;
globalThis.AudioWorkletProcessor = class { constructor() { this.port = { sent: [], closed: false, postMessage(m) { this.sent.push(m); }, close() { this.closed = true; } }; } };
globalThis.registerProcessor = (name, cls) => { Processor = cls; };
await import('../../../../web/src/audio/chamber/chamber-room-processor.js');

const convolve = (x, h) => Float64Array.from(x, (_, t) => {
  let sum = 0;
  for (let k = 0; k < h.length && k <= t; k++) sum += h[k] * x[t - k];
  return sum;
});

test('a room handed its parts late plays its own input from the gate on, and the lagged sounds from before with nothing lost', () => {
  // Direct taps to 32, stages of 16 and 64 frames; the lagged input plays the room from frame 256.
  const plan = { direct: 32, blocks: [16, 64] };
  const h = [noise(128 + 6 * 64, 3).map((v, i) => v * Math.exp(-i / 200)), noise(128 + 6 * 64, 5).map((v, i) => v * Math.exp(-i / 200))];
  const lateFrom = 256;
  const lag = lateFrom - 128;
  const gateAt = 320; // the node's own input opens here, after its parts came
  const partsAt = 224; // three render calls after the lagged sounds began (within two blocks)
  const call = 32;
  const frames = 1600;
  const x = [noise(frames, 7), noise(frames, 9)];
  const before = x.map((c) => c.map((v, i) => (i < gateAt ? v : 0)));
  const after = x.map((c) => c.map((v, i) => (i >= gateAt ? v : 0)));
  const lagged = before.map((c) => { const d = new Float32Array(frames); d.set(c.subarray(0, frames - lag), lag); return d; });
  const node = new Processor();
  const out = [new Float32Array(frames), new Float32Array(frames)];
  for (let at = 0; at < frames; at += call) {
    if (at === partsAt) node.port.onmessage({ data: { ...roomParts(h, 1, plan), lateFrom } });
    const slice = (c) => c.subarray(at, at + call);
    const o = [new Float32Array(call), new Float32Array(call)];
    assert.equal(node.process([after.map(slice), lagged.map(slice)], [o]), true);
    out[0].set(o[0], at);
    out[1].set(o[1], at);
  }
  assert.deepEqual(node.port.sent, ['in']);
  for (let c = 0; c < 2; c++) {
    const tail = h[c].map((v, i) => (i < lateFrom ? 0 : v));
    const own = convolve(after[c], h[c]);
    const rest = convolve(before[c], tail);
    const worst = out[c].reduce((m, v, i) => Math.max(m, Math.abs(v - own[i] - rest[i])), 0);
    assert.ok(worst < 1e-4, `channel ${c} off by ${worst}`);
  }
  const { port } = node;
  port.onmessage({ data: 'end' });
  assert.equal(node.process([[], []], [[new Float32Array(call), new Float32Array(call)]]), false);
  // Rung out, the processor lets go of the room's spectra and of its port.
  assert.deepEqual([node.conv, node.late, port.closed, port.onmessage], [null, null, true, null]);
});

test('parts that do not describe a room leave the node silent', () => {
  const node = new Processor();
  node.port.onmessage({ data: { taps: new Float32Array(3), stages: [] } });
  const o = [new Float32Array(128).fill(1), new Float32Array(128).fill(1)];
  node.process([[noise(128, 1), noise(128, 2)], []], [o]);
  assert.deepEqual([o[0].some((v) => v !== 0), o[1].some((v) => v !== 0), node.port.sent.length], [false, false, 0]);
});
