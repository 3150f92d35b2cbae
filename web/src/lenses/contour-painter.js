// TOPOLOGY's contours drawn by a worker: stroking twenty thousand short hairlines is most of a
// frame on a page drawn on the CPU, and on its own thread it no longer holds the page's frame.
// Each frame hands the worker the frame's levels when it is free and shows the newest surface
// it has drawn (a frame or so behind the field). Until one is there, or where no worker or
// offscreen canvas can be had, the lens strokes on its own thread as before.

function defaultWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') return null;
  return new Worker(new URL('./contour-worker.js', import.meta.url), { type: 'module' });
}

// A surface drawn for a frame further back than this (a lens shown again) is not shown.
const STALE_S = 0.25;

export function createContourPainter({ makeWorker = defaultWorker } = {}) {
  let worker = null;
  let failed = false;
  let busy = false;
  let latest = null;
  let spare = null;
  let dropAnswer = false;
  let posted = 0;
  let received = 0;
  let shown = 0;

  function stop() {
    failed = true;
    busy = false;
    if (worker && typeof worker.terminate === 'function') worker.terminate();
    worker = null;
    if (latest && latest.bitmap && typeof latest.bitmap.close === 'function') latest.bitmap.close();
    latest = null;
  }

  function ensure() {
    if (worker || failed) return worker;
    try {
      worker = makeWorker();
    } catch {
      worker = null;
    }
    if (!worker) {
      failed = true;
      return null;
    }
    worker.onmessage = (e) => {
      busy = false;
      const m = e.data;
      if (m && m.segs) spare = m.segs;
      if (!m || !m.bitmap) return;
      received++;
      if (dropAnswer) {
        dropAnswer = false;
        if (typeof m.bitmap.close === 'function') m.bitmap.close();
        return;
      }
      if (latest && latest.bitmap !== m.bitmap && typeof latest.bitmap.close === 'function') latest.bitmap.close();
      latest = m;
    };
    worker.onerror = () => stop();
    return worker;
  }

  return {
    /** Whether frames may come from the worker at all. */
    get usable() { return !failed; },
    /** Frames handed to the worker, drawn by it, and shown from it. */
    get counts() { return { posted, received, shown }; },
    /** The newest surface the worker drew at w × h device pixels for a frame near t (s), or null. */
    surface(w, h, t) {
      if (!latest || latest.w !== w || latest.h !== h || !(Math.abs(t - latest.t) <= STALE_S)) return null;
      shown++;
      return latest.bitmap;
    },
    /**
     * Hands the worker one frame's levels unless it is still drawing the last: `set` holds
     * the segments, `order` the levels' drawing order, `styles[n]` their pigments.
     */
    post(set, order, styles, { w, h, scale, ground, t }) {
      if (busy || failed) return false;
      dropAnswer = false;
      const wk = ensure();
      if (!wk) return false;
      let total = 0;
      for (let n = 0; n < set.levelCount; n++) total += set.counts[n];
      let segs = spare && spare.length >= 4 * total ? spare : new Float64Array(Math.max(4096, 4 * total * 1.5));
      spare = null;
      let at = 0;
      const counts = new Int32Array(set.levelCount);
      for (let n = 0; n < set.levelCount; n++) {
        const c = set.counts[n];
        segs.set(set.segs[n].subarray(0, 4 * c), 4 * at);
        counts[n] = c;
        at += c;
      }
      try {
        wk.postMessage({ id: ++posted, t, w, h, scale, ground, order, styles, counts, segs }, [segs.buffer]);
      } catch {
        stop();
        return false;
      }
      busy = true;
      segs = null;
      return true;
    },
    /** Lets go of the drawn surfaces, here and in the worker, until the next frame is handed over. */
    release() {
      if (latest && latest.bitmap && typeof latest.bitmap.close === 'function') latest.bitmap.close();
      latest = null;
      if (busy) dropAnswer = true;
      if (worker) worker.postMessage({ release: true });
    },
    stop,
  };
}
