// The last session documents the operator opened or saved, kept in local storage as references
// (never contents). Every call reads the stored list afresh, so pages of one web view share it.
import { normaliseDocumentReference } from './documents.js';
import { pageStorage } from '../foundation/page-storage.js';

export const RECENT_KEY = 'rararevi.desktop.recents.v1';
const DEFAULT_LIMIT = 8;

const identity = (entry) => normaliseDocumentReference(entry.reference ?? entry.name ?? entry.title);
const finiteOr = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

// A reference that can be reopened later: an absolute desktop path or a library id. A relative
// path (kept by earlier builds) would resolve against whatever folder a later run starts in and
// open another file or none, so such entries are dropped.
const reusable = (ref) => ref === null || ref.startsWith('/') || ref.startsWith('library:');

// Stored entries are outside input: keep only well-formed records, in their clean shape.
function cleanEntry(raw) {
  if (raw === null || typeof raw !== 'object' || typeof raw.title !== 'string') return null;
  if (typeof raw.reference === 'string' && !reusable(raw.reference)) return null;
  return {
    title: raw.title,
    reference: typeof raw.reference === 'string' ? raw.reference : null,
    name: typeof raw.name === 'string' ? raw.name : raw.title,
    lastOpened: finiteOr(raw.lastOpened, 0),
    lastSaved: finiteOr(raw.lastSaved, null),
    missing: raw.missing === true,
  };
}

export class RecentSessions {
  // `storage`: a Storage-like object, or null to keep nothing; `now`: the clock of a record
  // that brings no time of its own.
  constructor({ storage, limit, now = () => Date.now() } = {}) {
    this.storage = storage === undefined ? pageStorage() : storage;
    this.now = now;
    this.limit = limit > 0 ? Math.floor(limit) : DEFAULT_LIMIT;
  }

  read() {
    if (!this.storage) return [];
    try {
      const parsed = JSON.parse(this.storage.getItem(RECENT_KEY));
      if (!Array.isArray(parsed)) return [];
      // One entry per document, the newest; earlier builds could store one several times.
      const seen = new Set();
      return parsed.map(cleanEntry).filter(Boolean)
        .sort((a, b) => b.lastOpened - a.lastOpened)
        .filter((e) => !seen.has(identity(e)) && seen.add(identity(e)));
    } catch {
      return [];
    }
  }

  list() {
    // Array sort is stable, so equal times keep their stored order.
    return this.read().sort((a, b) => b.lastOpened - a.lastOpened).slice(0, this.limit);
  }

  write(items) {
    if (!this.storage) return false;
    try {
      this.storage.setItem(RECENT_KEY, JSON.stringify(items.slice(0, this.limit)));
      return true;
    } catch {
      return false;
    }
  }

  record(entry) {
    if (typeof entry.reference === 'string' && !reusable(entry.reference)) return this.list();
    const stored = {
      title: String(entry.title),
      reference: entry.reference ?? null,
      name: entry.name ?? String(entry.title),
      lastOpened: finiteOr(entry.lastOpened, this.now()),
      lastSaved: finiteOr(entry.lastSaved, null),
      missing: false,
    };
    const key = identity(stored);
    const items = [stored, ...this.list().filter((e) => identity(e) !== key)].slice(0, this.limit);
    return this.keep(items);
  }

  // What the caller sees is what is stored: a refused write leaves the old list.
  keep(items) {
    return this.write(items) ? items : this.list();
  }

  markMissing(reference) {
    const key = normaliseDocumentReference(reference);
    const items = this.list().map((e) =>
      normaliseDocumentReference(e.reference ?? e.name) === key ? { ...e, missing: true } : e);
    return this.keep(items);
  }

  remove(reference) {
    const key = normaliseDocumentReference(reference);
    const items = this.list().filter((e) => normaliseDocumentReference(e.reference ?? e.name) !== key);
    return this.keep(items);
  }
}
