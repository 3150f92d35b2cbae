// The Player's received list: an index of opened editions kept in local storage. It keeps the
// sealed token and the presentation text, never the file, so an edition plays on after its file
// is moved or deleted.
import { pageStorage } from '../foundation/page-storage.js';

export const LIBRARY_KEY = 'ulma.player.library.v1';
const MAX_ENTRIES = 200;
const MAX_STORED_ARTWORK = 24576;
const ID_PATTERN = /^ed-[0-9a-f]{8}$/;
const NO_SEQUENCE = 9999;

const text = (v, limit = 512) => (typeof v === 'string' ? v.slice(0, limit) : '');
const time = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

// Stored entries are outside input: anything malformed is dropped, the rest reshaped so the
// panel only ever sees plain text and finite numbers.
function cleanEntry(raw) {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return null;
  if (typeof raw.token !== 'string' || typeof raw.id !== 'string' || !ID_PATTERN.test(raw.id)) return null;
  const artwork = typeof raw.artwork === 'string' && raw.artwork.length <= MAX_STORED_ARTWORK
    && raw.artwork.startsWith('data:image/') ? raw.artwork : null;
  return {
    id: raw.id,
    token: raw.token,
    title: text(raw.title) || 'Untitled edition',
    author: text(raw.author),
    authorKey: text(raw.authorKey),
    edition: text(raw.edition),
    sequence: Number.isInteger(raw.sequence) ? raw.sequence : null,
    duration: time(raw.duration) > 0 ? raw.duration : 0,
    artwork,
    path: typeof raw.path === 'string' ? raw.path : null,
    addedAt: time(raw.addedAt),
    lastOpened: time(raw.lastOpened),
  };
}

export class ReceivedLibrary {
  constructor({ storage, now = () => Date.now() } = {}) {
    this.storage = storage === undefined ? pageStorage() : storage;
    this.now = now;
  }

  read() {
    try {
      const parsed = JSON.parse(this.storage?.getItem(LIBRARY_KEY) ?? 'null');
      return Array.isArray(parsed) ? parsed.map(cleanEntry).filter(Boolean) : [];
    } catch {
      return [];
    }
  }

  store(entries) {
    const kept = entries.slice(0, MAX_ENTRIES);
    // Pictures are given up before editions.
    for (const attempt of [kept, kept.map((e) => ({ ...e, artwork: null }))]) {
      try {
        this.storage.setItem(LIBRARY_KEY, JSON.stringify(attempt));
        return true;
      } catch {}
    }
    return false;
  }

  list() {
    const at = (e) => e.lastOpened || e.addedAt || 0;
    return this.read().sort((a, b) => at(b) - at(a));
  }

  count() { return this.read().length; }

  find(id) { return this.read().find((e) => e.id === id) ?? null; }

  forget(id) {
    const entries = this.read();
    const rest = entries.filter((e) => e.id !== id);
    if (rest.length !== entries.length) this.store(rest);
  }

  remember(edition, { path = null } = {}) {
    if (!edition || typeof edition.token !== 'string' || typeof edition.id !== 'string') return null;
    const now = this.now();
    const stored = this.read();
    const previous = stored.find((e) => e.id === edition.id);
    const p = edition.presentation ?? {};
    const artwork = typeof p.artwork === 'string' && p.artwork.length <= MAX_STORED_ARTWORK ? p.artwork : null;
    const entry = {
      id: edition.id,
      token: edition.token,
      title: text(p.title),
      author: text(p.author),
      authorKey: text(p.authorKey),
      edition: text(p.edition),
      sequence: Number.isInteger(p.sequence) ? p.sequence : null,
      duration: time(p.duration),
      artwork,
      path: typeof path === 'string' ? path : previous?.path ?? null,
      addedAt: previous?.addedAt ?? now,
      lastOpened: now,
    };
    const next = [entry, ...stored.filter((e) => e.id !== edition.id)];
    if (!this.store(next)) return null;
    return this.find(edition.id);
  }

  grouped() {
    const groups = new Map();
    for (const entry of this.list()) {
      const name = entry.edition || entry.author || '';
      if (!groups.has(name)) groups.set(name, []);
      groups.get(name).push(entry);
    }
    const seq = (e) => (Number.isInteger(e.sequence) ? e.sequence : NO_SEQUENCE);
    return [...groups].map(([name, items]) => ({
      name,
      items: items.sort((a, b) => seq(a) - seq(b) || b.lastOpened - a.lastOpened),
    }));
  }
}

// The in-memory version-2 wrapper a row reopens through the Player's ordinary opening path.
export function wrapperFromEntry(entry) {
  return {
    format: 'ulma.moment',
    v: 2,
    name: entry.title,
    sealed: entry.addedAt,
    token: entry.token,
    presentation: {
      title: entry.title, author: entry.author, authorKey: entry.authorKey, edition: entry.edition,
      sequence: entry.sequence, duration: entry.duration, artwork: entry.artwork,
    },
  };
}
