// What every lens drawn by a worker shares: the worker made when first needed (none where it
// cannot be), one frame with it at a time, the newest surface it answered kept until a newer one
// or a let-go, and a worker that fails given up for the page's life (the lens then draws on its
// own thread). Each painter says what an answer is (`answer(m)`, which also takes back what the
// worker returns) and what stopping must restore (`onStop()`).

// A surface drawn for a frame further back than this (a lens shown again) is not shown.
export const STALE_S = 0.25;

export const closeBitmap = (b) => { if (b && typeof b.close === 'function') b.close(); };

export function createWorkerSurface({ makeWorker, answer = (m) => Boolean(m && m.bitmap), onStop = () => {} }) {
  let worker = null;
  let failed = false;
  let busy = false;
  let latest = null;
  let dropAnswer = false;
  let posted = 0;
  let received = 0;
  let shown = 0;

  function stop() {
    failed = true;
    busy = false;
    if (worker && typeof worker.terminate === 'function') worker.terminate();
    worker = null;
    if (latest) closeBitmap(latest.bitmap);
    latest = null;
    onStop();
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
      if (!answer(m)) return;
      received++;
      if (dropAnswer) {
        dropAnswer = false;
        closeBitmap(m.bitmap);
        return;
      }
      if (latest && latest.bitmap !== m.bitmap) closeBitmap(latest.bitmap);
      latest = m;
    };
    worker.onerror = () => stop();
    return worker;
  }

  return {
    get usable() { return !failed; },
    get counts() { return { posted, received, shown }; },
    /** The worker, made if need be, or null once it cannot be had. */
    ensure,
    /** The worker to hand the next frame to, or null while it still has one (or there is none). */
    begin() {
      if (busy || failed) return null;
      dropAnswer = false;
      return ensure();
    },
    /** Hands the frame over; false, and the worker given up, when it cannot take it. */
    send(message, transfer) {
      try {
        worker.postMessage({ id: ++posted, ...message }, transfer);
      } catch {
        stop();
        return false;
      }
      busy = true;
      return true;
    },
    /** The newest answer if `fits(answer)` and it is for a frame near t (s), else null. */
    newest(fits, t) {
      if (!latest || !fits(latest) || !(Math.abs(t - latest.t) <= STALE_S)) return null;
      shown++;
      return latest;
    },
    /** Lets go of the drawn surface, here and in the worker, until the next frame. */
    release() {
      if (latest) closeBitmap(latest.bitmap);
      latest = null;
      if (busy) dropAnswer = true;
      if (worker) worker.postMessage({ release: true });
    },
    /** Whether a worker is there now. */
    get live() { return worker !== null && !failed; },
    /** Posts a message outside the frame's turn (sources the frames draw from). */
    postRaw(message, transfer) { worker.postMessage(message, transfer); },
    stop,
  };
}
