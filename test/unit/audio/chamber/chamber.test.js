import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildImpulse, shapeImpulse, roomSeedNext, CHAMBERS, CONVOLVER_NORMALIZE } from '../../../../web/src/audio/chamber/chamber.js';
import { getImpulse } from '../../../../web/src/audio/chamber/chamber-rooms.js';
import { FakeAudioContext, FakeAudioBuffer } from '../../../support/fake-audio-context.js';

test('the room generator follows the double-precision sequence a plate reproduces', () => {
  const run = (seed) => {
    const out = [seed];
    for (let i = 0; i < 4; i++) out.push(seed = roomSeedNext(seed));
    return out;
  };
  assert.deepEqual(run(0x51ab3), [334515, 700520560, 1934210944, 2035044864, 1383799296]);
  assert.deepEqual(run(0x2f9c7d), [3120253, 1537337202, 1285584896, 1424181248, 347461632]);
});

test('the synthetic room: 5.2 s stereo, quiet pre-delay, first reflection, decaying tail', () => {
  const ctx = new FakeAudioContext({ sampleRate: 48000 });
  const ir = buildImpulse(ctx);
  assert.equal(ir.numberOfChannels, 2);
  assert.equal(ir.length, Math.floor(5.2 * 48000));
  const [L, R] = [ir.getChannelData(0), ir.getChannelData(1)];
  const peakOf = (d, a, b) => d.subarray(a, b).reduce((m, x) => Math.max(m, Math.abs(x)), 0);
  assert.ok(peakOf(L, 0, 480) < 0.07); // pre-delay: at most 6 % of the noise
  // first tap at 11 ms: +0.5·e^(−0.099) on the left, −0.5·e^(−0.117) at 13 ms on the right
  const tapL = Math.floor(0.011 * 48000);
  const tapR = Math.floor(0.013 * 48000);
  assert.ok(L[tapL] - (L[tapL - 1] + L[tapL + 1]) / 2 > 0.3);
  assert.ok(R[tapR] - (R[tapR - 1] + R[tapR + 1]) / 2 < -0.3);
  const energy = (d, a, b) => d.subarray(a, b).reduce((s, x) => s + x * x, 0);
  assert.ok(energy(L, 48000, 96000) > 10 * energy(L, 192000, 240000));
  assert.notDeepEqual(L.subarray(1000, 1010), R.subarray(1000, 1010));
  assert.deepEqual(buildImpulse(ctx).getChannelData(0), L); // deterministic
  assert.equal(buildImpulse(ctx, { seconds: 1 }).length, 48000);
});

test('a mono 10 s recording shapes to a 6 s stereo impulse with identical channels peaking at 0.5', () => {
  const ctx = new FakeAudioContext({ sampleRate: 44100 });
  const rec = new FakeAudioBuffer(1, 10 * 44100, 44100);
  const d = rec.getChannelData(0);
  for (let i = 0; i < d.length; i++) d[i] = Math.sin(i * 0.01) * 0.9;
  const ir = shapeImpulse(ctx, rec);
  assert.equal(ir.numberOfChannels, 2);
  assert.equal(ir.length, 6 * 44100);
  assert.equal(ir.sampleRate, 44100);
  assert.deepEqual(ir.getChannelData(0), ir.getChannelData(1));
  const peak = ir.getChannelData(0).reduce((m, x) => Math.max(m, Math.abs(x)), 0);
  assert.ok(Math.abs(peak - 0.5) < 1e-6);
  assert.equal(ir.getChannelData(0)[0], 0);
  assert.ok(Math.abs(ir.getChannelData(0)[ir.length - 1]) < 1e-6);
});

test('shaping takes channel c from input c modulo its channels and survives silence', () => {
  const ctx = new FakeAudioContext();
  const rec = new FakeAudioBuffer(3, 1000, 48000);
  rec.getChannelData(0).fill(0.2);
  rec.getChannelData(1).fill(-0.1);
  rec.getChannelData(2).fill(0.9);
  const ir = shapeImpulse(ctx, rec);
  assert.ok(Math.abs(ir.getChannelData(0)[500] - 0.5) < 1e-6);
  assert.ok(Math.abs(ir.getChannelData(1)[500] + 0.25) < 1e-6);
  const silent = shapeImpulse(ctx, new FakeAudioBuffer(2, 100, 48000));
  assert.ok(silent.getChannelData(0).every((x) => x === 0));
});

test('getImpulse gives the synthetic room for "synth", "custom" and unknown ids', async () => {
  const ctx = new FakeAudioContext();
  const synth = buildImpulse(ctx).getChannelData(1);
  for (const id of ['synth', 'custom', 'nowhere', undefined]) {
    const ir = await getImpulse(ctx, id);
    assert.deepEqual(ir.getChannelData(1), synth, String(id));
  }
  assert.deepEqual(CHAMBERS.map((c) => c.id), ['synth', 'glass', 'deep', 'grain', 'shimmer']);
  assert.equal(typeof CONVOLVER_NORMALIZE, 'boolean');
});
