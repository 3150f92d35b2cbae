// Audio worklets in a context: which contexts run them, and modules that join one after
// another. WebKitGTK, given two modules at once, can stop rendering that context for good (its
// audio thread goes idle while the context still reads "running"); one at a time it never did.
const queues = new WeakMap();

/** Whether `ctx` renders offline (an OfflineAudioContext). */
export const isOffline = (ctx) => typeof ctx.startRendering === 'function';

/** Whether `ctx` is a live context that can run audio-worklet processors. */
export function runsWorklets(ctx) {
  return Boolean(ctx) && !isOffline(ctx) && Boolean(ctx.audioWorklet) && typeof globalThis.AudioWorkletNode === 'function';
}

/** Adds `url` to `ctx`'s audio worklet once every module asked for before it has settled. */
export function addWorkletModule(ctx, url) {
  const before = queues.get(ctx) || Promise.resolve();
  const added = before.then(() => ctx.audioWorklet.addModule(url));
  queues.set(ctx, added.catch(() => {}));
  return added;
}
