// L·01 FIELD: a standing figure drawn in a few noisy ink passes, its meridians and nodes
// pulsing with the voices that reach the air.
import { PIG, LENS_FONT, wash, visualHz, dissolve, star, voicesOn, breathOf } from './common.js';
import { noise2, fbm3 } from '../util/noise.js';
import { HEAD, CONTOURS, NODES, AXIAL_NODES, MERIDIANS } from './field-figure.js';

const PASSES = Object.freeze([
  Object.freeze({ alpha: 0.20, seed: 0.0, pigment: PIG.ivory }),
  Object.freeze({ alpha: 0.11, seed: 3.7, pigment: PIG.ivory }),
  Object.freeze({ alpha: 0.07, seed: 8.1, pigment: PIG.amber }),
]);
const TAU = Math.PI * 2;

/** Screen mapping of the figure for an aperture of w × h at a breath value. */
// In a short aperture the lowest module label keeps above the page's caption and truth chips.
const FOOT_CLEAR = 110;

export function figureGeometry(w, h, breath) {
  const oy = 0.075 * h;
  const bh = Math.min(0.82 * h, ((h - oy - FOOT_CLEAR) * 8) / 7) * (1 + 0.006 * breath);
  const cx = w / 2;
  return { bh, oy, cx, navelY: oy + 0.375 * bh, rx: Math.max(18, cx - 0.335 * bh), span: w > bh + 32 };
}

export const CANON_CAPTION = 'CANON 1/8 · SPAN = STATURA';

/**
 * Where the canon caption is drawn (right-aligned): inside the top right corner of the span
 * square, clear of the aperture's corners, which a surface may lay its own controls over (the
 * Player's lens label and buttons at the top left, its full-screen button at the top right).
 */
export function canonCaptionAt(g) {
  return { x: Math.min(g.cx + g.bh / 2, 2 * g.cx - 24) - 6, y: g.oy + 14 };
}

// The reticle's inks and labels do not change from frame to frame.
const INK = Object.freeze({
  ring: wash(PIG.ash, 0.10),
  span: wash(PIG.ash, 0.07),
  rule: wash(PIG.ash, 0.12),
  label: wash(PIG.ash, 0.45),
  navel: wash(PIG.ash, 0.25),
});
const MODULE_LABELS = Object.freeze([1, 2, 3, 4, 5, 6, 7].map((k) => `M·${k}`));

function drawReticle(ctx, g) {
  const { bh, oy, cx, navelY, rx } = g;
  ctx.lineWidth = 1;
  ctx.strokeStyle = INK.ring;
  ctx.beginPath();
  ctx.arc(cx, navelY, 0.302 * bh, 0, TAU);
  ctx.stroke();
  if (g.span) {
    ctx.strokeStyle = INK.span;
    ctx.strokeRect(cx - bh / 2, oy, bh, bh);
  }
  ctx.strokeStyle = INK.rule;
  ctx.beginPath();
  ctx.moveTo(rx, oy);
  ctx.lineTo(rx, oy + bh);
  for (let k = 0; k <= 8; k++) {
    const ty = oy + (k / 8) * bh;
    ctx.moveTo(rx - 5, ty);
    ctx.lineTo(rx + 5, ty);
  }
  ctx.stroke();
  ctx.font = LENS_FONT;
  ctx.fillStyle = INK.label;
  for (let k = 1; k <= 7; k++) ctx.fillText(MODULE_LABELS[k - 1], rx - 36, oy + (k / 8) * bh + 3);
  const caption = canonCaptionAt(g);
  ctx.textAlign = 'right';
  ctx.fillText(CANON_CAPTION, caption.x, caption.y);
  ctx.textAlign = 'left';
  ctx.strokeStyle = INK.navel;
  ctx.beginPath();
  ctx.moveTo(cx - 4, navelY);
  ctx.lineTo(cx + 4, navelY);
  ctx.moveTo(cx, navelY - 4);
  ctx.lineTo(cx, navelY + 4);
  ctx.stroke();
}

// One pass of one contour, added to the current path.
function traceContour(ctx, points, side, seed, t, g, px, py) {
  const n = points.length;
  const jitter = 0.0036 * g.bh;
  for (let i = 0; i < n; i++) {
    const dx = (noise2(0.83 * i + seed, 0.03 * t + seed) - 0.5) * jitter;
    const dy = (noise2(0.83 * i + seed + 11.7, 0.03 * t + seed) - 0.5) * jitter;
    px[i] = g.cx + points[i][0] * side * g.bh + dx;
    py[i] = g.oy + points[i][1] * g.bh + dy;
  }
  ctx.moveTo(px[0], py[0]);
  for (let i = 1; i <= n - 2; i++) {
    ctx.quadraticCurveTo(px[i], py[i], (px[i] + px[i + 1]) / 2, (py[i] + py[i + 1]) / 2);
  }
  ctx.lineTo(px[n - 1], py[n - 1]);
}

const NO_POKES = Object.freeze([]);
const PX = new Float64Array(16);
const PY = new Float64Array(16);

