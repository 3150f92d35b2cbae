// L·02 TOPOLOGY: the field as a pressure terrain, contoured. Each sounding voice radiates
// a standing wave from an anchor; pokes drop a ripple.
import { PIG, LENS_FONT, wash, visualHz, repaint, voicesOn, breathOf } from './common.js';
import { fbm3, noise2, smooth } from '../util/noise.js';
import { ContourSet, traceLevels } from './marching-squares.js';
import { addOffsetPairs, lineShape, strokeLevels } from './contour-strokes.js';
import { createContourPainter } from './contour-painter.js';

export { addOffsetPairs };

const GRID_COLS = 96;
const GRID_ROWS = 64;
const LEVELS = 12;
const MAJOR = new Set([0, 4, 8]);
const TAU = Math.PI * 2;
const MAX_VOICES = 64;
const MAX_POKES = 64;

/** The three source anchors in unit coordinates at a time. */
function anchorsAt(t, out = [[0, 0], [0, 0], [0, 0]]) {
  for (let i = 0; i < 3; i++) {
    out[i][0] = 0.5 + fbm3(3.1 * i, 0, 0.015 * t) * 0.28;
    out[i][1] = 0.5 + fbm3(0, 4.7 * i, 0.012 * t) * 0.30;
  }
  return out;
}

function levelAt(n) {
  return -1.1 + (2.2 * n) / (LEVELS - 1);
}

const LEVEL_VALUES = Float64Array.from({ length: LEVELS }, (_, n) => levelAt(n));
// Minor levels first, then the majors over them.
const LEVEL_ORDER = [...Array(LEVELS).keys()].filter((n) => !MAJOR.has(n))
  .concat([...Array(LEVELS).keys()].filter((n) => MAJOR.has(n)));

// sin from a table with linear interpolation: error below 3e-7, a far smaller shift of a contour
// than a pixel, at a fraction of the cost of Math.sin in the 30 000 waves of a frame.
const SIN_STEPS = 4096;
const SIN_TABLE = Float64Array.from({ length: SIN_STEPS + 1 }, (_, i) => Math.sin((TAU * i) / SIN_STEPS));
const SIN_PER_RAD = SIN_STEPS / TAU;

export function tableSin(x) {
  const u = x * SIN_PER_RAD;
  const i = Math.floor(u);
  const j = i & (SIN_STEPS - 1);
  const a = SIN_TABLE[j];
  return a + (SIN_TABLE[j + 1] - a) * (u - i);
}

/** Device pixels per CSS pixel of a context drawn with a plain uniform scale, else 1. */
export function deviceScale(ctx) {
  if (typeof ctx.getTransform !== 'function') return 1;
  const m = ctx.getTransform();
  if (!m || m.b !== 0 || m.c !== 0 || !(m.a > 0) || m.a !== m.d) return 1;
  return m.a;
}

// A surface a worker's drawing can stand in for: the whole canvas, drawn at a plain scale.
export function plainSurface(ctx, scale) {
  if (!ctx.canvas || typeof ctx.getTransform !== 'function') return false;
  const m = ctx.getTransform();
  return Boolean(m) && m.a === scale && m.d === scale && m.b === 0 && m.c === 0 && m.e === 0 && m.f === 0
    && ctx.globalAlpha === 1 && ctx.globalCompositeOperation === 'source-over';
}

/**
 * fbm3(xs[i], ys[j], z) over a grid, kept between frames. Each octave blends two noise
 * slices that change only when the octave's z crosses a whole number (every 50 s or more at
 * the lens's drift), so a frame redoes only the blend; the sums are the same as fbm3's.
 */
