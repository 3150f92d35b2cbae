// Camera scenes for the respiration tables: a working image drawn for every sample and measured
// by the reading's own `measureSample`, as a take measures its camera. A lit body rises and falls
// by a breath curve (0 exhaled .. 1 inhaled) over a textured room whose light may dim or
// brighten; the image is quantised to 8 bits like a camera frame, with optional sensor noise.
import { measureSample, WORK_W, WORK_H } from '../../../web/src/composition/reading-series.js';
import { BreathClock } from '../../../web/src/composition/breath.js';
import { mulberry32 } from '../../../web/src/util/seeded.js';

/** A smooth breath of `rate` a minute, an inhale of `share` of each breath. */
export function breathCurve(rate, share = 0.5) {
  const T = 60 / rate;
  return (t) => {
    const f = ((t / T) % 1 + 1) % 1;
    const up = f < share ? f / share : 1 - (f - share) / (1 - share);
    return (1 - Math.cos(Math.PI * up)) / 2;
  };
}

/** The breath clock's own value for a plan's inhale, hold and exhale, from t = 0. */
export function clockCurve({ inhale, hold, exhale }, dt = 0.01) {
  const clock = new BreathClock();
  clock.setRatio(inhale, hold, exhale);
  let at = 0;
  return (t) => {
    while (at + dt <= t) {
      clock.update(dt);
      at += dt;
    }
    return clock.value;
  };
}

/**
 * The motion series of a take of `seconds`: [{t, diff, flow, pos}] as a take records it.
 * breath(t) → 0..1 or null for a still room; light(t) → the light's gain (1 = as lit at the start);
 * amplitude: the body's travel in rows; uniform: an even grey room with no body and no texture;
 * sway: the body moves sideways instead of rising, so only its motion tells the breath.
 */
export function sceneSeries({ breath = null, light = () => 1, seconds = 24, amplitude = 10, noise = 0, uniform = false, sway = false, seed = 1 } = {}) {
  const rnd = mulberry32(seed);
  const n = WORK_W * WORK_H;
  const rgba = new Uint8ClampedArray(n * 4);
  let luma = new Float32Array(n);
  let prev = new Float32Array(n);
  let hasPrev = false;
  const series = [];
  let t = 0;
  const gauss = () => (rnd() + rnd() + rnd() - 1.5) * 2;
  while (t < seconds) {
    const g = light(t);
    const b = breath ? breath(t) : 0;
    // A body that rises, or one that sways sideways (the light's vertical centre stays put).
    const top = sway ? 30 : 30 - amplitude * b;
    const left = sway ? 30 + amplitude * b : 30;
    for (let y = 0; y < WORK_H; y += 1) {
      // The body's edge falls between rows: a row is lit by the share of it the body covers.
      const cover = uniform ? 0 : Math.min(1, Math.max(0, Math.min(y + 1, top + 30) - Math.max(y, top)));
      for (let x = 0; x < WORK_W; x += 1) {
        const room = uniform ? 110 : 40 + 30 * Math.sin(x * 0.21) * Math.cos(y * 0.17) + ((x * 7 + y * 13) % 23);
        const body = cover * Math.min(1, Math.max(0, Math.min(x + 1, left + 36) - Math.max(x, left)));
        const v = (room * (1 - body) + 200 * body) * g + (noise ? gauss() * noise : 0);
        const p = (y * WORK_W + x) * 4;
        rgba[p] = v;
        rgba[p + 1] = v;
        rgba[p + 2] = v;
        rgba[p + 3] = 255;
      }
    }
    const m = measureSample(rgba, luma, hasPrev ? prev : null);
    if (m.diff !== null) series.push({ t, diff: m.diff, flow: m.flow, pos: m.pos });
    [luma, prev] = [prev, luma];
    hasPrev = true;
    // A sample, then a 66 ms wait: about 70 ms apart on a real page.
    t += 0.066 + 0.004 + 0.008 * rnd();
  }
  return series;
}

/** Light that changes by `change` (−0.3 dims by 30 %, +0.2 brightens by 20 %) over `seconds`. */
export const drift = (change, seconds = 24) => (t) => 1 + (change * Math.min(t, seconds)) / seconds;
