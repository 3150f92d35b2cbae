// L·04 CYMATICS: a Chladni plate. Grains descend the square of the plate's standing
// figure Φ(r, θ) = Σ w·cos(kπr)·cos(mθ) over three mode slots read from the loudest voices.
import { PIG, LENS_FONT, wash, dissolve, dissolveBox, framesToVoid, pigmentRgb, breathOf, footNotes } from './common.js';
import { rand } from '../util/noise.js';
import { PACK, packSlots } from './cymatics-field.js';
import { GRAINS, grainField, stepGrains, pokeGrains } from './cymatics-grains.js';
import { createCymaticsPainter } from './cymatics-painter.js';

const SLOTS = 3;
const DEFAULT_CARRIER = 136.10;

/** Target rings and petals of a voice against the loudest live voice. */
export function targetMode(freq, carrier) {
  const u = Math.log(Math.min(1600, Math.max(40, freq)) / 40) / Math.log(40);
  const kT = 1.2 + 5.3 * u;
  const mT = Math.min(9, Math.max(0, Math.floor((freq / carrier - 1) * 4 + 0.5)));
  return { kT, mT };
}

export function blankSlots() {
  return Array.from({ length: SLOTS }, () => ({ w: 0, k: 3, m: 0, mPrev: 0, mix: 1, freq: null }));
}

/** The live voices that shape the plate: on, audible, loudest first, at most three. */
export function liveVoices(voices) {
  const live = [];
  (Array.isArray(voices) ? voices : []).forEach((v, order) => {
    if (v && v.on && Number.isFinite(v.level) && v.level > 0.001 && Number.isFinite(v.freq)) live.push({ v, order });
  });
  live.sort((a, b) => b.v.level - a.v.level || a.order - b.order);
  return live.slice(0, SLOTS).map((e) => e.v);
}

/** One frame of the mode slots; answers true when the plate has a field. */
export function readModes(slots, voices, dt) {
  const live = liveVoices(voices);
  const carrier = live.length ? live[0].freq : DEFAULT_CARRIER;
  let wsum = 0;
  for (const v of live) wsum += v.level;
  if (wsum === 0) wsum = 1;
  for (let i = 0; i < SLOTS; i++) {
    const s = slots[i];
    const v = live[i];
    if (!v) {
      s.w += (0 - s.w) * 0.1;
      continue;
    }
    const { kT, mT } = targetMode(v.freq, carrier);
    s.freq = v.freq;
    s.w += (v.level / wsum - s.w) * 0.1;
    s.k += (kT - s.k) * 0.1;
    if (mT !== s.m) {
      s.mPrev = s.m;
      s.m = mT;
      s.mix = 0;
    }
    s.mix = Math.min(1, s.mix + dt / 0.8);
  }
  return live.length > 0;
}

export { packSlots, plateField } from './cymatics-field.js';

