// L·08 SPECIMEN: a generated harmonic form (an ivory lattice of spherical harmonics, 60 frames
// a form) brought to life by the signal: it turns with the carrier, startles on a rise of
// amplitude, glows with it and ripples band by band with the voices.
import { PIG, LENS_FONT, wash, repaint, visualHz, breathOf, voicesOn, footNotes } from './common.js';
import { buildBloom } from './specimen-bloom.js';
import { composeSpecimen } from './specimen-compose.js';
import { createSpecimenPainter } from './specimen-painter.js';
import { deviceScale, plainSurface } from './topology.js';

export const SPECIMEN_FRAMES = 60;
const SPECIMEN_RENDER_BUDGET = Object.freeze({ bands: 44, voices: 4, ghosts: 2 });
const SPECIMEN_FORMS = Object.freeze([
  Object.freeze({ directory: 'specimen2', label: 'FORM II · METAMORPH', recipe: 'Y(3,2)·Y(5,3)·Y(6,4)·Y(4,0) phase-flow' }),
  Object.freeze({ directory: 'specimen', label: 'FORM I · TURNTABLE', recipe: 'Y(3,2) + Y(4,0) + Y(5,3)' }),
]);
const RETRIES = 3;
const RETRY_MS = 2000;
const DEFAULT_CARRIER = 136.10;
// Longer than the page's 0.9 s cross-fade.
const RELEASE_AFTER_MS = 1000;

/** The key of a tinted frame: which frame and which pigment. */
export function specimenTintKey(formDirectory, frameIndex, amplitude) {
  return `${formDirectory}:${frameIndex}:${amplitude > 0.85 ? 'iron' : 'amber'}`;
}

export const frameUrl = (base, directory, i, retry = 0) => `${base}${directory}/frame_${String(i + 1).padStart(4, '0')}.webp${retry ? `?r=${retry}` : ''}`;

/** The frame shown at a rotation (revolutions), 0…59. */
export const frameAt = (rotation) => ((Math.floor(rotation * SPECIMEN_FRAMES) % SPECIMEN_FRAMES) + SPECIMEN_FRAMES) % SPECIMEN_FRAMES;

/** The rotation speed's target in revolutions per second. */
export const targetSpeed = (carrier, amp) => 0.04 + visualHz(carrier) * 0.045 + 0.16 * amp;

/** One step of the squash spring: {value, velocity} after dt with the kicks already given. */
export function stepSpring(s, dt) {
  const acc = -(s.value - 1) * 34 - s.velocity * 7.5;
  s.velocity += acc * dt;
  s.value += s.velocity * dt;
  return s;
}

function decodeWith(createBitmap) {
  return async (blob) => createBitmap(blob);
}

/**
 * `base` is where the asset folders are served; `fetch`, `createImageBitmap`, `setTimeout`
 * and `makeCanvas(w, h)` are injected so the lens runs on any page and under tests.
 */
