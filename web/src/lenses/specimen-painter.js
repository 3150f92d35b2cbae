// SPECIMEN's form drawn by a worker: resampling the halo, the ghosts and the 44 bands is most of
// a frame on a page drawn on the CPU. Each frame hands the worker its placing when it is free and
// shows the newest box it has drawn (a frame or so behind); the tinted frame and its bloom go to
// the worker as bitmaps when they change. Until a box is there, or where no worker, offscreen
// canvas or bitmap can be had, the lens draws on its own thread.

import { closeBitmap, createWorkerSurface } from './worker-surface.js';

function defaultWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') return null;
  return new Worker(new URL('./specimen-worker.js', import.meta.url), { type: 'module' });
}

export function createSpecimenPainter({ makeWorker = defaultWorker, bitmapOf = (c) => globalThis.createImageBitmap(c) } = {}) {
  // The placing's buffer comes back with each answer, to be filled again.
  let spare = null;
  let sentKey = '';
  const ws = createWorkerSurface({
    makeWorker,
    answer: (m) => {
      if (m && m.dx) spare = m.dx;
      return Boolean(m && m.bitmap);
    },
  });

  return {
    /** Whether frames may come from the worker at all. */
    get usable() { return ws.usable; },
    /** Frames handed to the worker, drawn by it, and shown from it. */
    get counts() { return ws.counts; },
    /**
     * The newest box the worker drew on a w × h device-pixel surface for a frame near t (s):
     * {bitmap, bx, by (device px), box (CSS px)}, or null.
     */
    surface(w, h, t) {
      return ws.newest((a) => a.w === w && a.h === h, t);
    },
    /** Sends the worker the tinted frame, its half-size copy and its bloom when their key is new. */
    sources(key, tint, tintHalf, bloom) {
      if (!ws.usable || key === sentKey) return;
      if (!ws.ensure()) return;
      sentKey = key;
      Promise.all([bitmapOf(tint), bitmapOf(tintHalf), bitmapOf(bloom)]).then(([a, b, c]) => {
        if (!ws.live) {
          for (const x of [a, b, c]) closeBitmap(x);
          return;
        }
        ws.postRaw({ sources: { key, tint: a, tintHalf: b, bloom: c } }, [a, b, c]);
      }, () => ws.stop());
    },
    /**
     * Hands the worker one frame unless it is still drawing the last: `p` as the composer takes
     * it, drawn on a w × h device-pixel surface at `scale`, into the CSS box `box` {x0, y0, x1, y1}.
     */
    post(p, { w, h, scale, box, t }) {
      if (!sentKey || !ws.begin()) return false;
      const dx = spare && spare.length === p.dx.length ? spare : new Float64Array(p.dx.length);
      spare = null;
      dx.set(p.dx);
      const bx = Math.floor(box.x0 * scale);
      const by = Math.floor(box.y0 * scale);
      const bw = Math.max(1, Math.ceil(box.x1 * scale) - bx);
      const bh = Math.max(1, Math.ceil(box.y1 * scale) - by);
      return ws.send({ t, w, h, scale, bx, by, bw, bh, box: { ...box }, p: { ...p, dx } }, [dx.buffer]);
    },
    /** Lets go of the drawn boxes and the sources, here and in the worker, until the next frame. */
    release() {
      sentKey = '';
      ws.release();
    },
    stop: () => ws.stop(),
  };
}
