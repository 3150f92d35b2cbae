// The host's refusal of a read over its cap, worded the same way in a browser: the real size
// (MiB, tenths rounded up, so a file over the cap never reads as the cap) and the cap for the
// kind of document, named by its extension.

const AUDIO = new Set(['.wav', '.mp3', '.ogg', '.flac', '.m4a', '.aac', '.opus', '.webm']);

function documentKind(name) {
  const base = String(name).slice(String(name).lastIndexOf('/') + 1);
  const dot = base.lastIndexOf('.');
  const ext = dot > 0 ? base.slice(dot).replace(/[A-Z]/g, (c) => c.toLowerCase()) : '';
  if (ext === '.ulma') return 'a ULMA document';
  if (ext === '.room') return 'a room';
  if (AUDIO.has(ext)) return 'a recording';
  return 'a document';
}

function mebibytesText(bytes) {
  const tenths = Math.floor(bytes / 1048576) * 10 + Math.floor(((bytes % 1048576) * 10 + 1048575) / 1048576);
  return tenths % 10 ? `${Math.floor(tenths / 10)}.${tenths % 10}` : String(tenths / 10);
}

/** The error record {code "too-large", message} for a file of `size` bytes named `name`. */
export function tooLarge(size, limit, name) {
  return { code: 'too-large', message: `file is ${mebibytesText(size)} MB; ${documentKind(name)} may be at most ${mebibytesText(limit)} MB` };
}