export function createSpecimenLens({
  base = 'assets/',
  fetchFn = (url) => globalThis.fetch(url),
  decode = globalThis.createImageBitmap ? decodeWith((b) => globalThis.createImageBitmap(b)) : null,
  later = (fn, ms) => globalThis.setTimeout(fn, ms),
  now = () => performance.now(),
  makeCanvas = null,
  // How the surface showing the lens offers its other form; null says nothing of it.
  alternateHint = 'press 8 to alternate',
  clearCentre = true,
  // Whether the form may be drawn by a worker (a page with workers and offscreen canvases).
  offThread = true,
  makeWorker = null,
} = {}) {
  const painter = offThread ? createSpecimenPainter(makeWorker ? { makeWorker } : {}) : null;
  const sets = new Map();
  let tint = null;
  let bloom = null;
  // The soft things (the bloom and the two ghosts) are composed at half the image's size into
  // one halo, drawn with one scaled copy: rotated full-size copies cost the desktop window's
  // canvas several milliseconds each.
  let tintHalf = null;
  let halo = null;
  let tintKey = '';
  let bloomKey = '';
  let rotation = 0;
  let speed = 0;
  const spring = { value: 1, velocity: 0 };
  let prevAmp = 0;
  const pokeOffsets = new Float64Array(SPECIMEN_RENDER_BUDGET.bands);
  let frameIndex = 0;
  let lastRender = -Infinity;
  // What the last frame drew on, and the box (CSS px) outside which it left only the void: the
  // next frame lays the void over that box alone. A new surface, or one resized, is laid whole.
  let drawnOn = null;
  let drawnW = 0;
  let drawnH = 0;
  const drawn = { x0: 0, y0: 0, x1: 0, y1: 0 };
  // And the notes' strip across the foot: from here to the bottom (NaN for none).
  let notesTop = NaN;
  const pokesNow = [];
  // One frame's placing of the form, as the composer takes it.
  const placing = { cx: 0, cy: 0, size: 0, sx: 1, sy: 1, haloAlpha: 0, ghostAlpha: 0, turn: 0, bandAlpha: 1, dx: new Float64Array(SPECIMEN_RENDER_BUDGET.bands) };
  const sources = { tint: null, tintHalf: null, bloom: null };
  const box = { x0: 0, y0: 0, x1: 0, y1: 0 };

  const canvas = (w, h) => {
    if (makeCanvas) return makeCanvas(w, h);
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    return Object.assign(document.createElement('canvas'), { width: w, height: h });
  };

  function release(set) {
    set.released = true;
    for (const f of set.frames) if (f && typeof f.close === 'function') f.close();
    set.frames.fill(null);
    set.loaded = 0;
    sets.delete(set.directory);
    if (tintKey.startsWith(`${set.directory}:`)) {
      tintKey = '';
      bloomKey = '';
    }
  }

  async function loadFrame(set, i, retry) {
    try {
      const res = await fetchFn(frameUrl(base, set.directory, i, retry));
      if (!res || !res.ok) throw new Error('not served');
      if (!decode) throw new Error('no decoder');
      const bitmap = await decode(await res.blob());
      if (set.released) {
        if (bitmap && typeof bitmap.close === 'function') bitmap.close();
        return;
      }
      set.frames[i] = bitmap;
      set.loaded += 1;
    } catch {
      if (set.released) return;
      if (retry >= RETRIES) set.missing = true;
      else later(() => loadFrame(set, i, retry + 1), RETRY_MS);
    }
  }

  // Only the form in use is held decoded: another form's frames are released first.
  function setFor(directory) {
    for (const other of [...sets.values()]) if (other.directory !== directory) release(other);
    let set = sets.get(directory);
    if (!set) {
      set = { directory, frames: new Array(SPECIMEN_FRAMES).fill(null), loaded: 0, missing: false, released: false };
      sets.set(directory, set);
      for (let i = 0; i < SPECIMEN_FRAMES; i++) loadFrame(set, i, 0);
    }
    return set;
  }

  function ensureTint(frame, directory, index, amp) {
    const key = specimenTintKey(directory, index, amp);
    if (!tint || tint.width !== frame.width || tint.height !== frame.height) {
      tint = canvas(frame.width, frame.height);
      tintKey = '';
    }
    if (key !== tintKey) {
      const t = tint.getContext('2d');
      t.globalCompositeOperation = 'source-over';
      t.globalAlpha = 1;
      t.clearRect(0, 0, tint.width, tint.height);
      t.drawImage(frame, 0, 0);
      t.globalCompositeOperation = 'source-atop';
      t.fillStyle = amp > 0.85 ? wash(PIG.iron, 0.45) : wash(PIG.amber, 0.38);
      t.fillRect(0, 0, tint.width, tint.height);
      t.globalCompositeOperation = 'source-over';
      if (!tintHalf) tintHalf = canvas(Math.ceil(tint.width / 2), Math.ceil(tint.height / 2));
      const th = tintHalf.getContext('2d');
      th.clearRect(0, 0, tintHalf.width, tintHalf.height);
      th.drawImage(tint, 0, 0, tintHalf.width, tintHalf.height);
      tintKey = key;
    }
    if (bloomKey !== tintKey) {
      if (!bloom) bloom = canvas(1, 1);
      buildBloom(bloom, tint);
      bloomKey = tintKey;
    }
  }

  const lens = {
    id: 'L·08',
    name: 'SPECIMEN',
    measure: 'observing the harmonic form itself',
    provenance: 'physics',
    _form: 0,
    get rotation() { return rotation; },
    get speed() { return speed; },
    get frameIndex() { return frameIndex; },
    get spring() { return { ...spring }; },
    get tintKey() { return tintKey; },
    /** The blurred bloom of the shown frame (null before the first frame is drawn). */
    get bloom() { return bloom; },
    get pokeOffsets() { return pokeOffsets; },
    /** Frames handed to the worker, drawn by it and shown from it. */
    get offThread() { return painter ? painter.counts : { posted: 0, received: 0, shown: 0 }; },
    /** Bytes of decoded frames held now (width × height × 4 each). */
    get decodedBytes() {
      let n = 0;
      for (const set of sets.values()) for (const f of set.frames) if (f) n += f.width * f.height * 4;
      return n;
    },
    init() {},
    alternate() {
      lens._form = (lens._form + 1) % SPECIMEN_FORMS.length;
    },
    // Leaving the lens gives the decoded frames back once the cross-fade is over (the
    // outgoing lens is still drawn while it fades); a lens drawn again after the fade is
    // the active one again and keeps them. They load again when it returns later.
    deactivate() {
      const leftAt = now();
      later(() => {
        if (lastRender - leftAt < RELEASE_AFTER_MS) lens.release();
      }, RELEASE_AFTER_MS + 500);
    },
    /** Gives back every decoded frame at once. */
    release() {
      if (painter) painter.release();
      for (const set of [...sets.values()]) release(set);
    },
    render(ctx, w, h, state) {
      lastRender = now();
      const surface = ctx.canvas || ctx;
      const sameSurface = drawnOn === surface && drawnW === surface.width && drawnH === surface.height;
      if (sameSurface) {
        ctx.fillStyle = PIG.void;
        if (drawn.x1 > drawn.x0) ctx.fillRect(drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
        if (notesTop < h) ctx.fillRect(0, notesTop, w, h - notesTop);
      } else repaint(ctx, w, h);
      drawnOn = surface;
      drawnW = surface.width;
      drawnH = surface.height;
      // Until the frame says otherwise, it may draw anywhere.
      drawn.x0 = 0;
      drawn.y0 = 0;
      drawn.x1 = w;
      drawn.y1 = h;
      notesTop = NaN;
      const form = SPECIMEN_FORMS[lens._form === 1 ? 1 : 0];
      const set = setFor(form.directory);
      ctx.font = LENS_FONT;
      ctx.fillStyle = wash(PIG.ash, 0.6);
      if (set.missing) {
        footNotes(ctx, [`SPECIMEN ABSENT — the generated frames of ${form.directory} did not load`], w, h, { clearCentre });
        return;
      }
      if (set.loaded < SPECIMEN_FRAMES) {
        footNotes(ctx, [`RECEIVING ${form.label} · ${set.loaded}/${SPECIMEN_FRAMES}`], w, h, { clearCentre });
        return;
      }
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const dt = Number.isFinite(state.dt) ? state.dt : 0;
      const t = Number.isFinite(state.t) ? state.t : 0;
      const breath = breathOf(state);
      const voices = voicesOn(state);
      pokesNow.length = 0;
      if (Array.isArray(state.pokes)) for (const p of state.pokes) if (p && Number.isFinite(p.age)) pokesNow.push(p);
      const pokes = pokesNow;
      const carrier = voices.length ? voices[0].freq : DEFAULT_CARRIER;

      speed += (targetSpeed(carrier, amp) - speed) * 0.04;
      rotation += speed * dt;
      frameIndex = frameAt(rotation);

      const rise = amp - prevAmp;
      if (rise > 0.012) spring.velocity += -2.2 * rise;
      for (const p of pokes) if (p.age < 2.5 * dt) spring.velocity += -0.55;
      prevAmp = amp;
      stepSpring(spring, dt);
      const sy = Math.min(1.3, Math.max(0.7, spring.value));
      const sx = 1 + (1 - sy) * 0.9;

      const frame = set.frames[frameIndex];
      ensureTint(frame, form.directory, frameIndex, amp);
      const size = Math.min(w, h) * (0.60 + 0.05 * breath);
      const half = size / 2;
      if (!halo) halo = canvas(tintHalf.width, tintHalf.height);
      const p = placing;
      p.cx = w / 2;
      p.cy = h / 2;
      p.size = size;
      p.sx = sx;
      p.sy = sy;
      p.haloAlpha = Math.min(1, 0.14 + 0.5 * amp);
      p.ghostAlpha = Math.min(0.3, 0.35 * amp);
      p.turn = 0.02 + 0.03 * Math.sin(2 * Math.PI * t * visualHz(carrier));
      p.bandAlpha = Math.min(1, 0.5 + 0.45 * amp + 0.05 * breath);
      const bands = SPECIMEN_RENDER_BUDGET.bands;
      const shown = Math.min(voices.length, SPECIMEN_RENDER_BUDGET.voices);
      let reach = 0;
      for (let b = 0; b < bands; b++) {
        const yf = b / bands;
        let wave = 0;
        for (let k = 0; k < shown; k++) {
          const v = voices[k];
          wave += Math.sin(2 * Math.PI * yf * (2.5 + 1.5 * k) - 2 * Math.PI * t * visualHz(v.freq) + 1.3 * k) * v.level;
        }
        let poke = 0;
        for (const pk of pokes) poke += Math.sin((b / bands - 0.5) * 22 - 9 * pk.age) * Math.exp(-2.2 * pk.age) * 0.01 * size;
        pokeOffsets[b] = poke;
        const dx = size * 0.016 * amp * wave + poke;
        p.dx[b] = dx;
        if (Math.abs(dx) > reach) reach = Math.abs(dx);
      }
      // The form's box, squashed, with its widest band and the strips' overlap, and a pixel of
      // smoothing round it.
      const bx = (half + reach) * sx + 2;
      const by = (half + 1) * sy + 2;
      box.x0 = 0;
      box.y0 = 0;
      box.x1 = w;
      box.y1 = h;
      if (Number.isFinite(bx) && Number.isFinite(by)) {
        box.x0 = Math.max(0, Math.floor(w / 2 - bx));
        box.x1 = Math.min(w, Math.ceil(w / 2 + bx));
        box.y0 = Math.max(0, Math.floor(h / 2 - by));
        box.y1 = Math.min(h, Math.ceil(h / 2 + by));
      }
      sources.tint = tint;
      sources.tintHalf = tintHalf;
      sources.bloom = bloom;
      const scale = deviceScale(ctx);
      const plain = painter && painter.usable && plainSurface(ctx, scale) ? surface : null;
      const done = plain ? painter.surface(plain.width, plain.height, t) : null;
      if (done) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.drawImage(done.bitmap, done.bx, done.by);
        ctx.restore();
        Object.assign(drawn, done.box);
      } else {
        composeSpecimen(ctx, halo, sources, p);
        Object.assign(drawn, box);
      }
      if (plain) {
        painter.sources(tintKey, tint, tintHalf, bloom);
        painter.post(p, { w: plain.width, h: plain.height, scale, box, t });
      }
      ctx.font = LENS_FONT;
      ctx.fillStyle = wash(PIG.ash, 0.6);
      const hint = typeof alternateHint === 'function' ? alternateHint() : alternateHint;
      const top = footNotes(ctx, [`${form.label} · ${form.recipe} · ${frameIndex + 1}/${SPECIMEN_FRAMES} · GENERATED FRAMES${hint ? ` · ${hint}` : ''}`], w, h, { clearCentre });
      // The notes run from above their top line to the foot, across the width.
      notesTop = Number.isFinite(top) ? Math.max(0, Math.floor(top - 14)) : 0;
    },
  };
  return lens;
}

export const SPECIMEN = createSpecimenLens();
