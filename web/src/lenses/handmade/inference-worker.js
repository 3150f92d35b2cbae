// The hand-landmark inference off the page's thread: this worker holds the kit's runtime and
// model and answers each camera frame (an ImageBitmap handed over by the page) with the hands
// in it. A classic worker, not a module one: the runtime loads its WebAssembly loader with
// importScripts, which module workers refuse; its own modules come in by dynamic import.
//
// page → worker  { type: 'start', base, platformText }
//                { type: 'frame', id, bitmap, at }
// worker → page  { type: 'note', stage, details }             a step of the start
//                { type: 'ready', delegate }                 'GPU' or 'CPU'
//                { type: 'failed', stage, name, message }      stage 'thread': run on the page
//                { type: 'result', id, landmarks, view, ms }
//                { type: 'error', id, name, message }

let finder = null;

const post = (message) => self.postMessage(message);
const failure = (error) => ({ name: (error && error.name) || 'Error', message: String((error && error.message) || error) });

// The runtime draws its input through WebGL; a worker without WebGL (WebKit unless the embedder
// allows it) would start and then fail every frame, so it says so before anything loads.
function webglHere(webglRenderer) {
  if (typeof OffscreenCanvas !== 'function') return null;
  try {
    return webglRenderer(new OffscreenCanvas(1, 1));
  } catch {
    return null;
  }
}

async function start({ base, platformText }) {
  let modules;
  try {
    modules = await Promise.all([import('./kit.js'), import('./hand-finder.js')]);
  } catch (error) {
    // A worker that cannot import modules (older engines) leaves the work to the page.
    post({ type: 'failed', stage: 'thread', ...failure(error) });
    return;
  }
  const [{ createKit, webglRenderer }, { createHandFinder }] = modules;
  const renderer = webglHere(webglRenderer);
  if (renderer === null) {
    post({ type: 'failed', stage: 'thread', name: 'NoWorkerWebGL', message: 'no WebGL in a worker here' });
    return;
  }
  try {
    const kit = createKit({ base, platformText, makeCanvas: () => undefined, renderer: () => renderer });
    const landmarker = await kit.landmarker$((stage, details) => post({ type: 'note', stage, details }));
    finder = createHandFinder(landmarker, { makeCanvas: (w, h) => new OffscreenCanvas(w, h) });
    post({ type: 'ready', delegate: kit.delegate });
  } catch (error) {
    post({ type: 'failed', stage: (error && error.stage) || 'module', ...failure(error) });
  }
}

function frame({ id, bitmap, at }) {
  const started = performance.now();
  try {
    if (!finder) throw new Error('the hand engine has not started');
    const { landmarks, view } = finder.find(bitmap, at);
    post({ type: 'result', id, landmarks, view, ms: performance.now() - started });
  } catch (error) {
    post({ type: 'error', id, ...failure(error) });
  } finally {
    if (bitmap && typeof bitmap.close === 'function') bitmap.close();
  }
}

self.onmessage = (event) => {
  const m = event.data || {};
  if (m.type === 'start') start(m);
  else if (m.type === 'frame') frame(m);
};
