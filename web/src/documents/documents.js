// The "ulma.session" document: the one writer and reader of the format, and the document
// service the instrument page opens and saves through.
import * as nativePlatform from '../foundation/platform/platform.js';
import { withinDepth } from '../util/bounded-json.js';
import { tooLarge } from '../foundation/platform/read-limit.js';

const ULMA_FORMAT = 'ulma.session';
const ULMA_VERSION = 1;
const ULMA_FILTERS = Object.freeze([Object.freeze({ name: 'ULMA document', extensions: Object.freeze(['ulma']) })]);
const MAX_VOICES = 32;
const NAME_UNITS = 90;
// A session document is one recipe of a few KiB; this leaves room for any the page can write and
// refuses, before its bytes reach the page, a file that cannot be one.
export const MAX_DOCUMENT_BYTES = 4 * 1024 * 1024;

/** True when `text` holds more than `cap` bytes of UTF-8 (encoded only when it could). */
export function textOverBytes(text, cap) {
  if (typeof text !== 'string' || text.length * 3 <= cap) return false;
  if (text.length > cap) return true;
  return new TextEncoder().encode(text).length > cap;
}

/**
 * The text of a document the page reads, at most `limit` bytes: a path through the host, which
 * refuses a larger file before reading it; a file object refused by its size before it is read.
 * What comes back is held to the same bound, whichever host answered.
 */
export async function readBoundedText(source, { platform = nativePlatform, runtime, limit = MAX_DOCUMENT_BYTES } = {}) {
  const name = typeof source === 'string' ? source : String(source?.name ?? '');
  let text;
  if (typeof source === 'string' || typeof source?.text !== 'function') {
    text = await platform.readTextDocument(source, runtime, { limit });
  } else {
    const size = Number(source.size);
    if (Number.isFinite(size) && size > limit) throw tooLarge(size, limit, name);
    text = await source.text();
  }
  if (textOverBytes(text, limit)) throw tooLarge(new TextEncoder().encode(text).length, limit, name);
  return text;
}

export class UlmaDocumentError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'UlmaDocumentError';
    this.code = code;
  }
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const deepCopy = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const TOO_DEEP = 'The ULMA document is nested too deeply to be read safely.';
// A voice's frequency as the platform converts it, but only from a primitive: an object is not a number.
const PRIMITIVE = new Set(['number', 'string', 'boolean']);
const frequencyOf = (v) => (v === null ? 0 : PRIMITIVE.has(typeof v) ? Number(v) : NaN);

