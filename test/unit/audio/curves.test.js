import { test } from 'node:test';
import assert from 'node:assert/strict';
import { softClipCurve, shimmerHz, dryGainFor, wetGain, waveMakeup } from '../../../web/src/audio/audio.js';

test('the soft clip is unity at the ends, odd, and steeper with drive', () => {
  for (const drive of [1, 1.15, 2.5]) {
    const c = softClipCurve(drive);
    assert.equal(c.length, 1024);
    assert.ok(Math.abs(c[0] + 1) < 1e-6 && Math.abs(c[1023] - 1) < 1e-6);
    for (let i = 0; i < 512; i++) assert.ok(Math.abs(c[i] + c[1023 - i]) < 1e-6);
  }
  assert.ok(softClipCurve(2.5)[600] > softClipCurve(1.15)[600]);
  assert.equal(softClipCurve(2, 8).length, 8);
});

test('the chamber send is an equal-power cross-fade held to 0..1', () => {
  for (const v of [-1, 0, 0.32, 0.5, 1, 2]) {
    assert.ok(Math.abs(dryGainFor(v) ** 2 + wetGain(v) ** 2 - 1) < 1e-12);
  }
  assert.equal(wetGain(-1), 0);
  assert.equal(dryGainFor(5), Math.cos(Math.PI / 2));
});

test('the shimmer register sits at 16, 24, 32, 48 × carrier, within 1500..7200 Hz', () => {
  assert.deepEqual(shimmerHz(136.1).map((f) => Math.round(f * 100) / 100), [2177.6, 3266.4, 4355.2, 6532.8]);
  assert.deepEqual(shimmerHz(50), [1500, 1500, 1600, 2400]);
  assert.deepEqual(shimmerHz(400), [6400, 7200, 7200, 7200]);
});

test('waveform makeup trims the bright shapes only', () => {
  assert.deepEqual(['sine', 'triangle', 'sawtooth', 'square', 'glass', 'nonsense'].map(waveMakeup), [1, 0.92, 0.62, 0.5, 1, 1]);
});

test('the ceiling passes what the limiter holds and bends overs under full scale', async () => {
  const { ceilingCurve, CEILING } = await import('../../../web/src/audio/curves.js');
  const curve = ceilingCurve();
  // The shaper's reading of input x (after the gain of 1 / span), as the platform interpolates it.
  const shape = (x) => {
    const u = Math.max(-1, Math.min(1, x / CEILING.span));
    const pos = ((u + 1) / 2) * (curve.length - 1);
    const i = Math.min(curve.length - 2, Math.floor(pos));
    return curve[i] + (curve[i + 1] - curve[i]) * (pos - i);
  };
  for (const x of [0, 0.1, -0.5, 0.8, -0.89]) assert.ok(Math.abs(shape(x) - x) < 1e-6, `${x} passes as ${shape(x)}`);
  let last = 0;
  for (let x = 0; x <= 6; x += 0.01) {
    const y = shape(x);
    assert.ok(y >= last - 1e-7 && y < 1 && Math.abs(shape(-x) + y) < 1e-6, `${x} gives ${y}`);
    last = y;
  }
  assert.ok(shape(1.3) > 0.95, 'an over stays near the top');
});
