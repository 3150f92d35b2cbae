// L·05 NEURAL: a grown arbor of dendrites; the sound launches pulses from the cell body
// outward along its paths, and every touch launches one more.
import { PIG, LENS_FONT, wash, dissolve, star, breathOf, voicesOn, footNotes } from './common.js';
import { rand } from '../util/noise.js';
import { deviceScale } from './topology.js';

const TRUNKS = 7;
const MAX_DEPTH = 5;
const WAKE = 0.05;
const WAKE_POINTS = 6;
const LABEL_INK = wash(PIG.ash, 0.6);

/**
 * The arbor of a seed: polylines in unit coordinates from the cell body at (0, 0) to each
 * terminal, with cumulative segment lengths. Deterministic per seed.
 */
export function growArbor(seed) {
  let c = 0;
  const r = () => rand(c++, seed);
  const paths = [];
  function branch(x0, y0, angle0, len, depth, trail) {
    const pts = trail.slice();
    let x = x0;
    let y = y0;
    let angle = angle0;
    for (let s = 0; s < 6; s++) {
      angle += (r() - 0.5) * 0.55;
      x += Math.cos(angle) * len / 6;
      y += Math.sin(angle) * len / 6;
      pts.push(x, y);
    }
    if (depth >= MAX_DEPTH || len < 0.03) {
      paths.push(pts);
      return;
    }
    const n = r() > 0.72 ? 3 : 2;
    for (let k = 0; k < n; k++) {
      const spread = 0.5 + r() * 0.5;
      const factor = 0.62 + r() * 0.16;
      branch(x, y, angle + (k - (n - 1) / 2) * spread, len * factor, depth + 1, pts);
    }
  }
  for (let t = 0; t < TRUNKS; t++) {
    branch(0, 0, (t / TRUNKS) * 2 * Math.PI + rand(t, seed) * 0.7, 0.16 + rand(t + 40, seed) * 0.06, 0, [0, 0]);
  }
  return paths.map((flat) => {
    const pts = Float64Array.from(flat);
    const n = pts.length / 2;
    const cum = new Float64Array(n);
    for (let i = 1; i < n; i++) {
      const seg = Math.hypot(pts[2 * i] - pts[2 * i - 2], pts[2 * i + 1] - pts[2 * i - 1]);
      cum[i] = cum[i - 1] + seg;
    }
    return { pts, cum, length: cum[n - 1] };
  });
}

/** The point at distance d along a path, into out[0], out[1]. */
export function pointAlong(path, d, out) {
  const { pts, cum } = path;
  const last = cum.length - 1;
  if (d <= 0) {
    out[0] = pts[0];
    out[1] = pts[1];
    return out;
  }
  if (d >= cum[last]) {
    out[0] = pts[2 * last];
    out[1] = pts[2 * last + 1];
    return out;
  }
  let lo = 0;
  let hi = last;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (cum[mid] < d) lo = mid;
    else hi = mid;
  }
  const seg = Math.max(1e-6, cum[hi] - cum[lo]);
  const f = (d - cum[lo]) / seg;
  out[0] = pts[2 * lo] + (pts[2 * hi] - pts[2 * lo]) * f;
  out[1] = pts[2 * lo + 1] + (pts[2 * hi + 1] - pts[2 * lo + 1]) * f;
  return out;
}

/** Pulses per second emitted by the sound. */
export function emissionRate(amp, voices, breath) {
  if (voices.length === 0) return 0;
  return amp * (2 + (voices[0].freq / 136.10) * 3) * (0.6 + 0.6 * breath);
}

