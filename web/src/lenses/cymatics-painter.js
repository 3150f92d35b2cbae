// CYMATICS's grains stepped and drawn by a worker: the grains' descent and their pixel buffer are
// most of the lens's frame on a page drawn on the CPU. The grains' buffers go to the worker with
// each job and come back with the drawn plate, so they are always in one place; the page shows
// the newest plate (a frame or so behind) and steps the grains itself only where no worker or
// offscreen canvas can be had, or it has stopped.

import { createWorkerSurface } from './worker-surface.js';

function defaultWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') return null;
  return new Worker(new URL('./cymatics-worker.js', import.meta.url), { type: 'module' });
}

export function createCymaticsPainter(field, { makeWorker = defaultWorker } = {}) {
  // The grains' buffers while they are with the worker; given back on its answer.
  let away = null;
  const ws = createWorkerSurface({
    makeWorker,
    answer: (m) => {
      if (!m || !m.gx) return false;
      field.gx = m.gx;
      field.gy = m.gy;
      away = null;
      return true;
    },
    // The buffers sent are lost with the worker: the page goes on from the copy it kept.
    onStop: () => {
      if (!away) return;
      field.gx = away.gx;
      field.gy = away.gy;
      away = null;
    },
  });

  return {
    /** Whether the grains may be stepped by the worker at all. */
    get usable() { return ws.usable; },
    /** Whether the grains are with the worker now. */
    get away() { return away !== null; },
    /** The grains the page may step itself: the copy kept while they are with the worker. */
    get local() { return away || field; },
    /** Frames handed to the worker, drawn by it, and shown from it. */
    get counts() { return ws.counts; },
    /** The newest plate the worker drew at side × side CSS px for a frame near t (s), or null. */
    surface(side, t) {
      const m = ws.newest((a) => a.side === side, t);
      return m ? m.bitmap : null;
    },
    /** Hands the worker the grains and one frame unless it still has them. */
    post(job) {
      if (!ws.begin()) return false;
      const { gx, gy } = field;
      // A copy stays here in case the worker is lost with the buffers.
      away = { gx: gx.slice(), gy: gy.slice(), settled: field.settled };
      return ws.send({ ...job, gx, gy }, [gx.buffer, gy.buffer]);
    },
    /** Lets go of the drawn plate, here and in the worker. */
    release: () => ws.release(),
    stop: () => ws.stop(),
  };
}
