// CYMATICS's grains stepped and drawn by a worker: the grains' descent and their pixel buffer are
// most of the lens's frame on a page drawn on the CPU. The grains' buffers go to the worker with
// each job and come back with the drawn plate, so they are always in one place; the page shows
// the newest plate (a frame or so behind) and steps the grains itself only where no worker or
// offscreen canvas can be had, or it has stopped.

function defaultWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') return null;
  return new Worker(new URL('./cymatics-worker.js', import.meta.url), { type: 'module' });
}

// A plate drawn for a frame further back than this (a lens shown again) is not shown.
const STALE_S = 0.25;

export function createCymaticsPainter(field, { makeWorker = defaultWorker } = {}) {
  let worker = null;
  let failed = false;
  let busy = false;
  let latest = null;
  let posted = 0;
  let received = 0;
  let shown = 0;
  // The grains' buffers while they are with the worker; given back on its answer.
  let away = null;
  // An answer that comes after the plate was let go keeps its grains and closes its bitmap.
  let dropBitmap = false;

  const close = (b) => { if (b && typeof b.close === 'function') b.close(); };

  function stop() {
    failed = true;
    busy = false;
    if (worker && typeof worker.terminate === 'function') worker.terminate();
    worker = null;
    if (latest) close(latest.bitmap);
    latest = null;
    // The buffers sent are lost with the worker: the page goes on from the copy it kept.
    if (away) {
      field.gx = away.gx;
      field.gy = away.gy;
      away = null;
    }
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
      if (!m || !m.gx) return;
      field.gx = m.gx;
      field.gy = m.gy;
      away = null;
      received++;
      if (dropBitmap) {
        dropBitmap = false;
        close(m.bitmap);
        return;
      }
      if (latest) close(latest.bitmap);
      latest = m;
    };
    worker.onerror = () => stop();
    return worker;
  }

  return {
    /** Whether the grains may be stepped by the worker at all. */
    get usable() { return !failed; },
    /** Whether the grains are with the worker now. */
    get away() { return away !== null; },
    /** The grains the page may step itself: the copy kept while they are with the worker. */
    get local() { return away || field; },
    /** Frames handed to the worker, drawn by it, and shown from it. */
    get counts() { return { posted, received, shown }; },
    /** The newest plate the worker drew at side × side CSS px for a frame near t (s), or null. */
    surface(side, t) {
      if (!latest || latest.side !== side || !(Math.abs(t - latest.t) <= STALE_S)) return null;
      shown++;
      return latest.bitmap;
    },
    /** Hands the worker the grains and one frame unless it still has them. */
    post(job) {
      if (busy || failed) return false;
      dropBitmap = false;
      const wk = ensure();
      if (!wk) return false;
      const { gx, gy } = field;
      // A copy stays here in case the worker is lost with the buffers.
      away = { gx: gx.slice(), gy: gy.slice(), settled: field.settled };
      try {
        wk.postMessage({ id: ++posted, ...job, gx, gy }, [gx.buffer, gy.buffer]);
      } catch {
        stop();
        return false;
      }
      busy = true;
      return true;
    },
    /** Lets go of the drawn plate, here and in the worker. */
    release() {
      if (latest) close(latest.bitmap);
      latest = null;
      if (busy) dropBitmap = true;
      if (worker) worker.postMessage({ release: true });
    },
    stop,
  };
}