export function createTerrain(xs, ys) {
  const n = xs.length * ys.length;
  const octaves = [1, 2.03, 2.03 * 2.03].map((f) => ({ f, zi: NaN, n0: new Float64Array(n), n1: new Float64Array(n) }));
  const out = new Float64Array(n);

  function slice(into, f, zi) {
    const sx = 17.13 * zi;
    const sy = 9.71 * zi;
    let k = 0;
    for (let j = 0; j < ys.length; j++) {
      const y = ys[j] * f + sy;
      for (let i = 0; i < xs.length; i++) into[k++] = noise2(xs[i] * f + sx, y);
    }
  }

  return function terrainAt(z) {
    for (const o of octaves) {
      const zi = Math.floor(z * o.f);
      if (zi === o.zi) continue;
      if (zi === o.zi + 1) {
        const t = o.n0;
        o.n0 = o.n1;
        o.n1 = t;
        slice(o.n1, o.f, zi + 1);
      } else {
        slice(o.n0, o.f, zi);
        slice(o.n1, o.f, zi + 1);
      }
      o.zi = zi;
    }
    const [o0, o1, o2] = octaves;
    const z0 = z * o0.f;
    const z1 = z * o1.f;
    const z2 = z * o2.f;
    const w0 = smooth(z0 - o0.zi);
    const w1 = smooth(z1 - o1.zi);
    const w2 = smooth(z2 - o2.zi);
    const { n0: a0, n1: b0 } = o0;
    const { n0: a1, n1: b1 } = o1;
    const { n0: a2, n1: b2 } = o2;
    for (let k = 0; k < n; k++) {
      let sum = 0;
      sum += 0.5 * ((a0[k] + (b0[k] - a0[k]) * w0) * 2 - 1);
      sum += 0.25 * ((a1[k] + (b1[k] - a1[k]) * w1) * 2 - 1);
      sum += 0.125 * ((a2[k] + (b2[k] - a2[k]) * w2) * 2 - 1);
      out[k] = sum;
    }
    return out;
  };
}

