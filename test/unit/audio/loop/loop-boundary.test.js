import { test } from 'node:test';
import assert from 'node:assert/strict';
import { softenLoopBoundary, overlapSeam, FREEZE_EDGE_FADE_SECONDS } from '../../../../web/src/audio/loop/loop-boundary.js';
import { FakeAudioBuffer } from '../../../support/fake-audio-context.js';

const ones = (length, rate) => {
  const b = new FakeAudioBuffer(2, length, rate);
  for (let c = 0; c < 2; c++) b.getChannelData(c).fill(1);
  return b;
};

test('the fade length: 384 frames at 48 kHz, a quarter of a short buffer, at least one', () => {
  assert.equal(FREEZE_EDGE_FADE_SECONDS, 0.008);
  assert.deepEqual(softenLoopBoundary(ones(48000, 48000)), { frames: 384, seconds: 0.008 });
  assert.equal(softenLoopBoundary(ones(10, 48000)).frames, 2);
  assert.equal(softenLoopBoundary(ones(100, 48000), 0).frames, 1);
  assert.deepEqual(softenLoopBoundary(ones(1, 48000)), { frames: 0, seconds: 0 });
  assert.deepEqual(softenLoopBoundary({ length: 100, sampleRate: 0, numberOfChannels: 1 }), { frames: 0, seconds: 0 });
});

test('equal-power edges with both end samples exactly 0; the middle untouched', () => {
  const b = ones(2000, 48000);
  const { frames } = softenLoopBoundary(b, 0.001);
  assert.equal(frames, 48);
  for (let c = 0; c < 2; c++) {
    const d = b.getChannelData(c);
    assert.equal(d[0], 0);
    assert.equal(d[1999], 0);
    assert.ok(Math.abs(d[24] - Math.sin((24 / 47) * Math.PI / 2)) < 1e-6);
    assert.ok(Math.abs(d[2000 - 48 + 24] - Math.cos((24 / 47) * Math.PI / 2)) < 1e-6);
    assert.equal(d[1000], 1);
    assert.equal(d[47], 1);
  }
  const one = ones(10, 48000);
  softenLoopBoundary(one, 0);
  assert.deepEqual(Array.from(one.getChannelData(0)), [0, 1, 1, 1, 1, 1, 1, 1, 1, 0]);
});

// The loop as it plays: its start to its end, twice, and the steps and level across the seam.
function acrossSeam(fn, seconds, rate) {
  const b = new FakeAudioBuffer(2, Math.round(seconds * rate), rate);
  for (let c = 0; c < 2; c++) b.getChannelData(c).forEach((_, i, d) => { d[i] = fn(i / rate, c); });
  softenLoopBoundary(b);
  const { start, end } = overlapSeam(b);
  const d = b.getChannelData(0);
  const loop = [...d.subarray(start, end), ...d.subarray(start, end)];
  let step = 0;
  for (let i = 1; i < loop.length; i++) step = Math.max(step, Math.abs(loop[i] - loop[i - 1]));
  const period = Math.round(rate / 100);
  let low = Infinity;
  for (let i = 0; i + period < loop.length; i += 16) {
    let s = 0;
    for (let j = i; j < i + period; j++) s += loop[j] * loop[j];
    low = Math.min(low, Math.sqrt(s / period));
  }
  return { start, end, step, low };
}

// A drone whose length is no whole number of its periods, and an unrelated pair of tones (left
// and right), at both page rates: the loop never steps further than the sound itself and keeps
// its level within a few per cent across the seam.
test("a bed's seam overlaps the end into the start and holds the level", () => {
  const cases = [
    ['drone', (t) => 0.5 * Math.sin(2 * Math.PI * 100 * t)],
    ['two tones', (t, c) => 0.5 * Math.sin(2 * Math.PI * (c ? 173 : 100) * t)],
  ];
  for (const rate of [44100, 48000]) {
    for (const [name, fn] of cases) {
      const r = acrossSeam(fn, 0.7513, rate);
      const sineStep = 0.5 * 2 * Math.sin(Math.PI * 100 / rate);
      assert.equal(r.start, Math.round(0.008 * rate), `${name} at ${rate}: the loop starts past the faded start`);
      assert.ok(r.end < Math.round(0.7513 * rate) - r.start, `${name} at ${rate}: it ends before the faded end`);
      assert.ok(r.step <= 1.1 * sineStep, `${name} at ${rate}: step ${r.step} against the tone's ${sineStep}`);
      assert.ok(r.low > 0.95 * 0.5 * Math.SQRT1_2, `${name} at ${rate}: level ${r.low} at the seam`);
    }
  }
  const short = ones(10, 48000);
  assert.deepEqual(overlapSeam(short), { start: 0, end: 10 }, 'too short to overlap: the whole buffer');
});
