// Small pure helpers of the Player surface.

// Editions are a few KiB; anything past this is refused before it is read, however it arrives
// (a drop, a dialog, a path from the host, the built-in fetch).
export const MAX_EDITION_BYTES = 4 * 1024 * 1024;

/** True when `text` holds more than the cap in UTF-8 (counted only when it could). */
export function textOverCap(text, cap = MAX_EDITION_BYTES) {
  if (typeof text !== 'string' || text.length * 3 <= cap) return false;
  if (text.length > cap) return true;
  return new TextEncoder().encode(text).length > cap;
}

// mm:ss with at least two minute digits, both truncated, then " / " and the duration if any.
export function formatClock(seconds, duration = 0) {
  const mmss = (s) => {
    const whole = Math.max(0, Math.floor(Number.isFinite(s) ? s : 0));
    return `${String(Math.floor(whole / 60)).padStart(2, '0')}:${String(whole % 60).padStart(2, '0')}`;
  };
  return duration > 0 ? `${mmss(seconds)} / ${mmss(duration)}` : mmss(seconds);
}

export function lastPathSegment(path) {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1];
}

export function isEditionFileName(name) {
  return typeof name === 'string' && /\.ulma$/i.test(name);
}
