// A text form of bytes: Base64 built in segments whose length is a multiple of 3, so their
// encodings join without inner padding. (The desktop save hands the host the bytes themselves.)
export const BINARY_CHUNK_BYTES = 8190;

// String.fromCharCode takes its bytes as arguments; runs of 2048 stay far below engine limits.
const CHAR_RUN = 2048;

function tagOf(value) {
  return Object.prototype.toString.call(value);
}

function isRawBuffer(value) {
  const tag = tagOf(value);
  return tag === '[object ArrayBuffer]' || tag === '[object SharedArrayBuffer]';
}

/** The bytes of a buffer or any typed-array view (its own offset and length), else null. */
function bytesOf(value) {
  if (isRawBuffer(value)) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  return null;
}

/** True for a raw buffer or any typed-array view. */
export function isBinary(value) {
  return isRawBuffer(value) || ArrayBuffer.isView(value);
}

/** A raw buffer as it is; a view copied into a new buffer of exactly its bytes; else null. */
export function asArrayBuffer(value) {
  if (isRawBuffer(value)) return value;
  if (ArrayBuffer.isView(value)) {
    return value.buffer.slice(value.byteOffset, value.byteOffset + value.byteLength);
  }
  return null;
}

function encodeSegment(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += CHAR_RUN) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + CHAR_RUN));
  }
  return btoa(binary);
}

/** Standard Base64 (padding only at the end) of the whole byte sequence. */
export function base64FromBytes(value, chunkBytes = BINARY_CHUNK_BYTES) {
  const bytes = bytesOf(value);
  if (!bytes) throw new TypeError('Binary delivery requires an ArrayBuffer or typed array.');
  if (!Number.isInteger(chunkBytes) || chunkBytes < 3) throw new RangeError('chunkBytes must be at least 3.');
  const segment = chunkBytes - (chunkBytes % 3);
  let out = '';
  for (let i = 0; i < bytes.length; i += segment) out += encodeSegment(bytes.subarray(i, i + segment));
  return out;
}
