// How often the aperture, the scope and the rings are drawn. The field moves slowly, and on a
// machine that composites the view on the CPU every drawn frame costs the same whole-view
// repaint, so the lenses are drawn at most DRAW_HZ times a second while the clocks, the engine
// and the controls still advance on every animation frame.

export const DRAW_HZ = 30;
// Display frames arrive with jitter: a frame up to this early (and at most half a display
// frame early) still counts as due, so a 60 Hz display draws steadily every second frame
// instead of now and then every third.
const EARLY_MS = 1000 / 240;
// The drawn frame's time step is capped like the loop's own, so a long stall never jumps.
const MAX_DRAW_DT = 0.1;

export function createFramePace(hz = DRAW_HZ) {
  const interval = 1000 / hz;
  let last = null;
  let pending = 0;
  return {
    /**
     * Called once per animation frame with its time and step (s): {dt} when this frame draws,
     * `dt` the time since the last drawn frame (capped), else null.
     */
    step(nowMs, dt) {
      const step = Number.isFinite(dt) && dt > 0 ? dt : 0;
      pending += step;
      const early = Math.min(EARLY_MS, 500 * step);
      if (last !== null && Number.isFinite(nowMs) && nowMs >= last && nowMs - last < interval - early) return null;
      last = Number.isFinite(nowMs) ? nowMs : last;
      const drawDt = Math.min(MAX_DRAW_DT, pending);
      pending = 0;
      return { dt: drawDt };
    },
  };
}
