// Which display frames draw the aperture, the scope and the rings. Every frame draws while the
// work of a drawn frame fits the frame budget. Where it does not (a view composited on the CPU
// repaints the whole window each time), the pace draws every n-th frame, n the measured work
// over the budget, so the rate falls only as far as this machine needs. The clocks, the
// engines and the controls advance on every frame either way.
import { clamp } from '../../util/numbers.js';

// A drawn frame's work may take this share of a display frame; the rest is the page's own.
const BUDGET_SHARE = 0.75;
// How many drawn frames' work a decision rests on: a stray slow frame changes nothing.
export const WORK_WINDOW = 30;
// Never fewer drawn frames than one in four.
export const MAX_EVERY = 4;
// Going back to a higher rate asks for work this far under the budget it would need.
const RAISE_MARGIN = 0.85;
const GAP_WINDOW = 120;

// Sorted in one scratch array, so a drawn frame's decision allocates nothing.
const scratch = [];
const byValue = (a, b) => a - b;
const percentile = (xs, p) => {
  scratch.length = 0;
  for (const x of xs) scratch.push(x);
  scratch.sort(byValue);
  return scratch[Math.min(scratch.length - 1, Math.floor(p * scratch.length))];
};

export function createFramePace({ share = BUDGET_SHARE, window: size = WORK_WINDOW, maxEvery = MAX_EVERY } = {}) {
  const work = [];
  const gaps = [];
  let last = null;
  let every = 1;
  let since = 0;
  let pending = 0;

  // The display's frame period: the median gap between frames. A few late frames do not
  // stretch it, nor do the quick ones a timer-driven display sends to catch up after them.
  const period = () => (gaps.length >= 8 ? percentile(gaps, 0.5) : null);

  function decide() {
    if (work.length < size) return;
    const p = period();
    if (p === null) return;
    const budget = share * p;
    const cost = percentile(work, 0.5);
    const clampEvery = (n) => clamp(n, 1, maxEvery);
    const lower = clampEvery(Math.ceil(cost / budget));
    // Back up only to a rate the work fits with room to spare, so the pace does not flap.
    const raise = clampEvery(Math.ceil(cost / (RAISE_MARGIN * budget)));
    const next = lower > every ? lower : Math.min(every, raise);
    if (next !== every) {
      every = next;
      work.length = 0;
    }
  }

  return {
    /**
     * Called once per display frame with its time (ms) and capped step (s): {dt} when this
     * frame draws, `dt` the time since the last drawn frame, else null.
     */
    step(nowMs, dt) {
      if (Number.isFinite(nowMs)) {
        const gap = last === null ? NaN : nowMs - last;
        if (gap > 0 && gap < 1000) {
          gaps.push(gap);
          if (gaps.length > GAP_WINDOW) gaps.shift();
        }
        last = nowMs;
      }
      pending += Number.isFinite(dt) && dt > 0 ? dt : 0;
      since++;
      if (since < every) return null;
      since = 0;
      const drawDt = pending;
      pending = 0;
      return { dt: drawDt };
    },
    /** The measured work (ms) of a drawn frame, from its start until the page had painted it. */
    measured(ms) {
      if (!(ms >= 0) || !Number.isFinite(ms)) return;
      work.push(ms);
      if (work.length > size) work.shift();
      decide();
    },
    /** Where the pace stands: every how many frames it draws, and what it measured. */
    get state() {
      const p = period();
      return { every, periodMs: p, budgetMs: p === null ? null : share * p, workMs: work.length ? percentile(work, 0.5) : null };
    },
  };
}
