// The navigation keys of the instrument page, as a table from a key press to an action.

/** Digit key → lens index; 6 has none (L·06 has no key), 0 opens L·10. */
const LENS_KEYS = Object.freeze({ 1: 0, 2: 1, 3: 2, 4: 3, 5: 4, 7: 6, 8: 7, 9: 8, 0: 9 });
const CARRIER_STEP = 0.5;

/** Presses aimed at a text field, a select or an editable element reach no shortcut. */
export function isTextTarget(target) {
  if (!target || typeof target !== 'object') return false;
  const tag = typeof target.tagName === 'string' ? target.tagName.toUpperCase() : '';
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return Boolean(target.isContentEditable);
}

/** A chord with Command, Control or Option. */
export function hasModifier(event) {
  return Boolean(event.metaKey || event.ctrlKey || event.altKey);
}

/**
 * The action of a press after the lens declined it: {kind: "back" | "engage" | "lens" |
 * "carrier" | "octave", ...}, or null. In OBSERVE only Space and Escape act.
 */
export function navigationAction(event, { observe = false } = {}) {
  const key = event.key;
  if (key === 'Escape') return { kind: 'back' };
  if (key === ' ' || event.code === 'Space') return { kind: 'engage' };
  if (observe) return null;
  if (!event.shiftKey && Object.hasOwn(LENS_KEYS, key)) return { kind: 'lens', index: LENS_KEYS[key] };
  if (key === 'ArrowUp' || key === 'ArrowDown') {
    const sign = key === 'ArrowUp' ? 1 : -1;
    return event.shiftKey ? { kind: 'octave', delta: sign } : { kind: 'carrier', delta: sign * CARRIER_STEP };
  }
  return null;
}

/** Command+[ (or Control+[ off the Mac) is one safe step back. */
export function isBackChord(event) {
  return Boolean((event.metaKey || event.ctrlKey) && !event.altKey && (event.key === '[' || event.code === 'BracketLeft'));
}
