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

/**
 * An edition file's text, read as a browser's file reader reads it: a byte-order mark chooses
 * UTF-8 or UTF-16 and is dropped; without one the bytes must be UTF-8. Null when they are not text.
 */
export function decodeEditionBytes(data) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  let encoding = 'utf-8';
  let skip = 0;
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) skip = 3;
  else if (bytes[0] === 0xff && bytes[1] === 0xfe) { encoding = 'utf-16le'; skip = 2; }
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) { encoding = 'utf-16be'; skip = 2; }
  try {
    return new TextDecoder(encoding, { fatal: true, ignoreBOM: true }).decode(bytes.subarray(skip));
  } catch {
    return null;
  }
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

// A file that could not be read is not a damaged Edition: the listener is told what happened.
const READ_FAILURE_TEXT = Object.freeze({
  'not-found': 'This Edition is no longer there: the file was moved, renamed or deleted.',
  denied: 'This Edition may not be read: access to the file was refused.',
  'bad-path': 'This Edition may not be read: this Player was not given access to that file.',
});

/** The status text for a read that failed (the host's {code, message}, or a browser error). */
export function readFailureText(error) {
  const code = error && typeof error.code === 'string' ? error.code : '';
  if (Object.hasOwn(READ_FAILURE_TEXT, code)) return READ_FAILURE_TEXT[code];
  if (error && (error.name === 'NotFoundError')) return READ_FAILURE_TEXT['not-found'];
  if (error && (error.name === 'NotReadableError' || error.name === 'SecurityError')) return READ_FAILURE_TEXT.denied;
  const detail = error && typeof error.message === 'string' ? error.message.trim().slice(0, 200) : '';
  return detail ? `This Edition could not be read from disk: ${detail.replace(/\.$/, '')}.` : 'This Edition could not be read from disk.';
}
