// Where the lens's hand-landmark inference runs. Off the page's thread by default: a worker
// holds the kit's runtime and model, and each sampled camera frame goes to it as an ImageBitmap,
// so drawing, sound controls and the clocks keep the display's rate while a hand is tracked.
// Only where a worker cannot be made or cannot run the runtime (no WebGL in workers, or no module
// import there) does the kit run on the page, and the diagnosis says so; a worker that dies, while
// it starts or later, is started again.
import { createKit, KitError } from './kit.js';
import { createHandFinder } from './hand-finder.js';

const WORKER_URL = new URL('./inference-worker.js', import.meta.url).href;
/** New workers started after one is lost while sensing, before the sensor gives up. */
export const WORKER_RESTARTS = 2;
// Far above any inference here (about 0.1 s a frame, a few seconds for a GPU's first one).
export const REPLY_DEADLINE_MS = 10000;
// The runtime and the model load in about a second here; a worker silent this long has died.
export const START_DEADLINE_MS = 60000;

/** The kit on the page's own thread: `detect` answers at once, blocking the page meanwhile. */
export function pageInference(kit, { makeCanvas = null } = {}) {
  let finder = null;
  return {
    thread: 'page',
    get ready() { return Boolean(kit.landmarker); },
    get delegate() { return kit.delegate || null; },
    async start(note) {
      const landmarker = await kit.landmarker$(note);
      if (!finder) finder = createHandFinder(landmarker, { makeCanvas });
    },
    detect(video, at) {
      if (!finder) finder = createHandFinder(kit.landmarker, { makeCanvas });
      return finder.find(video, at);
    },
  };
}

function pageDefaults(platformText) {
  const doc = globalThis.document;
  return pageInference(createKit({ platformText }), { makeCanvas: doc ? () => doc.createElement('canvas') : null });
}

/**
 * The lens's inference: the worker when it starts, else the page. `start(note)` starts it at
 * most once at a time (a failure frees the next try); `detect(video, at)` answers a promise of
 * { landmarks, view, ms } from the worker, or the result itself on the page.
 */
