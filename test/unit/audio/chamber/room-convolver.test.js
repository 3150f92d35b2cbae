import test from 'node:test';
import assert from 'node:assert/strict';
import { RoomConvolver, roomParts, roomStages, saneRoomParts, ROOM_PLAN } from '../../../../web/src/audio/chamber/room-convolver.js';
import { noise } from '../../../support/seeded-noise.js';

// y[t] = scale · Σ h[k] x[t − k] at the frames asked for.
function directAt(x, h, scale, frames) {
  return frames.map((t) => {
    let sum = 0;
    for (let k = 0; k < h.length && k <= t; k++) sum += h[k] * x[t - k];
    return sum * scale;
  });
}

function run(conv, x, calls) {
  const out = [new Float32Array(x[0].length), new Float32Array(x[0].length)];
  for (let at = 0, k = 0; at < x[0].length; k++) {
    const n = Math.min(calls[k % calls.length], x[0].length - at);
    conv.process(x[0].subarray(at, at + n), x[1].subarray(at, at + n), out[0].subarray(at, at + n), out[1].subarray(at, at + n));
    at += n;
  }
  return out;
}

test('the room is the whole convolution at no latency, across every stage boundary', () => {
  // [plan, impulse length, render calls]: every stage filled and a ragged last partition; an
  // impulse that ends inside the first stage; one shorter than the direct taps.
  const small = { direct: 16, blocks: [8, 32, 128] };
  for (const [plan, length, calls] of [[small, 256 + 3 * 128 + 17, [16]], [small, 40, [5, 16, 11]], [small, 9, [16]]]) {
    const h = [noise(length, 3), noise(length, 5)];
    const x = [noise(3000, 7), noise(3000, 9)];
    const out = run(new RoomConvolver(roomParts(h, 0.25, plan)), x, calls);
    const frames = Array.from({ length: x[0].length }, (_, i) => i);
    for (let c = 0; c < 2; c++) {
      const want = directAt(x[c], h[c], 0.25, frames);
      const worst = want.reduce((m, v, i) => Math.max(m, Math.abs(v - out[c][i])), 0);
      assert.ok(worst < 1e-4, `${length} frames, calls ${calls}: channel ${c} off by ${worst}`);
    }
  }
});

test('with the instrument\'s own stages a long room lines up frame for frame', () => {
  const length = 20000;
  const h = [noise(length, 11).map((v, i) => v * Math.exp(-i / 4000)), noise(length, 13).map((v, i) => v * Math.exp(-i / 4000))];
  const x = [noise(24000, 17), noise(24000, 19)];
  const out = run(new RoomConvolver(roomParts(h, 0.1)), x, [128]);
  // Frames on both sides of each stage's start and far into the tail.
  const frames = [0, 1, 127, 128, 129, 1023, 1024, 1025, 8191, 8192, 8193, 12345, 19999, 20000, 23999];
  for (let c = 0; c < 2; c++) {
    const want = directAt(x[c], h[c], 0.1, frames);
    frames.forEach((t, k) => assert.ok(Math.abs(want[k] - out[c][t]) < 1e-4, `channel ${c} frame ${t}: ${out[c][t]} for ${want[k]}`));
  }
  assert.deepEqual(roomStages(length).stages.map((s) => [s.block, s.from, s.to]), [[64, 128, 1024], [512, 1024, 8192], [4096, 8192, 20000]]);
});

test('the late part of a room, fed its input that much late, plays the impulse from that frame on', () => {
  const plan = { direct: 16, blocks: [8, 32] };
  const h = [noise(64 + 9 * 32 + 5, 21), noise(64 + 9 * 32 + 5, 23)];
  const room = new RoomConvolver(roomParts(h, 0.5, plan));
  const from = 64 + 3 * 32;
  const lag = from - 64;
  const late = room.late(from);
  const x = [noise(2000, 25), noise(2000, 27)];
  const lagged = x.map((c) => { const d = new Float32Array(c.length); d.set(c.subarray(0, c.length - lag), lag); return d; });
  const out = run(late, lagged, [16]);
  for (let c = 0; c < 2; c++) {
    const tail = h[c].map((v, i) => (i < from ? 0 : v));
    const frames = Array.from({ length: x[0].length }, (_, i) => i);
    const want = directAt(x[c], tail, 0.5, frames);
    const worst = want.reduce((m, v, i) => Math.max(m, Math.abs(v - out[c][i])), 0);
    assert.ok(worst < 1e-4, `channel ${c} off by ${worst}`);
  }
  // Off the last stage's partition grid, or past its end, there is no late part.
  assert.deepEqual([room.late(from + 1), room.late(32), room.late(64 + 9 * 32 + 5 + 32)], [null, null, null]);
});

test('only well-formed parts are taken from a message', () => {
  const good = roomParts([noise(3000, 1), noise(3000, 2)], 1, ROOM_PLAN);
  assert.equal(saneRoomParts(good), true);
  const bad = [
    null, {}, { taps: [1, 2], stages: [] }, { taps: new Float32Array(3), stages: [] },
    { ...good, stages: [{ ...good.stages[0], block: 100 }] },
    { ...good, stages: [{ ...good.stages[0], partitions: good.stages[0].partitions + 1 }] },
    { ...good, stages: 'x' },
  ];
  for (const parts of bad) assert.equal(saneRoomParts(parts), false, JSON.stringify(parts));
});
