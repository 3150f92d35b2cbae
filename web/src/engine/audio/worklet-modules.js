// Modules join a context's audio worklet one after another. WebKitGTK, given two at once, can
// stop rendering that context for good (its audio thread goes idle while the context still
// reads "running"); one at a time it never did.
const queues = new WeakMap();

/** Adds `url` to `ctx`'s audio worklet once every module asked for before it has settled. */
export function addWorkletModule(ctx, url) {
  const before = queues.get(ctx) || Promise.resolve();
  const added = before.then(() => ctx.audioWorklet.addModule(url));
  queues.set(ctx, added.catch(() => {}));
  return added;
}
