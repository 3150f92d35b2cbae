import { test } from 'node:test';
import assert from 'node:assert/strict';
import { softenLoopBoundary, FREEZE_EDGE_FADE_SECONDS } from '../../../../web/src/audio/loop/loop-boundary.js';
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
