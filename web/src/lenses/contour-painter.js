// TOPOLOGY's contours drawn by a worker: stroking twenty thousand short hairlines is most of a
// frame on a page drawn on the CPU, and on its own thread it no longer holds the page's frame.
// Each frame hands the worker the frame's levels when it is free and shows the newest surface
// it has drawn (a frame or so behind the field). Until one is there, or where no worker or
// offscreen canvas can be had, the lens strokes on its own thread as before.

import { createWorkerSurface } from './worker-surface.js';

function defaultWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') return null;
  return new Worker(new URL('./contour-worker.js', import.meta.url), { type: 'module' });
}

export function createContourPainter({ makeWorker = defaultWorker } = {}) {
  // The segments' buffer comes back with each answer, to be filled again.
  let spare = null;
  const ws = createWorkerSurface({
    makeWorker,
    answer: (m) => {
      if (m && m.segs) spare = m.segs;
      return Boolean(m && m.bitmap);
    },
  });

  return {
    /** Whether frames may come from the worker at all. */
    get usable() { return ws.usable; },
    /** Frames handed to the worker, drawn by it, and shown from it. */
    get counts() { return ws.counts; },
    /** The newest surface the worker drew at w × h device pixels for a frame near t (s), or null. */
    surface(w, h, t) {
      const m = ws.newest((a) => a.w === w && a.h === h, t);
      return m ? m.bitmap : null;
    },
    /**
     * Hands the worker one frame's levels unless it is still drawing the last: `set` holds
     * the segments, `order` the levels' drawing order, `styles[n]` their pigments.
     */
    post(set, order, styles, { w, h, scale, ground, t }) {
      if (!ws.begin()) return false;
      let total = 0;
      for (let n = 0; n < set.levelCount; n++) total += set.counts[n];
      const segs = spare && spare.length >= 4 * total ? spare : new Float64Array(Math.max(4096, 4 * total * 1.5));
      spare = null;
      let at = 0;
      const counts = new Int32Array(set.levelCount);
      for (let n = 0; n < set.levelCount; n++) {
        const c = set.counts[n];
        segs.set(set.segs[n].subarray(0, 4 * c), 4 * at);
        counts[n] = c;
        at += c;
      }
      return ws.send({ t, w, h, scale, ground, order, styles, counts, segs }, [segs.buffer]);
    },
    /** Lets go of the drawn surfaces, here and in the worker, until the next frame is handed over. */
    release: () => ws.release(),
    stop: () => ws.stop(),
  };
}
