// One render job per button at a time. A busy button ignores clicks; its label tells the job's
// course and returns when the button is free again. While the job itself runs the button is
// marked printing (data-printing), so the console can say a print is under way.

export const RENDER_LABELS = Object.freeze({ busy: 'PRINTING…', done: 'PRINTED', failed: 'FAILED' });
export const RENDER_REST_MS = 2200;
export const RENDER_FAILURE = 'The rendered file could not be delivered.';
// The host's error records name what failed on disk in words of their own; anything else that
// stops a print (a room that cannot be fetched, a decode, the audio context) is the browser's
// wording ("Failed to fetch"), which tells the operator nothing.
const HOST_ERROR_CODES = new Set(['io', 'not-found', 'denied', 'bad-path', 'no-data-root', 'bad-request',
  'too-large', 'bad-base64']);

/** The error line a failed print shows. */
export function renderFailureLine(error) {
  const hostSays = error !== null && typeof error === 'object' && HOST_ERROR_CODES.has(error.code)
    && typeof error.message === 'string' && error.message.trim() !== '';
  return hostSays ? `${RENDER_FAILURE} ${error.message}` : RENDER_FAILURE;
}

/**
 * Makes `withRenderLock(btn, fn)`. deps: {setTimer, onError(error), changed() (told when a print
 * starts and ends)}; the answer resolves with fn's result, or undefined when the button was busy
 * or the job failed.
 */
export function createRenderLock({ setTimer = (fn, ms) => setTimeout(fn, ms), onError = () => {}, changed = () => {} } = {}) {
  return async function withRenderLock(btn, fn) {
    if (!btn || btn.dataset.busy === '1') return undefined;
    btn.dataset.busy = '1';
    btn.dataset.printing = '1';
    const label = btn.textContent;
    btn.textContent = RENDER_LABELS.busy;
    changed();
    let result;
    try {
      result = await fn();
      btn.textContent = RENDER_LABELS.done;
    } catch (error) {
      btn.textContent = RENDER_LABELS.failed;
      console.error('render failed:', error);
      onError(error);
      result = undefined;
    }
    delete btn.dataset.printing;
    changed();
    setTimer(() => {
      btn.textContent = label;
      delete btn.dataset.busy;
    }, RENDER_REST_MS);
    return result;
  };
}
