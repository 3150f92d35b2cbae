// Pure curves of the live graph: soft clip, equal-power chamber send, shimmer register,
// waveform loudness makeup. The offline renderer uses the same soft clip.
import { SHIMMER_RATIOS, SHIMMER_MIN, SHIMMER_MAX, WAVE_MAKEUP } from './constants.js';
import { clamp } from '../util/numbers.js';

export function shimmerHz(carrier) {
  return SHIMMER_RATIOS.map((r) => Math.min(SHIMMER_MAX, Math.max(SHIMMER_MIN, r * carrier)));
}

export function dryGainFor(v) { return Math.cos(clamp(v) * Math.PI / 2); }
export function wetGain(v) { return Math.sin(clamp(v) * Math.PI / 2); }

// tanh(x·drive)/tanh(drive) over x in −1..1; unity at the ends, so drive shapes and never boosts.
export function softClipCurve(drive, n = 1024) {
  const curve = new Float32Array(n);
  const norm = Math.tanh(drive);
  for (let i = 0; i < n; i++) {
    const x = (i / (n - 1)) * 2 - 1;
    curve[i] = Math.tanh(x * drive) / norm;
  }
  return curve;
}

export function waveMakeup(wave) {
  return Object.prototype.hasOwnProperty.call(WAVE_MAKEUP, wave) ? WAVE_MAKEUP[wave] : 1.0;
}

// The output's ceiling, after the limiter: the compressor lets an onset through within its
// attack and a loud sum past its ratio, and a take or the device would clip there. Below
// CEILING.knee the curve is the identity (so a level the limiter holds is untouched); above it
// bends smoothly toward CEILING.top, never reaching full scale. The shaper reads −1..1, so a
// gain of 1 / CEILING.span before it gives the curve room for overs up to that span.
export const CEILING = Object.freeze({ knee: 0.891, top: 0.98, span: 4 });

export function ceilingCurve(n = 16385) {
  const { knee, top, span } = CEILING;
  const curve = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const x = ((i / (n - 1)) * 2 - 1) * span;
    const a = Math.abs(x);
    const y = a <= knee ? a : knee + (top - knee) * Math.tanh((a - knee) / (top - knee));
    curve[i] = Math.sign(x) * y;
  }
  return curve;
}