// Cuts to at most `units` UTF-16 code units without leaving half a surrogate pair behind.
function cutUnits(text, units) {
  if (text.length <= units) return text;
  let cut = text.slice(0, units);
  const last = cut.charCodeAt(cut.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  return cut;
}

export function documentFilename(title, fallback = 'untitled') {
  let name = String(title ?? '').normalize('NFKC');
  // eslint-disable-next-line no-control-regex
  name = name.replace(/[<>:"/\\|?*\u0000-\u001f]/g, '-').trim();
  name = cutUnits(name, NAME_UNITS);
  while (name.endsWith('.') || name.endsWith(' ')) name = name.slice(0, -1);
  if (!name) name = fallback || 'untitled';
  return /\.ulma$/i.test(name) ? name : `${name}.ulma`;
}

// Other ".ulma" and ULMA files the operator may pick: say what each is and where it opens.
const OTHER_FORMATS = Object.freeze({
  'ulma.moment': 'This file is a sealed moment (an Edition), not a session document: add it to the moment bank with IMPORT .ULMA, or play it in VASK Player.',
  'ulma-room': 'This file is a MOOD room, not a session document: open it on the MOOD page.',
});

export function migrateUlmaDocument(input) {
  if (!isRecord(input) || input.format !== ULMA_FORMAT) {
    const other = isRecord(input) && typeof input.format === 'string' && Object.hasOwn(OTHER_FORMATS, input.format);
    throw new UlmaDocumentError('invalid-document', other ? OTHER_FORMATS[input.format] : 'This file is not a ULMA session document.');
  }
  if (!Number.isInteger(input.version)) {
    throw new UlmaDocumentError('invalid-document', 'The ULMA document has no valid version.');
  }
  if (input.version > ULMA_VERSION || input.version < 0) {
    throw new UlmaDocumentError(
      'unsupported-version',
      `This document uses version ${input.version}; this build supports up to version ${ULMA_VERSION}.`,
    );
  }
  if (!withinDepth(input)) throw new UlmaDocumentError('invalid-document', TOO_DEEP);
  const doc = deepCopy(input);
  if (doc.version === 0) {
    return {
      format: ULMA_FORMAT,
      version: 1,
      title: doc.title ?? 'Untitled',
      createdAt: doc.createdAt ?? null,
      savedAt: doc.savedAt ?? null,
      instrument: doc.instrument ?? { product: 'ULMA Studio' },
      state: doc.recipe,
      metadata: doc.metadata ?? {},
    };
  }
  return doc;
}

function validateUlmaDocument(input) {
  const doc = migrateUlmaDocument(input);
  if (!isRecord(doc.state) || !Array.isArray(doc.state.voices)) {
    throw new UlmaDocumentError('invalid-document', 'The ULMA document does not contain an instrument state.');
  }
  const { voices } = doc.state;
  if (voices.length < 1 || voices.length > MAX_VOICES) {
    throw new UlmaDocumentError('invalid-document', 'The ULMA document has an invalid voice bank.');
  }
  for (const voice of voices) {
    if (!isRecord(voice) || !('freq' in voice) || !Number.isFinite(frequencyOf(voice.freq))) {
      throw new UlmaDocumentError('invalid-document', 'The ULMA document contains an invalid voice.');
    }
  }
  const title = typeof doc.title === 'string' ? doc.title.trim() : '';
  doc.title = title || 'Untitled';
  if (!isRecord(doc.metadata)) doc.metadata = {};
  return doc;
}

export function parseUlmaDocument(text) {
  let parsed;
  try {
    // A byte-order mark is no part of the JSON: a browser's file reader drops it, so does this.
    parsed = JSON.parse(typeof text === 'string' && text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  } catch {
    throw new UlmaDocumentError('invalid-document', 'The ULMA document is not valid JSON.');
  }
  return validateUlmaDocument(parsed);
}

function createUlmaDocument(state, options = {}) {
  if (!isRecord(state) || !Array.isArray(state.voices) || !withinDepth(state)) {
    throw new UlmaDocumentError('invalid-state', 'The current instrument state cannot be saved.');
  }
  const now = options.now ?? new Date().toISOString();
  const title = typeof options.title === 'string' ? options.title.trim() : '';
  return validateUlmaDocument({
    format: ULMA_FORMAT,
    version: ULMA_VERSION,
    title: title || 'Untitled',
    createdAt: options.createdAt ?? now,
    savedAt: now,
    instrument: { product: 'ULMA Studio', engine: options.engine ?? null },
    state: deepCopy(state),
    metadata: isRecord(options.metadata) && withinDepth(options.metadata) ? deepCopy(options.metadata) : {},
  });
}

export function serializeUlmaDocument(state, options = {}) {
  return JSON.stringify(createUlmaDocument(state, options), null, 2);
}

function isFileLike(source) {
  return source !== null && typeof source === 'object' && typeof source.name === 'string';
}

// Desktop paths compare exactly: Linux file systems are case sensitive, so "Song.ulma" and
// "song.ulma" are two documents. File objects (drops, browser picks) keep the folded key.
export function normaliseDocumentReference(source) {
  if (typeof source === 'string') return source;
  if (isFileLike(source)) {
    const key = `${source.name}:${source.lastModified || 0}:${source.size || 0}`;
    return key.normalize('NFKC').replace(/\\/g, '/').toLocaleLowerCase('en-US');
  }
  return '';
}

// Refuses a reference only when it repeats the one taken last while the same document is still
// open (`scope`): the launch document and its echo open once, but the same file dropped again after
// another one opens again.
export class LaunchDocumentDeduper {
  constructor() { this.last = null; }
  take(source, scope = null) {
    const key = normaliseDocumentReference(source);
    if (!key) return false;
    if (this.last && this.last.key === key && this.last.scope === scope) return false;
    this.last = { key, scope };
    return true;
  }
  /** The document open after the reference taken last (what a repeat is compared with). */
  settle(scope) { if (this.last) this.last.scope = scope; }
}

function lastSegment(path) {
  const afterBackslash = path.slice(path.lastIndexOf('\\') + 1);
  return afterBackslash.slice(afterBackslash.lastIndexOf('/') + 1);
}

function parentOf(path) {
  const i = path.lastIndexOf('/');
  return i <= 0 ? (i === 0 ? '/' : '') : path.slice(0, i);
}

export class UlmaDocumentService {
  // `platform` is the bridge module; tests hand in a fake. `now` is the page's wall clock in ms.
  constructor({ capture, apply, recent = null, runtime, engine = null, platform = nativePlatform, now = () => Date.now() } = {}) {
    this.options = { capture, apply, recent, runtime, engine };
    this.platform = platform;
    this.now = now;
    this.current = null;
    this.dirty = false;
    this.lastExplicitSavedAt = 0;
    this.saving = null;
  }

  get desktop() { return this.platform.isDesktop(this.options.runtime); }

  markDirty() { this.dirty = true; }

  // Where a plain save of a document opened from a path goes. The Sessions shelf is ours: back
  // to the same name. A path the operator opened this run (the open dialog, a launch, a second
  // launch, a drop the host took) was granted by that act: back to it, in place. A path from the
  // recent list is no longer granted, so its next save files a new Sessions document.
  async targetFor(reference, name, granted) {
    try {
      const dirs = await this.platform.getUlmaDirectories(this.options.runtime);
      if (dirs && typeof dirs.sessions === 'string' && parentOf(reference) === dirs.sessions.replace(/\/+$/, '')) {
        return { dir: 'sessions', name, overwrite: true };
      }
    } catch {}
    return granted ? { path: reference, overwrite: true } : null;
  }

  // `shelf`: reopened from the recent list.
  async loadSource(source, { shelf = false } = {}) {
    const { runtime, apply, recent } = this.options;
    // A file object (a drop) is read from its own contents on the desktop too: only a path goes to the host.
    const text = await readBoundedText(source, { platform: this.platform, runtime });
    const doc = parseUlmaDocument(text);
    await apply(deepCopy(doc.state), doc);
    const reference = typeof source === 'string' ? source : null;
    const name = (reference && lastSegment(reference)) || (isFileLike(source) && source.name) || documentFilename(doc.title);
    // The document is current as soon as its field is applied; where it saves back follows.
    const current = { title: doc.title, name, reference, target: null, createdAt: doc.createdAt ?? null };
    this.current = current;
    this.dirty = false;
    if (reference && this.desktop) current.target = await this.targetFor(reference, name, !shelf);
    recent?.record({ title: doc.title, reference, name, lastOpened: this.now() });
    return doc;
  }

  async open() {
    const picks = await this.platform.openFileDialog(ULMA_FILTERS, false, this.options.runtime);
    if (!Array.isArray(picks) || picks.length === 0) return { cancelled: true };
    const document = await this.loadSource(picks[0]);
    return { cancelled: false, document };
  }

  // A save while another of the same kind is in flight joins it instead of filing a second
  // document; a Save As after a plain save (or the other way round) waits for it, then runs.
  save(title, { saveAs = false } = {}) {
    const kind = saveAs ? 'save-as' : 'save';
    if (this.saving && this.saving.kind === kind) return this.saving.promise;
    const run = this.saving ? this.saving.promise.catch(() => {}).then(() => this.doSave(title, saveAs)) : this.doSave(title, saveAs);
    const promise = run.finally(() => {
      if (this.saving && this.saving.promise === promise) this.saving = null;
    });
    this.saving = { kind, promise };
    return promise;
  }

  saveAs(title) { return this.save(title, { saveAs: true }); }

  async doSave(title, saveAs) {
    const { runtime, capture, recent, engine } = this.options;
    const given = typeof title === 'string' && title.trim() ? title.trim() : null;
    const docTitle = given ?? this.current?.title ?? 'Untitled';
    const name = documentFilename(docTitle);
    let target = this.current?.target ?? null;
    const desktop = this.desktop;
    if (saveAs && desktop) {
      const chosen = await this.platform.saveFileDialog(name, ULMA_FILTERS, runtime);
      if (!chosen) return { cancelled: true };
      target = { path: chosen, overwrite: true };
    } else if (!target || !desktop) {
      target = { dir: 'sessions', name, overwrite: false };
    }
    const now = new Date(this.now()).toISOString();
    const text = serializeUlmaDocument(capture(), {
      title: docTitle, createdAt: this.current?.createdAt ?? undefined, now, engine,
    });
    const saved = await this.platform.saveTextDocument(target, text, { name, runtime });
    const savedName = saved?.name || name;
    const next = target.path
      ? { path: saved?.path || target.path, overwrite: true }
      : { dir: 'sessions', name: savedName, overwrite: true };
    this.current = {
      title: docTitle,
      name: savedName,
      reference: saved?.path || null,
      target: desktop ? next : null,
      createdAt: this.current?.createdAt ?? now,
    };
    this.dirty = false;
    this.lastExplicitSavedAt = Math.max(this.lastExplicitSavedAt, this.now());
    recent?.record({
      title: docTitle, reference: this.current.reference, name: savedName,
      lastOpened: this.now(), lastSaved: this.lastExplicitSavedAt,
    });
    return { cancelled: false, saved };
  }
}
