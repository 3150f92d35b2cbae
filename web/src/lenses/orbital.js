// L·03 ORBITAL: the voices as bodies around a barycentre, each orbit set by its ratio to
// the carrier; near-rational pairs are joined by resonance chords.
import { PIG, LENS_FONT, wash, dissolve, reticle, star, breathOf } from './common.js';

const TAU = Math.PI * 2;

/** The best rational p/q (q up to 8) of r by relative error; ties keep the smaller q. */
export function bestRational(r) {
  const best = { p: 1, q: 1, err: Infinity };
  for (let q = 1; q <= 8; q++) {
    const p = Math.floor(r * q + 0.5);
    if (!(p >= 1)) continue;
    const err = Math.abs(r - p / q) / r;
    if (err < best.err) {
      best.p = p;
      best.q = q;
      best.err = err;
    }
  }
  return best;
}

/** The orbit radius of voice i at a ratio to the carrier. */
export function orbitRadius(maxR, ratio, i) {
  return maxR * (0.18 + 0.5 * Math.min(1.6, Math.abs(Math.log2(ratio)) + (i > 0 ? 0.12 : 0)));
}

export function createOrbitalLens() {
  const theta = [];
  const rho = [];
  const bx = [];
  const by = [];
  const bf = [];
  // The texts of the last frame, drawn by the page over the composite (`drawLabels`): in the
  // slowly dissolving layer a moving or changing number would leave a trail of itself.
  const labels = [];
  let count = 0;
  const label = (text, x, y, color) => {
    const l = labels[count] || (labels[count] = { text: '', x: 0, y: 0, color: '' });
    l.text = text;
    l.x = x;
    l.y = y;
    l.color = color;
    count++;
  };
  const BODY_INK = wash(PIG.ash, 0.7);
  const CHORD_INK = wash(PIG.ivory, 0.45);
  return {
    id: 'L·03',
    name: 'ORBITAL',
    measure: 'observing harmonic relationships as celestial mechanics',
    provenance: 'physics',
    init() {},
    render(ctx, w, h, state) {
      count = 0;
      dissolve(ctx, w, h, 0.045);
      reticle(ctx, w, h);
      const voices = (Array.isArray(state.voices) ? state.voices : []).filter((v) => v && Number.isFinite(v.freq) && v.freq > 0);
      if (voices.length === 0) return;
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const dt = Number.isFinite(state.dt) ? state.dt : 0;
      const bv = 0.6 + 0.8 * breathOf(state);
      const maxR = 0.40 * Math.min(w, h);
      const cx = w / 2;
      const cy = h / 2;
      const carrier = voices[0].freq;
      star(ctx, cx, cy, 4, PIG.ivory, 0.25 + 0.5 * amp);
      while (theta.length < voices.length) {
        theta.push(2.1 * theta.length);
        rho.push(0);
      }
      ctx.lineWidth = 1;
      ctx.strokeStyle = wash(PIG.smoke, 0.14);
      ctx.beginPath();
      voices.forEach((v, i) => {
        const ratio = v.freq / carrier;
        const r = orbitRadius(maxR, ratio, i);
        // A ratio with no rational near it (a low note under a high carrier) does not precess.
        const { err } = bestRational(ratio);
        theta[i] += dt * 0.5 * ratio * bv;
        rho[i] += dt * (Number.isFinite(err) ? err : 0) * 3.5;
        const b = r * (0.94 - 0.05 * Math.sin(2.4 * i));
        const rot = rho[i] + 0.7 * i;
        ctx.moveTo(cx + r * Math.cos(rot), cy + r * Math.sin(rot));
        ctx.ellipse(cx, cy, r, b, rot, 0, TAU);
        const ex = r * Math.cos(theta[i]);
        const ey = b * Math.sin(theta[i]);
        bx[i] = cx + ex * Math.cos(rot) - ey * Math.sin(rot);
        by[i] = cy + ex * Math.sin(rot) + ey * Math.cos(rot);
        bf[i] = v.freq;
      });
      ctx.stroke();
      const n = voices.length;
      const labelled = n <= 4;
      voices.forEach((v, i) => {
        const level = Number.isFinite(v.level) ? v.level : 0;
        star(ctx, bx[i], by[i], 3.5, i === 0 ? PIG.ivory : PIG.smoke, 0.35 + 0.55 * amp * level * 2);
        if (labelled) label(`${v.freq.toFixed(2)} Hz`, bx[i] + 8, by[i] - 6, BODY_INK);
      });
      for (let i = 0; i < n; i++) {
        for (let j = i + 1; j < n; j++) {
          let ratio = bf[j] / bf[i];
          if (ratio < 1) ratio = 1 / ratio;
          const { p, q, err } = bestRational(ratio);
          if (!(err < 0.01) || q > 6) continue;
          ctx.strokeStyle = wash(PIG.ivory, 0.10 + 0.20 * (1 - 100 * err) * amp);
          ctx.beginPath();
          ctx.moveTo(bx[i], by[i]);
          ctx.lineTo(bx[j], by[j]);
          ctx.stroke();
          if (labelled) label(`${p}:${q}`, (bx[i] + bx[j]) / 2 + 5, (by[i] + by[j]) / 2 - 4, CHORD_INK);
        }
      }
    },
    /** The last frame's texts, on the page's composite of this lens (its opacity already set). */
    drawLabels(ctx) {
      if (count === 0) return;
      ctx.font = LENS_FONT;
      for (let i = 0; i < count; i++) {
        const l = labels[i];
        ctx.fillStyle = l.color;
        ctx.fillText(l.text, l.x, l.y);
      }
    },
  };
}

export const ORBITAL = createOrbitalLens();