export function createNeuralLens({ now = () => performance.now(), random = Math.random } = {}) {
  let seed = 0;
  let arbor = [];
  let pulses = [];
  let acc = 0;
  // The resting arbor drawn once at full strength into a canvas of the layer's device size,
  // then copied each frame at the breath's alpha: stroking thousands of segments every frame
  // costs the desktop window's canvas tens of milliseconds above ratio 1.
  let rest = null;
  let restKey = '';
  let size = null;
  const p = [0, 0];

  const launch = (speed) => {
    if (arbor.length === 0) return;
    pulses.push({ path: arbor[Math.min(arbor.length - 1, Math.floor(random() * arbor.length))], dist: 0, speed, energy: 1 });
  };

  function restingArbor(ctx, w, h, scale) {
    const dpr = deviceScale(ctx);
    const key = `${w}:${h}:${dpr}`;
    if (rest && key === restKey) return rest;
    const pw = Math.max(1, Math.round(w * dpr));
    const ph = Math.max(1, Math.round(h * dpr));
    rest = typeof OffscreenCanvas === 'function'
      ? new OffscreenCanvas(pw, ph)
      : Object.assign(ctx.canvas.ownerDocument.createElement('canvas'), { width: pw, height: ph });
    const rc = rest.getContext('2d');
    rc.setTransform(dpr, 0, 0, dpr, 0, 0);
    rc.lineWidth = 1;
    rc.strokeStyle = wash(PIG.sage, 1);
    rc.beginPath();
    for (const path of arbor) {
      const { pts } = path;
      rc.moveTo(w / 2 + pts[0] * scale, h / 2 + pts[1] * scale);
      for (let i = 2; i < pts.length; i += 2) rc.lineTo(w / 2 + pts[i] * scale, h / 2 + pts[i + 1] * scale);
    }
    rc.stroke();
    restKey = key;
    return rest;
  }

  return {
    id: 'L·05',
    name: 'NEURAL',
    measure: 'observing propagation through a living network',
    provenance: 'physics',
    get seed() { return seed; },
    get arbor() { return arbor; },
    get pulses() { return pulses; },
    init() {
      seed = Math.floor(now()) % 1000;
      arbor = growArbor(seed);
      pulses = [];
      acc = 0;
      rest = null;
      size = null;
    },
    render(ctx, w, h, state) {
      dissolve(ctx, w, h, 0.10);
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const dt = Number.isFinite(state.dt) ? state.dt : 0;
      const breath = breathOf(state);
      const cx = w / 2;
      const cy = h / 2;
      const scale = 0.92 * Math.min(w, h);
      ctx.globalAlpha = 0.10 + 0.05 * breath;
      ctx.drawImage(restingArbor(ctx, w, h, scale), 0, 0, w, h);
      ctx.globalAlpha = 1;

      acc += emissionRate(amp, voicesOn(state), breath) * dt;
      while (acc > 1) {
        acc -= 1;
        launch(0.10 + 0.06 * random());
      }
      for (const poke of Array.isArray(state.pokes) ? state.pokes : []) {
        if (!poke || poke.neural) continue;
        poke.neural = true;
        launch(0.18);
      }

      ctx.lineWidth = 1.5;
      for (let i = pulses.length - 1; i >= 0; i--) {
        const pulse = pulses[i];
        pulse.dist += pulse.speed * dt;
        pulse.energy *= 0.35 ** dt;
        if (pulse.dist > pulse.path.length || pulse.energy < 0.03) {
          pulses.splice(i, 1);
          continue;
        }
        const from = Math.max(0, pulse.dist - WAKE);
        ctx.strokeStyle = wash(PIG.sage, 0.7 * pulse.energy);
        ctx.beginPath();
        for (let k = 0; k < WAKE_POINTS; k++) {
          pointAlong(pulse.path, from + (pulse.dist - from) * (k / (WAKE_POINTS - 1)), p);
          if (k === 0) ctx.moveTo(cx + p[0] * scale, cy + p[1] * scale);
          else ctx.lineTo(cx + p[0] * scale, cy + p[1] * scale);
        }
        ctx.stroke();
        star(ctx, cx + p[0] * scale, cy + p[1] * scale, 2.5, PIG.sage, pulse.energy);
      }
      star(ctx, cx, cy, 6 + 3 * breath, PIG.sage, 0.3 + 0.6 * amp);
      size = { w, h };
    },
    /**
     * The count, on the page's composite of this lens (its opacity already set): written into
     * the dissolving layer, each new number would lie over the ghosts of the last ones.
     */
    drawLabels(ctx) {
      if (!size) return;
      ctx.font = LENS_FONT;
      ctx.fillStyle = LABEL_INK;
      footNotes(ctx, [`ARBOR ${arbor.length} · PULSES ${pulses.length}`], size.w, size.h);
    },
  };
}

export const NEURAL = createNeuralLens();
