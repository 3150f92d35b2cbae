// The field catalogue: the built-in fields and the operator's saved ones. Saved entries live in
// local storage as one JSON list, newest first, and are read afresh on every call, so the
// instrument page, the bench and the catalogue page (separate documents) see each other's saves.
// `saveSession` and `deleteSession` are the only writers.

export const LIB_KEY = 'rararevi.library.v1';

// The built-in catalogue. It is filled in by the module that builds it; until then the catalogue
// is the operator's saved fields alone.
export const BUILTIN_SESSIONS = Object.freeze([]);
const BUILTIN_IDS = new Set(BUILTIN_SESSIONS.map((entry) => entry.id));

function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // the web view may refuse access outright
  }
}

const isEntry = (v) => v !== null && typeof v === 'object' && !Array.isArray(v) && typeof v.id === 'string';

/** The saved list; an unreadable or non-list value reads as empty. */
export function savedSessions(storage = pageStorage()) {
  if (!storage) return [];
  try {
    const parsed = JSON.parse(storage.getItem(LIB_KEY));
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch {
    return [];
  }
}

function writeSaved(list, storage) {
  if (!storage) throw new Error('Local storage is unavailable.');
  storage.setItem(LIB_KEY, JSON.stringify(list)); // a quota or refusal reaches the caller
}

/** Built-ins followed by saved entries. */
export function allSessions(storage = pageStorage()) {
  return [...BUILTIN_SESSIONS, ...savedSessions(storage)];
}

export function isBuiltin(id) {
  return BUILTIN_IDS.has(id);
}

/** The first entry with that id; a saved entry never shadows a built-in. */
export function getSession(id, storage = pageStorage()) {
  return allSessions(storage).find((entry) => entry.id === id) ?? null;
}

/** Replaces the saved entry of the same id where it stands, or puts the entry first. Throws on a failed write. */
export function saveSession(entry, storage = pageStorage()) {
  if (!isEntry(entry)) throw new TypeError('A saved field needs a text id.');
  const list = savedSessions(storage);
  const at = list.findIndex((e) => e.id === entry.id);
  if (at >= 0) list[at] = entry;
  else list.unshift(entry);
  writeSaved(list, storage);
  return entry;
}

/** Writes the saved list without the entries of that id. Throws on a failed write. */
export function deleteSession(id, storage = pageStorage()) {
  writeSaved(savedSessions(storage).filter((e) => e.id !== id), storage);
}
