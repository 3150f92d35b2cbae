// L·06 MAGNETIC: field lines around a dipole whose axis leans with the breath; the voices
// bend the lines and a touch sends a ring through them.
import { PIG, LENS_FONT, wash, repaint, visualHz, breathOf, voicesOn, footNotes } from './common.js';

const MAX_STEPS = 260;

/** The number of field lines drawn at an amplitude. */
export const lineCount = (amp) => 14 + Math.round(amp * 14);

/** One frame's step of the axis toward its breath target. */
export const stepAxis = (axis, breath) => axis + (-0.25 + 0.5 * breath - axis) * 0.02;

export function createMagneticLens() {
  let axis = 0;
  return {
    id: 'L·06',
    name: 'MAGNETIC',
    measure: 'observing the field around the disturbance',
    provenance: 'physics',
    get axis() { return axis; },
    init() {},
    render(ctx, w, h, state) {
      repaint(ctx, w, h);
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const t = Number.isFinite(state.t) ? state.t : 0;
      axis = stepAxis(axis, breathOf(state));
      const n = lineCount(amp);
      const m = Math.min(w, h);
      const R = 0.055 * m;
      const ux = Math.cos(axis + Math.PI / 2);
      const uy = Math.sin(axis + Math.PI / 2);
      const cx = w / 2;
      const cy = h / 2;
      const nx = cx + R * ux;
      const ny = cy + R * uy;
      const sx = cx - R * ux;
      const sy = cy - R * uy;
      const step = 0.008 * m;
      const reach = 0.2 * m;
      const voices = voicesOn(state);
      const rates = voices.map((v) => 2 * Math.PI * t * visualHz(v.freq));
      const pokes = (Array.isArray(state.pokes) ? state.pokes : []).filter((p) => p && Number.isFinite(p.x) && Number.isFinite(p.y));
      const sR2 = 0.2 * R * R;
      const major = new Path2D();
      const minor = new Path2D();
      for (let l = 0; l < n; l++) {
        const path = l % 3 === 0 ? major : minor;
        const a0 = axis + Math.PI / 2 + ((l + 0.5) / n - 0.5) * 1.9 * Math.PI;
        let x = nx + 0.4 * R * Math.cos(a0);
        let y = ny + 0.4 * R * Math.sin(a0);
        path.moveTo(x, y);
        for (let i = 0; i < MAX_STEPS; i++) {
          const dnx = x - nx;
          const dny = y - ny;
          const dsx = x - sx;
          const dsy = y - sy;
          const qn = dnx * dnx + dny * dny + 40;
          const qs = dsx * dsx + dsy * dsy + 40;
          let fx = dnx / qn - dsx / qs;
          let fy = dny / qn - dsy / qs;
          const fl = Math.hypot(fx, fy) || 1e-9;
          fx /= fl;
          fy /= fl;
          let bend = 0;
          for (let v = 0; v < voices.length; v++) {
            bend += Math.sin(0.11 * i * (2 + v) + rates[v] + l) * voices[v].level * amp * 2.6;
          }
          for (const p of pokes) {
            const d = Math.hypot(x - p.x, y - p.y);
            if (d < reach) bend += Math.sin(0.1 * d - 8 * p.age) * Math.exp(-1.5 * p.age) * (1 - d / reach) * 4;
          }
          x += (fx - fy * bend * 0.15) * step;
          y += (fy + fx * bend * 0.15) * step;
          path.lineTo(x, y);
          if ((x - sx) ** 2 + (y - sy) ** 2 < sR2) break;
          if (x < -0.2 * w || x > 1.2 * w || y < -0.2 * h || y > 1.2 * h) break;
        }
      }
      ctx.lineWidth = 1;
      ctx.strokeStyle = wash(PIG.smoke, 0.40 + 0.2 * amp);
      ctx.stroke(major);
      ctx.strokeStyle = wash(PIG.smoke, 0.22 + 0.2 * amp);
      ctx.stroke(minor);
      ctx.fillStyle = wash(PIG.ivory, 0.5);
      ctx.fillRect(nx - 1, ny - 1, 2, 2);
      ctx.fillRect(sx - 1, sy - 1, 2, 2);
      ctx.font = LENS_FONT;
      ctx.fillStyle = wash(PIG.ash, 0.7);
      ctx.fillText('N', nx + 6, ny + 3);
      ctx.fillText('S', sx + 6, sy + 3);
      ctx.fillStyle = wash(PIG.ash, 0.6);
      footNotes(ctx, [`AXIS ${(axis * 57.2958).toFixed(1)}° · LINES ${n}`], w, h);
    },
  };
}

export const MAGNETIC = createMagneticLens();
