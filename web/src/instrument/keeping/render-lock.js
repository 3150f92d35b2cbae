// One render job per button at a time. A busy button ignores clicks; its label tells the job's
// course and returns when the button is free again. While the job itself runs the button is
// marked printing (data-printing), so the console can say a print is under way.

export const RENDER_LABELS = Object.freeze({ busy: 'PRINTING…', done: 'PRINTED', failed: 'FAILED' });
export const RENDER_REST_MS = 2200;
export const RENDER_FAILURE = 'The rendered file could not be delivered.';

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
