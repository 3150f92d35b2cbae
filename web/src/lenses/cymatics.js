// L·04 CYMATICS: a Chladni plate. Grains descend the square of the plate's standing
// figure Φ(r, θ) = Σ w·cos(kπr)·cos(mθ) over three mode slots read from the loudest voices.
import { PIG, LENS_FONT, wash, dissolve, dissolveBox, framesToVoid, pigmentRgb, breathOf, footNotes } from './common.js';
import { rand } from '../util/noise.js';

const GRAINS = 5600;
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

const PACK = 5;

/** The slots that shape the plate (w ≥ 0.005) packed as [w, k, m, mPrev, mix]; answers their count. */
export function packSlots(slots, out) {
  let n = 0;
  for (const s of slots) {
    if (!(s.w >= 0.005)) continue;
    out[n * PACK] = s.w;
    out[n * PACK + 1] = s.k;
    out[n * PACK + 2] = s.m;
    out[n * PACK + 3] = s.mPrev;
    out[n * PACK + 4] = s.mix;
    n++;
  }
  return n;
}

// cos(m·θ) from cos θ by the Chebyshev recurrence (m a whole number, 0…9): the same value as
// Math.cos(m * Math.atan2(y, x)) without the angle, which three fields a grain a frame made costly.
function cosMultiple(m, c, x, y) {
  if (!(Number.isInteger(m) && m >= 0 && m <= 32)) return Math.cos(m * Math.atan2(y, x));
  if (m === 0) return 1;
  let a = 1;
  let b = c;
  for (let j = 1; j < m; j++) {
    const next = 2 * c * b - a;
    a = b;
    b = next;
  }
  return b;
}

/** Φ at a point of the unit disc over n packed slots. */
export function plateField(P, n, x, y) {
  const r = Math.sqrt(x * x + y * y);
  // At the centre θ is 0 (as atan2 gives it).
  const c = r > 0 ? x / r : 1;
  let z = 0;
  for (let i = 0; i < n; i++) {
    const o = i * PACK;
    const m = P[o + 2];
    const mix = P[o + 4];
    const a = mix >= 1 ? cosMultiple(m, c, x, y) : (1 - mix) * cosMultiple(P[o + 3], c, x, y) + mix * cosMultiple(m, c, x, y);
    z += P[o] * Math.cos(P[o + 1] * Math.PI * r) * a;
  }
  return z;
}

export function createCymaticsLens({ random = Math.random } = {}) {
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
  const gx = new Float32Array(GRAINS);
  const gy = new Float32Array(GRAINS);
  const settled = new Int32Array(GRAINS);
  const slots = blankSlots();
  const packed = new Float64Array(SLOTS * PACK);
  let drive = 0;
  // Grains are drawn into a pixel buffer at CSS resolution and composited in one call.
  let surface = null;
  let image = null;
  let pixels = null;

  const respawn = (i) => {
    const rr = Math.sqrt(random());
    const a = 6.2832 * random();
    gx[i] = rr * Math.cos(a);
    gy[i] = rr * Math.sin(a);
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

  function plot(x, y, size, side, colour) {
    const x0 = Math.floor(x);
    const y0 = Math.floor(y);
    for (let dy = 0; dy < size; dy++) {
      const yy = y0 + dy;
      if (yy < 0 || yy >= side) continue;
      const row = yy * side;
      for (let dx = 0; dx < size; dx++) {
        const xx = x0 + dx;
        if (xx >= 0 && xx < side) pixels[row + xx] = colour;
      }
    }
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
    init() {
      for (let i = 0; i < GRAINS; i++) {
        const rr = Math.sqrt(rand(i, 1));
        const a = 6.2832 * rand(i, 2);
        gx[i] = rr * Math.cos(a);
        gy[i] = rr * Math.sin(a);
      }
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
      const eps = 0.008;
      const pull = 0.0007 * drive;
      const shake = 0.0026 * drive;
      ensureSurface(ctx, side);
      pixels.fill(0);
      const loose = colourOf(PIG.amber, 0.45);
      const rest = colourOf(PIG.amber, 0.55 + 0.4 * drive);
      const ns = packSlots(slots, packed);
      const shaped = hasField && drive > 0.01;
      let nSettled = 0;
      for (let i = 0; i < GRAINS; i++) {
        let x = gx[i];
        let y = gy[i];
        let z0 = 1;
        if (shaped) {
          z0 = plateField(packed, ns, x, y);
          const dzx = (plateField(packed, ns, x + eps, y) - z0) / eps;
          const dzy = (plateField(packed, ns, x, y + eps) - z0) / eps;
          x -= z0 * dzx * pull;
          y -= z0 * dzy * pull;
          const s = shake * Math.abs(z0);
          x += (random() * 2 - 1) * s;
          y += (random() * 2 - 1) * s;
        } else {
          x += (random() * 2 - 1) * 0.0006;
          y += (random() * 2 - 1) * 0.0006;
        }
        gx[i] = x;
        gy[i] = y;
        if (!(x * x + y * y <= 1)) respawn(i);
        const px = cx + gx[i] * R - ox;
        const py = cy + gy[i] * R - oy;
        if (hasField && Math.abs(z0) < 0.12) settled[nSettled++] = i;
        else plot(px, py, size, side, loose);
      }
      for (let n = 0; n < nSettled; n++) {
        const i = settled[n];
        plot(cx + gx[i] * R - ox, cy + gy[i] * R - oy, size, side, rest);
      }
      surface.ctx.putImageData(image, 0, 0);
      const smoothing = ctx.imageSmoothingEnabled;
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(surface, ox, oy, side, side);
      ctx.imageSmoothingEnabled = smoothing;
      for (const p of state.pokes || []) {
        const f = Math.exp(-2 * p.age) * 0.02;
        if (f < 0.0005) continue;
        const ux = (p.x - cx) / R;
        const uy = (p.y - cy) / R;
        for (let i = 0; i < GRAINS; i += 3) {
          const dx = gx[i] - ux;
          const dy = gy[i] - uy;
          if (dx * dx + dy * dy < 0.06) {
            gx[i] += (random() - 0.5) * f;
            gy[i] += (random() - 0.5) * f;
          }
        }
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
