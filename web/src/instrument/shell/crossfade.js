// Lens switching state: the shown lens, the one fading out, and the fade between them.

export const FADE_SECONDS = 0.9;

export function initialView() {
  return { active: 0, previous: -1, fade: 1 };
}

/** A switch: the lens that was showing fades out; an older outgoing lens stops at once. */
export function switchView(view, index) {
  return { active: index, previous: view.active, fade: 0 };
}

/** One frame of the fade over capped frame steps. */
export function stepFade(fade, dt) {
  return fade < 1 ? Math.min(1, fade + dt / FADE_SECONDS) : fade;
}

/** Whether the outgoing lens is still drawn. */
export function fading(view) {
  return view.fade < 1 && view.previous >= 0;
}