// `offThread` lets a worker step and draw the grains (a page with workers and offscreen canvases).
export function createCymaticsLens({ random = Math.random, offThread = true, makeWorker = null } = {}) {
  // The lens draws only on its plate and in its notes at the foot, so once whatever else lay on
  // the surface has faded to the void, the fade runs over those two boxes alone. A new surface,
  // a new size, or a pause in the frames (another lens may have drawn here) fades it whole again
  // for as long as anything takes to reach the void.
  const FADE = 0.22;
  const faded = { on: null, w: 0, h: 0, t: NaN, whole: 0, notesTop: Infinity };
  function fade(ctx, w, h, state, ox, oy, side) {
    const surface = ctx.canvas || ctx;
    const t = Number.isFinite(state.t) ? state.t : NaN;
    if (faded.on !== surface || faded.w !== w || faded.h !== h || !(t >= faded.t && t - faded.t < 0.5)) {
      faded.on = surface;
      faded.w = w;
      faded.h = h;
      faded.whole = framesToVoid(FADE);
      faded.notesTop = Infinity;
    }
    faded.t = t;
    if (faded.whole > 0 || !(faded.notesTop < h)) {
      faded.whole = Math.max(0, faded.whole - 1);
      dissolve(ctx, w, h, FADE);
      return;
    }
    const x0 = Math.max(0, Math.floor(ox));
    const y0 = Math.max(0, Math.floor(oy));
    const x1 = Math.min(w, Math.ceil(ox + side));
    const y1 = Math.min(h, Math.ceil(oy + side), faded.notesTop);
    if (x1 > x0 && y1 > y0) dissolveBox(ctx, x0, y0, x1 - x0, y1 - y0, FADE);
    dissolveBox(ctx, 0, faded.notesTop, w, h - faded.notesTop, FADE);
  }
  const field = grainField(GRAINS);
  const painter = offThread ? createCymaticsPainter(field, makeWorker ? { makeWorker } : {}) : null;
  const slots = blankSlots();
  const packed = new Float64Array(SLOTS * PACK);
  const pokes = new Float64Array(3 * 8);
  let drive = 0;
  // Grains are drawn into a pixel buffer at CSS resolution and composited in one call.
  let surface = null;
  let image = null;
  let pixels = null;

  // The grains being stepped on the page this frame.
  let local = field;
  const respawn = (i) => {
    const rr = Math.sqrt(random());
    const a = 6.2832 * random();
    local.gx[i] = rr * Math.cos(a);
    local.gy[i] = rr * Math.sin(a);
  };

  function ensureSurface(ctx, side) {
    if (surface && surface.width === side) return;
    surface = typeof OffscreenCanvas === 'function'
      ? new OffscreenCanvas(side, side)
      : Object.assign(ctx.canvas.ownerDocument.createElement('canvas'), { width: side, height: side });
    const sctx = surface.getContext('2d');
    image = sctx.createImageData(side, side);
    pixels = new Uint32Array(image.data.buffer);
    surface.ctx = sctx;
  }

  const colourOf = (hex, a) => {
    const [r, g, b] = pigmentRgb(hex);
    return ((Math.round(Math.min(1, Math.max(0, a)) * 255) << 24) | (b << 16) | (g << 8) | r) >>> 0;
  };

  return {
    id: 'L·04',
    name: 'CYMATICS',
    measure: 'observing the geometry of the standing field',
    provenance: 'physics',
    slots,
    get drive() { return drive; },
    /** Frames handed to the worker, drawn by it and shown from it. */
    get offThread() { return painter ? painter.counts : { posted: 0, received: 0, shown: 0 }; },
    init() {
      const own = painter ? painter.local : field;
      for (let i = 0; i < GRAINS; i++) {
        const rr = Math.sqrt(rand(i, 1));
        const a = 6.2832 * rand(i, 2);
        own.gx[i] = rr * Math.cos(a);
        own.gy[i] = rr * Math.sin(a);
      }
    },
    deactivate() {
      if (painter) painter.release();
    },
    render(ctx, w, h, state) {
      const dt = Number.isFinite(state.dt) ? state.dt : 0;
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const cx = w / 2;
      const cy = h / 2;
      const R = 0.44 * Math.min(w, h);
      const size = Math.max(1, Math.round(R / 190));
      const side = Math.max(1, Math.ceil(2 * R) + size + 2);
      const ox = cx - side / 2;
      const oy = cy - side / 2;
      fade(ctx, w, h, state, ox, oy, side);
      const hasField = readModes(slots, state.voices, dt);
      const target = hasField ? Math.min(1, amp * 3.2 * (0.85 + 0.3 * breathOf(state))) : 0;
      drive += (target - drive) * 0.12;
      const grains = {
        packed,
        ns: packSlots(slots, packed),
        hasField,
        drive,
        size,
        loose: colourOf(PIG.amber, 0.45),
        rest: colourOf(PIG.amber, 0.55 + 0.4 * drive),
      };
      let pokeCount = 0;
      for (const p of state.pokes || []) {
        const f = Math.exp(-2 * p.age) * 0.02;
        if (!(f >= 0.0005) || pokeCount === pokes.length / 3) continue;
        pokes[3 * pokeCount] = (p.x - cx) / R;
        pokes[3 * pokeCount + 1] = (p.y - cy) / R;
        pokes[3 * pokeCount + 2] = f;
        pokeCount++;
      }
      const t = Number.isFinite(state.t) ? state.t : 0;
      const shown = painter && painter.usable ? painter.surface(side, t) : null;
      let plate = shown;
      if (!plate) {
        // Where the grains are with the worker, the page steps the copy it kept.
        const own = painter ? painter.local : field;
        local = own;
        ensureSurface(ctx, side);
        stepGrains(own, pixels, side, R, grains, random, respawn);
        pokeGrains(own, pokes, pokeCount, random);
        surface.ctx.putImageData(image, 0, 0);
        plate = surface;
      }
      const smoothing = ctx.imageSmoothingEnabled;
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(plate, ox, oy, side, side);
      ctx.imageSmoothingEnabled = smoothing;
      if (painter && painter.usable) {
        painter.post({ t, side, R, f: { ...grains, packed: packed.slice() }, pokes: pokes.slice(0, 3 * pokeCount), pokeCount });
      }
      ctx.fillStyle = wash(PIG.iron, 0.10 + 0.7 * drive);
      ctx.beginPath();
      ctx.arc(cx, cy, Math.max(2, 0.014 * R), 0, Math.PI * 2);
      ctx.fill();
      ctx.lineWidth = 1;
      ctx.strokeStyle = wash(PIG.ash, 0.25);
      ctx.beginPath();
      ctx.arc(cx, cy, R, 0, Math.PI * 2);
      ctx.stroke();
      ctx.font = LENS_FONT;
      ctx.fillStyle = wash(PIG.ash, 0.6);
      const lines = [];
      for (const s of slots) {
        if (!(s.w >= 0.02) || s.freq === null) continue;
        lines.push(`${s.freq.toFixed(2)} Hz → k ${s.k.toFixed(1)} · m ${s.m}`);
      }
      const top = footNotes(ctx, lines.length ? lines : ['the plate waits — engage the field'], w, h);
      if (Number.isFinite(top)) faded.notesTop = Math.max(0, Math.min(faded.notesTop, Math.floor(top - 14)));
    },
  };
}

export const CYMATICS = createCymaticsLens();
