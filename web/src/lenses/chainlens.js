// L·11 CHAIN: the signal path from the voices to the output as five faders, each read from
// the engine every frame and set by dragging its column.
import { PIG, wash, dissolve, footNotes } from './common.js';
import { cutoffText } from './readouts.js';
import { clamp } from '../util/numbers.js';

const FONT = '10px "IBM Plex Mono", monospace';
const GRAB_PX = 46;

export const CHAIN_STAGES = Object.freeze([
  { label: 'FILTER', unit: 'Hz', key: 'cutoff', setter: 'setCutoff', lo: 200, hi: 8000, log: true, text: (v) => cutoffText(v) },
  { label: 'RESONANCE', unit: 'Q', key: 'resonance', setter: 'setResonance', lo: 0.5, hi: 10, log: false, text: (v) => v.toFixed(1) },
  { label: 'DRIVE', unit: '×', key: 'drive', setter: 'setDrive', lo: 1, hi: 2.5, log: false, text: (v) => v.toFixed(2) },
  { label: 'CHAMBER', unit: 'wet', key: 'chamber', setter: 'setChamber', lo: 0, hi: 1, log: false, text: (v) => v.toFixed(2) },
  { label: 'ECHO', unit: '', key: 'echo', setter: 'setEcho', lo: 0, hi: 0.6, log: false, text: (v) => v.toFixed(2) },
].map((s) => Object.freeze(s)));

/** A stage's fader position 0…1 for an engine value. */
export function stagePosition(stage, v) {
  if (!Number.isFinite(v)) return 0;
  if (stage.log) return clamp(Math.log(Math.max(stage.lo, v) / stage.lo) / Math.log(stage.hi / stage.lo));
  return clamp((v - stage.lo) / (stage.hi - stage.lo));
}

/**
 * The engine value of a fader position. The filter is set in whole hertz, so it never prints
 * as a long fraction anywhere it is shown.
 */
export function stageValue(stage, u) {
  if (stage.log) return Math.round(stage.lo * (stage.hi / stage.lo) ** u);
  return stage.lo + (stage.hi - stage.lo) * u;
}

/** The value and unit a stage shows. */
export const stageText = (stage, v) => `${Number.isFinite(v) ? stage.text(v) : '—'} ${stage.unit}`.trim();

/** The geometry at an aperture size: track, spine and the x of each stage. */
export function chainLayout(w, h) {
  const pad = 0.12 * Math.min(w, h);
  const top = pad;
  const bottom = h - 1.3 * pad;
  const col = (w - 2 * pad) / 7;
  return {
    pad, top, bottom, track: bottom - top, spine: (top + bottom) / 2, col,
    xs: CHAIN_STAGES.map((_, i) => pad + col * (i + 1.5)),
  };
}

export function createChainLens() {
  let audio = null;
  let layout = null;
  let grabbed = -1;

  return {
    id: 'L·11',
    name: 'CHAIN',
    measure: 'the signal path, laid out and shaped',
    provenance: 'physics',
    get grabbed() { return grabbed; },
    bind(engine) {
      audio = engine || null;
    },
    init() {},
    render(ctx, w, h, state) {
      if (!audio) return;
      dissolve(ctx, w, h, 0.22);
      const L = chainLayout(w, h);
      layout = L;
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const t = Number.isFinite(state.t) ? state.t : 0;
      const a = Math.min(1, 2.2 * amp);
      ctx.font = FONT;
      ctx.strokeStyle = wash(PIG.copper, 0.18 + 0.5 * a);
      ctx.lineWidth = 1 + 2 * a;
      ctx.beginPath();
      ctx.moveTo(L.pad, L.spine);
      ctx.lineTo(w - L.pad, L.spine);
      ctx.stroke();
      const flow = (t * (0.15 + 0.5 * a)) % 1;
      const r = 1.6 + 1.4 * a;
      const dots = new Path2D();
      for (let d = 0; d < 8; d++) {
        const x = L.pad + ((flow + d / 8) % 1) * (w - 2 * L.pad);
        dots.moveTo(x + r, L.spine);
        dots.arc(x, L.spine, r, 0, 2 * Math.PI);
      }
      ctx.fillStyle = wash(PIG.amber, 0.35 + 0.5 * a);
      ctx.fill(dots);
      ctx.fillStyle = wash(PIG.ash, 0.7);
      ctx.fillText('VOICES', L.pad, L.spine - 12);
      ctx.textAlign = 'right';
      ctx.fillText('OUT', w - L.pad, L.spine - 12);
      ctx.textAlign = 'center';
      CHAIN_STAGES.forEach((stage, i) => {
        const x = L.xs[i];
        const v = audio[stage.key];
        const y = L.top + (1 - stagePosition(stage, v)) * L.track;
        ctx.lineWidth = 1;
        ctx.strokeStyle = wash(PIG.ash, 0.22);
        ctx.beginPath();
        ctx.moveTo(x, L.top);
        ctx.lineTo(x, L.bottom);
        ctx.stroke();
        ctx.lineWidth = 2;
        ctx.strokeStyle = wash(PIG.amber, 0.5);
        ctx.beginPath();
        ctx.moveTo(x, L.bottom);
        ctx.lineTo(x, y);
        ctx.stroke();
        ctx.lineWidth = 1.5;
        ctx.strokeStyle = wash(PIG.ivory, 0.85);
        ctx.beginPath();
        ctx.moveTo(x - 14, y);
        ctx.lineTo(x + 14, y);
        ctx.stroke();
        ctx.fillStyle = wash(PIG.ash, 0.75);
        ctx.fillText(stage.label, x, L.top - 12);
        ctx.fillStyle = wash(PIG.ivory, 0.7);
        ctx.fillText(stageText(stage, v), x, L.bottom + 20);
      });
      ctx.fillStyle = wash(PIG.ash, 0.5);
      footNotes(ctx, ['drag a stage · the signal flows left to right'], w, h);
      ctx.textAlign = 'left';
    },
    onPointer(type, x, y, w, h) {
      if (!audio) return false;
      const L = layout || chainLayout(w, h);
      if (type === 'up') {
        grabbed = -1;
        return true;
      }
      if (type === 'down') grabbed = L.xs.findIndex((sx) => Math.abs(sx - x) <= GRAB_PX);
      if (grabbed < 0) return false;
      const stage = CHAIN_STAGES[grabbed];
      audio[stage.setter](stageValue(stage, 1 - clamp((y - L.top) / L.track)));
      return true;
    },
  };
}

export const CHAIN = createChainLens();
