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
