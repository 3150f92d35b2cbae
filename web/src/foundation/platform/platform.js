// The front end's one boundary to the desktop host. Nothing else touches the shell's window
// global. In a plain browser the file operations fall back to a file input and a download;
// every other command rejects with the `bridge-unavailable` record.
import { BRIDGE_GLOBAL, OPEN_DOCUMENT_EVENT, windowOf } from './shell-global.js';
import { BINARY_CHUNK_BYTES, base64FromBytes, asArrayBuffer, isBinary } from './binary.js';
import { pickFiles, downloadBytes, downloadText } from './browser-files.js';
import { tooLarge } from './read-limit.js';

export { BRIDGE_GLOBAL, OPEN_DOCUMENT_EVENT, windowOf, BINARY_CHUNK_BYTES, base64FromBytes, downloadBytes, downloadText };

export const BRIDGE_UNAVAILABLE = Object.freeze({
  code: 'bridge-unavailable',
  message: 'The ULMA desktop bridge is unavailable.',
});

const DEFAULT_FAILURE = 'The native operation failed.';

function bridgeOf(runtime) {
  const win = windowOf(runtime);
  if (!win || (typeof win !== 'object' && typeof win !== 'function')) return null;
  let bridge;
  try { bridge = win[BRIDGE_GLOBAL]; } catch { return null; }
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

/** The only test of "desktop" in the front end: the shell's global offers an invoke function. */
export function isDesktop(runtime = globalThis) {
  return bridgeOf(runtime) !== null;
}

/** The host's answer unchanged, or its rejection unchanged (an UlmaError object or a shell string). */
export async function invokeNative(command, args, runtime = globalThis) {
  const bridge = bridgeOf(runtime);
  if (!bridge) throw { ...BRIDGE_UNAVAILABLE };
  return args === undefined ? bridge.invoke(command) : bridge.invoke(command, args);
}

/** Any failure as {code, message}: a host record passes through, a shell string becomes the message. */
export function normaliseNativeError(error, fallback = DEFAULT_FAILURE) {
  if (error !== null && typeof error === 'object') {
    return {
      code: typeof error.code === 'string' ? error.code : 'unknown',
      message: typeof error.message === 'string' ? error.message : fallback,
    };
  }
  return { code: 'unknown', message: typeof error === 'string' ? error : fallback };
}

export function getUlmaDirectories(runtime = globalThis) {
  return invokeNative('get_ulma_directories', undefined, runtime);
}

export function ensureUlmaDirectories(runtime = globalThis) {
  return invokeNative('ensure_ulma_directories', undefined, runtime);
}

export function listRecentDocuments(dir, limit = 25, runtime = globalThis) {
  return invokeNative('list_recent_documents', { dir, limit }, runtime);
}

export function revealInFileManager(path, runtime = globalThis) {
  return invokeNative('reveal_in_file_manager', { path }, runtime);
}

export function getLaunchDocument(runtime = globalThis) {
  return invokeNative('get_launch_document', undefined, runtime);
}

/** Desktop: the chosen paths. Browser: the chosen File objects (empty when cancelled). */
export async function openFileDialog(filters, multiple = false, runtime = globalThis) {
  if (isDesktop(runtime)) return invokeNative('open_file_dialog', { filters, multiple }, runtime);
  return pickFiles(windowOf(runtime), filters, multiple);
}

/** Desktop: the chosen path or null. Browser: null at once; the save becomes a download. */
export async function saveFileDialog(defaultName, filters, runtime = globalThis) {
  if (isDesktop(runtime)) return invokeNative('save_file_dialog', { defaultName, filters }, runtime);
  return null;
}

function isFileLike(source) {
  return source !== null && typeof source === 'object' && typeof source.arrayBuffer === 'function'
    && typeof source.text === 'function';
}

// A read may name a cap smaller than the host's (`limit`, bytes): the host refuses a larger file
// before its bytes reach the page, and a browser file is refused the same way.
const readArgs = (path, limit) => (limit === undefined ? { path } : { path, limit });
function checkFileSize(file, limit) {
  if (limit !== undefined && Number(file.size) > limit) throw tooLarge(Number(file.size), limit, file.name ?? '');
}

export async function readTextDocument(source, runtime = globalThis, { limit } = {}) {
  if (isDesktop(runtime)) return invokeNative('read_text_document', readArgs(source, limit), runtime);
  if (!isFileLike(source)) throw new TypeError('Browser document reads require a File.');
  checkFileSize(source, limit);
  return source.text();
}

export async function readBinaryDocument(source, runtime = globalThis, { limit } = {}) {
  if (isDesktop(runtime)) {
    const answer = await invokeNative('read_binary_document', readArgs(source, limit), runtime);
    const buffer = asArrayBuffer(answer);
    if (!buffer) throw new TypeError('The desktop bridge returned an invalid audio buffer.');
    return buffer;
  }
  if (!isFileLike(source)) throw new TypeError('Browser binary reads require a File.');
  checkFileSize(source, limit);
  return source.arrayBuffer();
}

export async function saveTextDocument(target, contents, options = {}) {
  const { runtime = globalThis } = options;
  if (isDesktop(runtime)) return invokeNative('save_text_document', { target, contents }, runtime);
  const name = options.name ?? target?.name ?? 'untitled.ulma';
  const type = options.type ?? 'application/x-ulma';
  return downloadText(contents, name, type, runtime);
}

/**
 * Desktop: a string `contents` goes as it is (Base64); bytes go as bytes, beside the other
 * arguments, never turned into one text of the whole file (a 95 MB archive would be a 127 MB
 * string, built on the page's thread).
 */
export async function saveBinaryDocument(target, contents, options = {}) {
  const { runtime = globalThis } = options;
  if (isDesktop(runtime)) {
    if (typeof contents !== 'string' && !isBinary(contents)) {
      throw new TypeError('Binary delivery requires an ArrayBuffer or typed array.');
    }
    return invokeNative('save_binary_document', { target, contents }, runtime);
  }
  const name = options.name ?? target?.name ?? 'untitled';
  const type = options.type ?? 'application/octet-stream';
  return downloadBytes(contents, name, type, runtime);
}

/** Files bytes into a shelf (desktop) or downloads them (browser); text goes as text. */
export async function deliver(bytes, name, type, dir, options = {}) {
  const { runtime = globalThis } = options;
  const target = options.target ?? { dir, name };
  if (typeof bytes === 'string') return saveTextDocument(target, bytes, { name, type, runtime });
  return saveBinaryDocument(target, bytes, { name, type, runtime });
}

const NOOP = () => {};

/** Calls `handler(path)` for every "ulma://open-document"; answers the unsubscribe function. */
export function listenForOpenDocument(handler, runtime = globalThis) {
  const bridge = bridgeOf(runtime);
  if (!bridge || typeof bridge.listen !== 'function') return NOOP;
  const stop = bridge.listen(OPEN_DOCUMENT_EVENT, (payload) => handler(payload));
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    if (typeof stop === 'function') stop();
    else if (stop && typeof stop.then === 'function') stop.then((fn) => typeof fn === 'function' && fn(), NOOP);
  };
}
