// The recently chosen catalogue fields: at most eight {id, at}, newest first, one per id. The
// catalogue page writes them when a field is chosen; the instrument page and the catalogue page
// read them. A failed write is silent: the recents are a convenience, never a record.

export const RECENT_FIELDS_KEY = 'rararevi.catalogue.recents.v1';
const RECENT_FIELDS_LIMIT = 8;

function entryOf(item) {
  if (typeof item === 'string') return item ? { id: item, at: 0 } : null;
  if (item === null || typeof item !== 'object' || typeof item.id !== 'string' || !item.id) return null;
  const at = Number(item.at);
  return { id: item.id, at: Number.isFinite(at) ? at : 0 };
}

/** The stored recents; bare id strings read as {id, at: 0}; anything unreadable reads as empty. */
export function recentFieldEntries(storage) {
  if (!storage) return [];
  let parsed;
  try {
    parsed = JSON.parse(storage.getItem(RECENT_FIELDS_KEY));
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const out = [];
  for (const item of parsed) {
    const entry = entryOf(item);
    if (entry && !out.some((e) => e.id === entry.id)) out.push(entry);
    if (out.length === RECENT_FIELDS_LIMIT) break;
  }
  return out;
}

/** Puts `id` first with the time `at`; answers the new list (empty without an id or a storage). */
export function rememberRecentField(id, storage, at = Date.now()) {
  if (typeof id !== 'string' || !id || !storage) return [];
  const stamp = Number.isFinite(Number(at)) ? Number(at) : Date.now();
  const list = [{ id, at: stamp }, ...recentFieldEntries(storage).filter((e) => e.id !== id)].slice(0, RECENT_FIELDS_LIMIT);
  try {
    storage.setItem(RECENT_FIELDS_KEY, JSON.stringify(list));
  } catch {
    // A refused write loses only this convenience; the choice itself goes on.
  }
  return list;
}