/** `offThread: false` keeps every stroke on the page's thread. */
export function createTopologyLens({ offThread = true, makeWorker } = {}) {
  const grid = new Float32Array(GRID_COLS * GRID_ROWS);
  const terrainAt = createTerrain(
    Float64Array.from({ length: GRID_COLS }, (_, gx) => 2.4 * (gx / (GRID_COLS - 1))),
    Float64Array.from({ length: GRID_ROWS }, (_, gy) => 2.4 * (gy / (GRID_ROWS - 1))),
  );
  const anchors = [[0, 0], [0, 0], [0, 0]];
  // Per-voice and per-poke constants for one frame.
  const vk = new Float64Array(MAX_VOICES);
  const vp = new Float64Array(MAX_VOICES);
  const vl = new Float64Array(MAX_VOICES);
  const pkx = new Float64Array(MAX_POKES);
  const pky = new Float64Array(MAX_POKES);
  const pka = new Float64Array(MAX_POKES);
  const contours = new ContourSet(LEVELS);
  const styles = new Array(LEVELS).fill('');
  const painter = offThread ? createContourPainter(makeWorker ? { makeWorker } : {}) : null;

  function heights(w, h, state, on, breath, amp) {
    const t = state.t;
    const aspect = w / h;
    const nv = Math.min(on.length, MAX_VOICES);
    for (let i = 0; i < nv; i++) {
      const f = on[i].freq;
      vk[i] = (14 + (f / 136.10) * 10) * Math.PI;
      vp[i] = t * (TAU * visualHz(f));
      vl[i] = (Number.isFinite(on[i].level) ? on[i].level : 0) * (1.2 + 2.0 * amp);
    }
    const na = Math.min(nv, 3);
    const pokes = Array.isArray(state.pokes) ? state.pokes : [];
    let np = 0;
    for (let j = 0; j < pokes.length && np < MAX_POKES; j++) {
      const p = pokes[j];
      if (!p) continue;
      pkx[np] = p.x / w;
      pky[np] = p.y / h;
      pka[np] = p.age;
      np++;
    }
    const relief = 0.55 + 0.25 * breath;
    const terrain = terrainAt(0.02 * t);
    const a0x = anchors[0][0], a0y = anchors[0][1];
    const a1x = anchors[1][0], a1y = anchors[1][1];
    const a2x = anchors[2][0], a2y = anchors[2][1];
    for (let gy = 0; gy < GRID_ROWS; gy++) {
      const ny = gy / (GRID_ROWS - 1);
      for (let gx = 0; gx < GRID_COLS; gx++) {
        const nx = gx / (GRID_COLS - 1);
        let z = terrain[gy * GRID_COLS + gx] * relief;
        if (nv > 0) {
          // Voices beyond the third share an anchor: its distance and decay are worked out once.
          let dx = (nx - a0x) * aspect;
          let dy = ny - a0y;
          const d0 = Math.sqrt(dx * dx + dy * dy);
          const e0 = Math.exp(-2.2 * d0);
          let d1 = 0, e1 = 0, d2 = 0, e2 = 0;
          if (na > 1) {
            dx = (nx - a1x) * aspect;
            dy = ny - a1y;
            d1 = Math.sqrt(dx * dx + dy * dy);
            e1 = Math.exp(-2.2 * d1);
          }
          if (na > 2) {
            dx = (nx - a2x) * aspect;
            dy = ny - a2y;
            d2 = Math.sqrt(dx * dx + dy * dy);
            e2 = Math.exp(-2.2 * d2);
          }
          for (let i = 0; i < nv; i++) {
            const a = i % 3;
            const d = a === 0 ? d0 : a === 1 ? d1 : d2;
            const e = a === 0 ? e0 : a === 1 ? e1 : e2;
            z += tableSin(d * vk[i] - vp[i]) * e * vl[i];
          }
        }
        for (let j = 0; j < np; j++) {
          const dx = nx - pkx[j];
          const dy = ny - pky[j];
          const d = Math.sqrt(dx * dx + dy * dy);
          z += tableSin(40 * d - 6 * pka[j]) * Math.exp(-6 * d - 1.2 * pka[j]) * 0.8;
        }
        grid[gy * GRID_COLS + gx] = Number.isFinite(z) ? z : 0;
      }
    }
  }

  return {
    id: 'L·02',
    name: 'TOPOLOGY',
    measure: 'observing pressure and standing waves',
    provenance: 'physics',
    grid,
    /** Frames handed to the contour worker, drawn by it and shown from it. */
    get offThread() { return painter ? painter.counts : { posted: 0, received: 0, shown: 0 }; },
    init() {
      anchorsAt(0, anchors);
    },
    // A lens left holds no drawn surfaces: they are a full canvas each.
    deactivate() {
      if (painter) painter.release();
    },
    render(ctx, w, h, state) {
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const breath = breathOf(state);
      anchorsAt(state.t, anchors);
      const on = voicesOn(state);
      heights(w, h, state, on, breath, amp);
      const cw = w / (GRID_COLS - 1);
      const ch = h / (GRID_ROWS - 1);
      traceLevels(contours, grid, GRID_COLS, GRID_ROWS, LEVEL_VALUES, cw, ch);
      // Above ratio 1 a 1 px line is wider than a device pixel, which the canvas strokes an
      // order of magnitude slower: it is drawn as device-pixel hairlines instead.
      const scale = deviceScale(ctx);
      const ink = lineShape(scale).ink;
      for (const n of LEVEL_ORDER) styles[n] = wash(PIG.dust, Math.min(1, (MAJOR.has(n) ? 0.42 : 0.20) * ink));
      const surface = painter && painter.usable && plainSurface(ctx, scale) ? ctx.canvas : null;
      const drawn = surface ? painter.surface(surface.width, surface.height, state.t) : null;
      if (drawn) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(drawn, 0, 0);
        ctx.restore();
      } else {
        repaint(ctx, w, h);
        strokeLevels(ctx, contours, LEVEL_ORDER, styles, scale);
      }
      if (surface) painter.post(contours, LEVEL_ORDER, styles, { w: surface.width, h: surface.height, scale, ground: PIG.void, t: state.t });
      ctx.lineWidth = 1;
      ctx.strokeStyle = wash(PIG.ash, 0.07);
      ctx.beginPath();
      for (let i = 1; i <= 7; i++) {
        ctx.moveTo((w * i) / 8, 0);
        ctx.lineTo((w * i) / 8, h);
        ctx.moveTo(0, (h * i) / 6);
        ctx.lineTo(w, (h * i) / 6);
      }
      ctx.stroke();
      ctx.font = LENS_FONT;
      ctx.fillStyle = wash(PIG.dust, 0.5);
      for (let i = 0; i < 3 && i < on.length; i++) {
        const ax = anchors[i][0] * w;
        const ay = anchors[i][1] * h;
        ctx.fillText(on[i].freq.toFixed(1), ax + 6, ay - 6);
        ctx.fillRect(ax - 1, ay - 1, 2, 2);
      }
    },
  };
}

export const TOPOLOGY = createTopologyLens();