export function createHandInference({
  platformText = '', workerUrl = WORKER_URL,
  makeWorker = typeof globalThis.Worker === 'function' ? (url) => new globalThis.Worker(url) : null,
  base = globalThis.document ? new URL('./', globalThis.document.baseURI).href : '',
  fallback = () => pageDefaults(platformText),
  grabFrame = (video) => globalThis.createImageBitmap(video),
  restarts = WORKER_RESTARTS, replyDeadlineMs = REPLY_DEADLINE_MS, startDeadlineMs = START_DEADLINE_MS,
  timers = { setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms), clearTimeout: (id) => globalThis.clearTimeout(id) },
} = {}) {
  let worker = null;
  let onPage = null;
  let pending = null;
  let ready = false;
  let nextId = 1;
  let noteOf = () => {};
  let restarted = 0;
  let lost = null;
  let delegate = null;
  const waiting = new Map();

  const settleAll = (error) => {
    for (const { reject, timer } of waiting.values()) {
      timers.clearTimeout(timer);
      reject(error);
    }
    waiting.clear();
  };

  function dropWorker() {
    if (worker) { try { worker.terminate(); } catch {} }
    worker = null;
    ready = false;
  }

  async function toPage(note, reason) {
    dropWorker();
    note('HAND ENGINE ON THE PAGE THREAD', { reason });
    onPage = fallback();
    await onPage.start(note);
  }

  // One worker to "ready". It rejects `thread` where a worker cannot be made or cannot run the
  // runtime (the page takes over), `died` when it crashed or went silent before it was ready (a
  // death like any other), else with the kit's own failure.
  function startWorker(note) {
    return new Promise((resolve, reject) => {
      let w;
      try {
        w = makeWorker(workerUrl);
      } catch (error) {
        reject(Object.assign(new Error((error && error.message) || String(error)), { thread: true }));
        return;
      }
      worker = w;
      const died = (message) => reject(Object.assign(new Error(message), { died: true }));
      // A worker that dies silently while it starts would leave the start waiting for good.
      const silent = timers.setTimeout(() => {
        if (ready || worker !== w) return;
        dropWorker();
        died(`the worker did not start in ${startDeadlineMs} ms`);
      }, startDeadlineMs);
      w.onmessage = (event) => {
        if (worker !== w) return;
        const m = event.data || {};
        if (m.type === 'note') note(m.stage, m.details);
        else if (m.type === 'ready') { timers.clearTimeout(silent); ready = true; delegate = m.delegate || null; resolve(); }
        else if (m.type === 'failed') {
          timers.clearTimeout(silent);
          if (m.stage === 'thread') reject(Object.assign(new Error(m.message), { thread: true }));
          else reject(new KitError(m.stage, m.name, m.message));
        } else if (m.type === 'result' || m.type === 'error') {
          const job = waiting.get(m.id);
          if (!job) return;
          timers.clearTimeout(job.timer);
          waiting.delete(m.id);
          if (m.type === 'result') job.resolve({ landmarks: m.landmarks, view: m.view, ms: m.ms });
          else job.reject(Object.assign(new Error(m.message), { name: m.name }));
        }
      };
      w.onerror = (event) => {
        if (event && typeof event.preventDefault === 'function') event.preventDefault();
        const message = (event && event.message) || 'the hand engine worker failed';
        if (worker !== w) return;
        if (!ready) {
          timers.clearTimeout(silent);
          died(message);
        } else workerLost(w, new Error(message));
      };
      w.postMessage({ type: 'start', base, platformText });
    });
  }

  const lostError = (reason) => Object.assign(new Error(`the hand engine worker died ${restarted + 1} times: ${reason}`), { name: 'WorkerLost', stage: 'inference' });

  // A worker started, and started again when it dies before it is ready, while restarts are left.
  async function launch(note) {
    for (;;) {
      try {
        await startWorker(note);
        return;
      } catch (error) {
        dropWorker();
        if (!error || !error.died) throw error;
        if (restarted >= restarts) {
          note('HAND ENGINE WORKER LOST', { reason: error.message, restarts: restarted });
          throw lostError(error.message);
        }
        restarted += 1;
        note('HAND ENGINE WORKER RESTARTED', { reason: error.message, attempt: restarted });
      }
    }
  }

  // The worker crashed, ran out of memory or stopped answering: every frame it held fails, and a
  // new worker starts while restarts are left; after that `failure` tells the sensor to give up.
  function workerLost(w, error) {
    if (w !== worker) return;
    const reason = (error && error.message) || String(error);
    settleAll(Object.assign(new Error(reason), { name: 'WorkerLost' }));
    dropWorker();
    if (restarted >= restarts) {
      noteOf('HAND ENGINE WORKER LOST', { reason, restarts: restarted });
      lost = lostError(reason);
      return;
    }
    restarted += 1;
    noteOf('HAND ENGINE WORKER RESTARTED', { reason, attempt: restarted });
    pending = launch(noteOf).then(() => noteOf('HAND ENGINE WORKER READY', { attempt: restarted }), (failure) => {
      dropWorker();
      lost = failure && failure.name === 'WorkerLost' ? failure
        : Object.assign(new Error(`the restarted worker failed: ${(failure && failure.message) || failure}`), { name: 'WorkerLost', stage: 'inference' });
    }).finally(() => { pending = null; });
  }

  async function begin(note) {
    if (!makeWorker) return toPage(note, 'no workers');
    note('HAND ENGINE WORKER STARTED');
    try {
      await launch(note);
      note('HAND ENGINE WORKER READY', restarted ? { attempt: restarted } : undefined);
    } catch (error) {
      dropWorker();
      if (!error || !error.thread) throw error;
      await toPage(note, error.message);
    }
  }

  return {
    get thread() { return onPage ? 'page' : worker ? 'worker' : null; },
    get ready() { return onPage ? onPage.ready : ready; },
    /** "GPU" or "CPU" once started. */
    get delegate() { return onPage ? onPage.delegate : delegate; },
    /** Why sensing cannot go on (the worker lost past its restarts), or null. */
    get failure() { return lost; },
    start(note = () => {}) {
      noteOf = note;
      if (onPage ? onPage.ready : ready) return Promise.resolve();
      if (!pending) {
        // A press after the worker was lost, or after a start that failed, starts afresh with its restarts again.
        lost = null;
        restarted = 0;
        pending = (onPage ? onPage.start(note) : begin(note)).finally(() => { pending = null; });
      }
      return pending;
    },
    detect(video, at) {
      if (onPage) return onPage.detect(video, at);
      if (!worker || !ready) return Promise.reject(new Error('the hand engine worker is not running'));
      const w = worker;
      return grabFrame(video).then((bitmap) => new Promise((resolve, reject) => {
        const id = nextId++;
        // A worker that went silent (closed, or killed without an error event) is lost too.
        const timer = timers.setTimeout(() => workerLost(w, new Error(`no answer from the worker in ${replyDeadlineMs} ms`)), replyDeadlineMs);
        waiting.set(id, { resolve, reject, timer });
        try {
          w.postMessage({ type: 'frame', id, bitmap, at }, [bitmap]);
        } catch (error) {
          timers.clearTimeout(timer);
          waiting.delete(id);
          reject(error);
        }
      }));
    },
  };
}
