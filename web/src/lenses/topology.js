// L·02 TOPOLOGY: the field as a pressure terrain, contoured. Each sounding voice radiates
// a standing wave from an anchor; pokes drop a ripple.
import { PIG, LENS_FONT, wash, visualHz, repaint, voicesOn, breathOf } from './common.js';
import { fbm3, fbm3Grid } from '../util/noise.js';
import { traceLevel } from './marching-squares.js';

export const GRID_COLS = 96;
export const GRID_ROWS = 64;
const LEVELS = 12;
const MAJOR = new Set([0, 4, 8]);
const TAU = Math.PI * 2;

/** The three source anchors in unit coordinates at a time. */
export function anchorsAt(t, out = [[0, 0], [0, 0], [0, 0]]) {
  for (let i = 0; i < 3; i++) {
    out[i][0] = 0.5 + fbm3(3.1 * i, 0, 0.015 * t) * 0.28;
    out[i][1] = 0.5 + fbm3(0, 4.7 * i, 0.012 * t) * 0.30;
  }
  return out;
}

export function levelAt(n) {
  return -1.1 + (2.2 * n) / (LEVELS - 1);
}

function createTopologyLens() {
  const grid = new Float32Array(GRID_COLS * GRID_ROWS);
  const terrain = new Float64Array(GRID_COLS * GRID_ROWS);
  const xs = Float64Array.from({ length: GRID_COLS }, (_, gx) => 2.4 * (gx / (GRID_COLS - 1)));
  const ys = Float64Array.from({ length: GRID_ROWS }, (_, gy) => 2.4 * (gy / (GRID_ROWS - 1)));
  const anchors = [[0, 0], [0, 0], [0, 0]];
  // Per-voice constants for one frame (at most a few dozen voices).
  const vk = new Float64Array(64);
  const vw = new Float64Array(64);
  const vl = new Float64Array(64);
  const vax = new Float64Array(64);
  const vay = new Float64Array(64);

  function heights(w, h, state, on, breath, amp) {
    const t = state.t;
    const aspect = w / h;
    const nv = Math.min(on.length, vk.length);
    for (let i = 0; i < nv; i++) {
      const f = on[i].freq;
      vk[i] = (14 + (f / 136.10) * 10) * Math.PI;
      vw[i] = TAU * visualHz(f);
      vl[i] = (Number.isFinite(on[i].level) ? on[i].level : 0) * (1.2 + 2.0 * amp);
      vax[i] = anchors[i % 3][0];
      vay[i] = anchors[i % 3][1];
    }
    const pokes = state.pokes || [];
    const relief = 0.55 + 0.25 * breath;
    fbm3Grid(terrain, xs, ys, 0.02 * t);
    for (let gy = 0; gy < GRID_ROWS; gy++) {
      const ny = gy / (GRID_ROWS - 1);
      for (let gx = 0; gx < GRID_COLS; gx++) {
        const nx = gx / (GRID_COLS - 1);
        let z = terrain[gy * GRID_COLS + gx] * relief;
        for (let i = 0; i < nv; i++) {
          const dx = (nx - vax[i]) * aspect;
          const dy = ny - vay[i];
          const d = Math.sqrt(dx * dx + dy * dy);
          z += Math.sin(d * vk[i] - t * vw[i]) * Math.exp(-2.2 * d) * vl[i];
        }
        for (const p of pokes) {
          const dx = nx - p.x / w;
          const dy = ny - p.y / h;
          const d = Math.sqrt(dx * dx + dy * dy);
          z += Math.sin(40 * d - 6 * p.age) * Math.exp(-6 * d - 1.2 * p.age) * 0.8;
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
    init() {
      anchorsAt(0, anchors);
    },
    render(ctx, w, h, state) {
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const breath = breathOf(state);
      anchorsAt(state.t, anchors);
      const on = voicesOn(state);
      heights(w, h, state, on, breath, amp);
      const cw = w / (GRID_COLS - 1);
      const ch = h / (GRID_ROWS - 1);
      repaint(ctx, w, h);
      ctx.lineWidth = 1;
      // One stroke per pigment and alpha: majors together, minors together.
      for (const major of [false, true]) {
        ctx.strokeStyle = wash(PIG.dust, major ? 0.42 : 0.20);
        for (let n = 0; n < LEVELS; n++) {
          if (MAJOR.has(n) !== major) continue;
          ctx.beginPath();
          traceLevel(ctx, grid, GRID_COLS, GRID_ROWS, levelAt(n), cw, ch);
          ctx.stroke();
        }
      }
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
