// L·07 BREATH: five strands that swell apart on the inhale and gather on the exhale, with
// the voices as ripples along them; the instrument's quiet lens.
import { PIG, LENS_FONT, wash, repaint, visualHz, breathOf, voicesOn, footNotes } from './common.js';
import { fbm3 } from '../util/noise.js';

const POINTS = 221;
const STRANDS = 5;

const secs = (v) => (Number.isFinite(v) ? String(Math.round(v * 100) / 100) : '0');

/** The caption: phase, the breath's timing (the hold only when there is one), cycle phase. */
export function breathCaption(b) {
  const phase = b && typeof b.phase === 'string' ? b.phase : 'IN';
  const hold = b && Number.isFinite(b.hold) && b.hold !== 0 ? `:${secs(b.hold)}` : '';
  const cp = b && Number.isFinite(b.cyclePhase) ? b.cyclePhase : 0;
  return `${phase} · ${secs(b && b.inhale)}${hold}:${secs(b && b.exhale)} · φ ${cp.toFixed(2)}`;
}

export function createBreathLens() {
  let envelope = 0;
  const ys = new Float64Array(POINTS);
  return {
    id: 'L·07',
    name: 'BREATH',
    measure: 'observing temporal coherence',
    provenance: 'orientation',
    get envelope() { return envelope; },
    init() {},
    render(ctx, w, h, state) {
      repaint(ctx, w, h);
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const t = Number.isFinite(state.t) ? state.t : 0;
      envelope += (breathOf(state) - envelope) * 0.06;
      const swell = h * (0.04 + 0.16 * envelope);
      const voices = voicesOn(state);
      const pokes = (Array.isArray(state.pokes) ? state.pokes : []).filter((p) => p && Number.isFinite(p.x));
      // The ripple is the same for every strand: computed once per point.
      for (let i = 0; i < POINTS; i++) {
        const u = i / (POINTS - 1);
        let ripple = 0;
        voices.forEach((v, k) => {
          ripple += Math.sin(u * (14 + 9 * k) * Math.PI - 2 * Math.PI * t * visualHz(v.freq)) * v.level * amp * 0.012 * h;
        });
        for (const p of pokes) {
          const du = u - p.x / w;
          ripple += Math.sin(40 * du - 7 * p.age) * Math.exp(-8 * Math.abs(du) - 1.5 * p.age) * 0.02 * h;
        }
        ys[i] = ripple;
      }
      ctx.lineWidth = 1;
      for (let st = 0; st < STRANDS; st++) {
        const o = (st - 2) / 2;
        ctx.strokeStyle = wash(PIG.dust, 0.06 + 0.18 * (1 - Math.abs(o)) + 0.12 * amp);
        ctx.beginPath();
        for (let i = 0; i < POINTS; i++) {
          const u = i / (POINTS - 1);
          const y = h / 2 + Math.sin(u * Math.PI) * swell * o + fbm3(2.2 * u + 0.4 * st, 1.3 * st, 0.05 * t) * 0.03 * h + ys[i];
          if (i === 0) ctx.moveTo(u * w, y);
          else ctx.lineTo(u * w, y);
        }
        ctx.stroke();
      }
      ctx.strokeStyle = wash(PIG.ash, 0.2);
      ctx.beginPath();
      for (let i = 1; i <= 9; i++) {
        ctx.moveTo(w * i / 10, h / 2 - 4);
        ctx.lineTo(w * i / 10, h / 2 + 4);
      }
      ctx.stroke();
      ctx.font = LENS_FONT;
      ctx.fillStyle = wash(PIG.ash, 0.6);
      footNotes(ctx, [breathCaption(state.breath)], w, h);
    },
  };
}

export const BREATH = createBreathLens();