// The ink passes grouped into strokes by pigment and alpha, in the order they are drawn; the
// faint contours take only the first pass at 0.55 of its alpha. Built once: the grouping
// depends on nothing that changes.
const FIGURE_BATCHES = (() => {
  const batches = new Map();
  const batch = (pigment, alpha) => {
    const key = `${pigment}${alpha}`;
    if (!batches.has(key)) batches.set(key, { pigment, alpha, jobs: [] });
    return batches.get(key).jobs;
  };
  PASSES.forEach((pass, pi) => {
    const full = batch(pass.pigment, pass.alpha);
    full.push(Object.freeze({ head: true, seed: pass.seed }));
    for (const side of [1, -1]) {
      for (const c of CONTOURS) {
        if (c.faint && pi > 0) continue;
        const jobs = c.faint ? batch(pass.pigment, Math.round(pass.alpha * 0.55 * 1000) / 1000) : full;
        jobs.push(Object.freeze({ points: c.points, side, seed: pass.seed }));
      }
    }
  });
  return Object.freeze([...batches.values()].map(({ pigment, alpha, jobs }) => Object.freeze({ ink: wash(pigment, alpha), jobs: Object.freeze(jobs) })));
})();

function drawFigure(ctx, g, t) {
  ctx.lineWidth = 1;
  for (let b = 0; b < FIGURE_BATCHES.length; b++) {
    const { ink, jobs } = FIGURE_BATCHES[b];
    ctx.strokeStyle = ink;
    ctx.beginPath();
    for (let k = 0; k < jobs.length; k++) {
      const job = jobs[k];
      if (job.head) {
        const j = noise2(2.3 * job.seed, 0.03 * t) * 0.0018 * g.bh;
        const hx = g.cx + HEAD.x * g.bh + j;
        const hy = g.oy + HEAD.y * g.bh - j;
        ctx.moveTo(hx + HEAD.rx * g.bh, hy);
        ctx.ellipse(hx, hy, HEAD.rx * g.bh, HEAD.ry * g.bh, 0, 0, TAU);
      } else {
        traceContour(ctx, job.points, job.side, job.seed, t, g, PX, PY);
      }
    }
    ctx.stroke();
  }
}

function drawMeridians(ctx, g, t, breath, amp) {
  const drift = 0.010 + 0.014 * breath;
  ctx.lineWidth = 1;
  ctx.strokeStyle = wash(PIG.copper, 0.15 + 0.13 * breath + 0.25 * amp);
  ctx.beginPath();
  for (let p = 0; p < MERIDIANS.length; p++) {
    const path = MERIDIANS[p];
    let prevX = 0;
    let prevY = 0;
    for (let i = 0; i < path.length; i++) {
      const n = NODES[path[i]];
      const sx = n.x + fbm3(2 * n.x + p, 3 * n.y, 0.08 * t + p) * drift;
      const sy = n.y + fbm3(2 * n.y - p, 3 * n.x, 0.06 * t - p) * drift;
      const x = g.cx + sx * g.bh;
      const y = g.oy + sy * g.bh;
      if (i === 0) ctx.moveTo(x, y);
      else {
        const ctrlX = (prevX + x) / 2 + fbm3(i + 7 * p, 0.05 * t, p) * 10 * (0.5 + breath);
        ctx.quadraticCurveTo(ctrlX, (prevY + y) / 2, x, y);
      }
      prevX = g.cx + n.x * g.bh;
      prevY = g.oy + n.y * g.bh;
    }
  }
  ctx.stroke();
}

function createFieldLens() {
  const phases = new Float64Array(NODES.length);
  return {
    id: 'L·01',
    name: 'FIELD',
    measure: 'observing the body’s resonant topology',
    provenance: 'tradition',
    init() {
      for (let i = 0; i < NODES.length; i++) phases[i] = 1.7 * i;
    },
    render(ctx, w, h, state) {
      const t = state.t;
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const breath = breathOf(state);
      dissolve(ctx, w, h, 0.35);
      const g = figureGeometry(w, h, breath);
      drawReticle(ctx, g);
      drawFigure(ctx, g, t);
      drawMeridians(ctx, g, t, breath, amp);
      const on = voicesOn(state);
      for (let i = 0; i < NODES.length; i++) {
        const n = NODES[i];
        const v = on.length ? on[i % on.length] : null;
        const rate = v ? visualHz(v.freq) : 0.5;
        const pulse = 0.5 + 0.5 * Math.sin(TAU * t * rate + phases[i]);
        const brightness = 0.12 + 0.22 * breath + amp * (0.35 + 0.5 * pulse);
        const axial = i < AXIAL_NODES;
        const r = 3 + 2.5 * amp * pulse + (axial ? 1 : 0);
        star(ctx, g.cx + n.x * g.bh, g.oy + n.y * g.bh, r, axial ? PIG.amber : PIG.copper, brightness);
      }
      const pokes = Array.isArray(state.pokes) ? state.pokes : NO_POKES;
      for (let k = 0; k < pokes.length; k++) {
        const p = pokes[k];
        star(ctx, p.x, p.y, 5 + 10 * p.age, PIG.amber, 0.6 * Math.max(0, 1 - p.age / 1.6));
      }
    },
  };
}

export const FIELD = createFieldLens();
