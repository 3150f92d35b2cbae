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

// The page is leaving: a module load that ends now was cut short with it, not refused.
let leaving = false;
if (typeof globalThis.addEventListener === 'function') {
  globalThis.addEventListener('pagehide', () => { leaving = true; });
  globalThis.addEventListener('pageshow', () => { leaving = false; });
}

/** A module load of `ctx` that ended with `error` was cut short (the page or the context moved on), not a failure. */
export function loadCancelled(ctx, error) {
  return leaving || (ctx && ctx.state === 'closed') || Boolean(error && error.name === 'AbortError');
}

/**
 * Why `url` did not load into a worklet, in words the platform's own message may not give (a
 * refused or missing file reads to some engines as an access-control failure): the module is
 * fetched once more to tell a file that cannot be fetched from one that was fetched and did not
 * run. `fetcher` is the platform fetch.
 */
export async function moduleFailureCause(url, error, fetcher = globalThis.fetch) {
  const said = (error && error.message) || String(error);
  if (typeof fetcher !== 'function') return said;
  try {
    const res = await fetcher(url, { cache: 'no-store' });
    if (!res.ok) return `the module could not be fetched (HTTP ${res.status})`;
    return `the module was fetched but did not run: ${said}`;
  } catch (e) {
    return `the module could not be fetched: ${(e && e.message) || String(e)}`;
  }
}

/**
 * Adds `url` to `ctx`'s audio worklet once every module asked for before it has settled. A load
 * that fails rejects with an error that says so in its true cause, and carries `cancelled` when
 * the page or the context moved on while it loaded (nothing to report then).
 */
export function addWorkletModule(ctx, url, { fetcher } = {}) {
  const before = queues.get(ctx) || Promise.resolve();
  const added = before.then(() => ctx.audioWorklet.addModule(url)).catch(async (e) => {
    if (loadCancelled(ctx, e)) throw Object.assign(new Error('the load was cut short'), { cancelled: true });
    const cause = await moduleFailureCause(url, e, fetcher);
    throw Object.assign(new Error(cause), { cancelled: loadCancelled(ctx, e) });
  });
  queues.set(ctx, added.catch(() => {}));
  return added;
}
