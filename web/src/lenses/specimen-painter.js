// SPECIMEN's form drawn by a worker: resampling the halo, the ghosts and the 44 bands is most of
// a frame on a page drawn on the CPU. Each frame hands the worker its placing when it is free and
// shows the newest box it has drawn (a frame or so behind); the tinted frame and its bloom go to
// the worker as bitmaps when they change. Until a box is there, or where no worker, offscreen
// canvas or bitmap can be had, the lens draws on its own thread.

function defaultWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') return null;
  return new Worker(new URL('./specimen-worker.js', import.meta.url), { type: 'module' });
}

// A box drawn for a frame further back than this (a lens shown again) is not shown.
const STALE_S = 0.25;

export function createSpecimenPainter({ makeWorker = defaultWorker, bitmapOf = (c) => globalThis.createImageBitmap(c) } = {}) {
  let worker = null;
  let failed = false;
  let busy = false;
  let latest = null;
  let spare = null;
  let dropAnswer = false;
  let sentKey = '';
  let posted = 0;
  let received = 0;
  let shown = 0;

  const close = (b) => { if (b && typeof b.close === 'function') b.close(); };

  function stop() {
    failed = true;
    busy = false;
    if (worker && typeof worker.terminate === 'function') worker.terminate();
    worker = null;
    if (latest) close(latest.bitmap);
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
      if (m && m.dx) spare = m.dx;
      if (!m || !m.bitmap) return;
      received++;
      if (dropAnswer) {
        dropAnswer = false;
        close(m.bitmap);
        return;
      }
      if (latest && latest.bitmap !== m.bitmap) close(latest.bitmap);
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
    /**
     * The newest box the worker drew on a w × h device-pixel surface for a frame near t (s):
     * {bitmap, bx, by (device px), box (CSS px)}, or null.
     */
    surface(w, h, t) {
      if (!latest || latest.w !== w || latest.h !== h || !(Math.abs(t - latest.t) <= STALE_S)) return null;
      shown++;
      return latest;
    },
    /** Sends the worker the tinted frame, its half-size copy and its bloom when their key is new. */
    sources(key, tint, tintHalf, bloom) {
      if (failed || key === sentKey) return;
      const wk = ensure();
      if (!wk) return;
      sentKey = key;
      Promise.all([bitmapOf(tint), bitmapOf(tintHalf), bitmapOf(bloom)]).then(([a, b, c]) => {
        if (failed || !worker) {
          for (const x of [a, b, c]) close(x);
          return;
        }
        worker.postMessage({ sources: { key, tint: a, tintHalf: b, bloom: c } }, [a, b, c]);
      }, () => stop());
    },
    /**
     * Hands the worker one frame unless it is still drawing the last: `p` as the composer takes
     * it, drawn on a w × h device-pixel surface at `scale`, into the CSS box `box` {x0, y0, x1, y1}.
     */
    post(p, { w, h, scale, box, t }) {
      if (busy || failed || !sentKey) return false;
      dropAnswer = false;
      const wk = ensure();
      if (!wk) return false;
      const dx = spare && spare.length === p.dx.length ? spare : new Float64Array(p.dx.length);
      spare = null;
      dx.set(p.dx);
      const bx = Math.floor(box.x0 * scale);
      const by = Math.floor(box.y0 * scale);
      const bw = Math.max(1, Math.ceil(box.x1 * scale) - bx);
      const bh = Math.max(1, Math.ceil(box.y1 * scale) - by);
      try {
        wk.postMessage({ id: ++posted, t, w, h, scale, bx, by, bw, bh, box: { ...box }, p: { ...p, dx } }, [dx.buffer]);
      } catch {
        stop();
        return false;
      }
      busy = true;
      return true;
    },
    /** Lets go of the drawn boxes and the sources, here and in the worker, until the next frame. */
    release() {
      if (latest) close(latest.bitmap);
      latest = null;
      sentKey = '';
      if (busy) dropAnswer = true;
      if (worker) worker.postMessage({ release: true });
    },
    stop,
  };
}
