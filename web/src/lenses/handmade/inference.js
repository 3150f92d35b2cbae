// Where the lens's hand-landmark inference runs. Off the page's thread by default: a worker
// holds the kit's runtime and model, and each sampled camera frame goes to it as an ImageBitmap,
// so drawing, sound controls and the clocks keep the display's rate while a hand is tracked.
// Where a worker cannot run the runtime (no WebGL in workers, or no module import there) the
// kit runs on the page as before, and the diagnosis says so.
import { createKit, KitError } from './kit.js';
import { createHandFinder } from './hand-finder.js';

const WORKER_URL = new URL('./inference-worker.js', import.meta.url).href;

/** The kit on the page's own thread: `detect` answers at once, blocking the page meanwhile. */
export function pageInference(kit, { makeCanvas = null } = {}) {
  let finder = null;
  return {
    thread: 'page',
    get ready() { return Boolean(kit.landmarker); },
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
} = {}) {
  let worker = null;
  let onPage = null;
  let pending = null;
  let ready = false;
  let nextId = 1;
  const waiting = new Map();

  const settleAll = (error) => {
    for (const { reject } of waiting.values()) reject(error);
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
      w.onmessage = (event) => {
        const m = event.data || {};
        if (m.type === 'note') note(m.stage, m.details);
        else if (m.type === 'ready') { ready = true; resolve(); }
        else if (m.type === 'failed') {
          if (m.stage === 'thread') reject(Object.assign(new Error(m.message), { thread: true }));
          else reject(new KitError(m.stage, m.name, m.message));
        } else if (m.type === 'result' || m.type === 'error') {
          const job = waiting.get(m.id);
          if (!job) return;
          waiting.delete(m.id);
          if (m.type === 'result') job.resolve({ landmarks: m.landmarks, view: m.view, ms: m.ms });
          else job.reject(Object.assign(new Error(m.message), { name: m.name }));
        }
      };
      // A script that never loads, or a worker that dies: before the start the page takes over,
      // after it every frame fails until the lens gives up and the next press starts afresh.
      w.onerror = (event) => {
        if (event && typeof event.preventDefault === 'function') event.preventDefault();
        const error = new Error((event && event.message) || 'the hand engine worker failed');
        if (!ready) reject(Object.assign(error, { thread: true }));
        settleAll(error);
        if (ready) dropWorker();
      };
      w.postMessage({ type: 'start', base, platformText });
    });
  }

  async function begin(note) {
    if (!makeWorker) return toPage(note, 'no workers');
    note('HAND ENGINE WORKER STARTED');
    try {
      await startWorker(note);
      note('HAND ENGINE WORKER READY');
    } catch (error) {
      if (!error || !error.thread) { dropWorker(); throw error; }
      await toPage(note, error.message);
    }
  }

  return {
    get thread() { return onPage ? 'page' : worker ? 'worker' : null; },
    get ready() { return onPage ? onPage.ready : ready; },
    start(note = () => {}) {
      if (onPage ? onPage.ready : ready) return Promise.resolve();
      if (!pending) {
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
        waiting.set(id, { resolve, reject });
        try {
          w.postMessage({ type: 'frame', id, bitmap, at }, [bitmap]);
        } catch (error) {
          waiting.delete(id);
          reject(error);
        }
      }));
    },
  };
}
