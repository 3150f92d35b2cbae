// The recovery copy of the live state: written a while after the last change and when the page
// hides or closes, offered at the next start when it is newer than the last explicit save.
import * as nativePlatform from '../foundation/platform/platform.js';
import { parseUlmaDocument, serializeUlmaDocument, readBoundedText } from './documents.js';
import { pageStorage } from '../foundation/page-storage.js';

export const CLEAN_KEY = 'rararevi.desktop.clean-exit.v1';
export const LAST_SAVE_KEY = 'rararevi.desktop.last-save.v1';
export const RECOVERY_KEY = 'rararevi.desktop.recovery.v1';
const RECOVERY_NAME = 'current.ulma';
const RECOVERY_TARGET = Object.freeze({ dir: 'recovery', name: RECOVERY_NAME, overwrite: true });
const RECOVERY_WRITE_FAILURE = 'Recovery could not be written.';

/** A failed write as the operator reads it: what failed first, then why ("Not a directory …"). */
function recoveryWriteError(error) {
  const { code, message } = nativePlatform.normaliseNativeError(error, '');
  return { code, message: message && message !== RECOVERY_WRITE_FAILURE ? `${RECOVERY_WRITE_FAILURE} ${message}` : RECOVERY_WRITE_FAILURE };
}

export class DebouncedRecovery {
  // The page's timers are wrapped: called as a method of another object they throw in a browser.
  constructor(write, { delay = 1800, setTimer = (fn, ms) => globalThis.setTimeout(fn, ms), clearTimer = (t) => globalThis.clearTimeout(t), onError = () => {} } = {}) {
    this.write = write;
    this.delay = delay;
    this.setTimer = setTimer;
    this.clearTimer = clearTimer;
    this.onError = onError;
    this.pending = false;
    this.timer = null;
  }

  markChanged() {
    this.pending = true;
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = this.setTimer(() => {
      this.timer = null;
      this.flush().catch((error) => this.onError(error));
    }, this.delay);
  }

  async flush() {
    if (!this.pending) return false;
    this.pending = false;
    await this.write();
    return true;
  }

  cancel() {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
    this.pending = false;
  }
}

// Key order is the writer's, not the field's: two states are the same when every member is.
function canonical(value) {
  if (Array.isArray(value)) return value.map(canonical);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((k) => [k, canonical(value[k])]));
}

/** Whether two recipes hold the same field (member by member, whatever the key order). */
export function sameState(a, b) {
  if (a === null || typeof a !== 'object' || b === null || typeof b !== 'object') return false;
  try {
    return JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));
  } catch {
    return false;
  }
}

/**
 * `held`: the fields the operator already has (the one showing, the document saved). A copy
 * equal to one of them brings nothing back, so it is "held" and not offered, however new.
 */
export function recoveryDecision(candidate, lastSavedAt = 0, wasClean = false, held = []) {
  if (!candidate || !candidate.document) return 'none';
  if ((candidate.modified || 0) <= (lastSavedAt || 0)) return 'stale';
  if (held.some((state) => sameState(candidate.document.state, state))) return 'held';
  return wasClean ? 'offer-newer' : 'offer-unclean';
}

export class RecoveryService {
  constructor({ capture, title = () => 'Recovery', runtime, storage, platform = nativePlatform, now = () => Date.now(), ...scheduler } = {}) {
    this.capture = capture;
    this.title = title;
    this.runtime = runtime;
    this.storage = storage === undefined ? pageStorage() : storage;
    this.platform = platform;
    this.now = now;
    this.scheduler = new DebouncedRecovery(() => this.write(), scheduler);
  }

  markChanged() { this.scheduler.markChanged(); }
  flush() { return this.scheduler.flush(); }

  get(key) {
    try { return this.storage ? this.storage.getItem(key) : null; } catch { return null; }
  }

  set(key, value) {
    try { this.storage?.setItem(key, value); } catch {}
  }

  startSession() {
    const wasClean = this.get(CLEAN_KEY) === '1';
    this.set(CLEAN_KEY, '0');
    return wasClean;
  }

  markClean() { this.set(CLEAN_KEY, '1'); }

  lastSavedAt() {
    const value = Number(this.get(LAST_SAVE_KEY));
    return Number.isFinite(value) && value > 0 ? value : 0;
  }

  successfulSave(at = this.now()) {
    this.set(LAST_SAVE_KEY, String(at));
    if (!this.platform.isDesktop(this.runtime)) {
      try { this.storage?.removeItem(RECOVERY_KEY); } catch {}
    }
  }

  /** Rejects with {code, message} whose message begins "Recovery could not be written.". */
  async write() {
    try {
      return await this.writeCopy();
    } catch (error) {
      throw recoveryWriteError(error);
    }
  }

  async writeCopy() {
    const at = this.now();
    const iso = new Date(at).toISOString();
    const contents = serializeUlmaDocument(this.capture(), {
      title: this.title() || 'Recovery', createdAt: iso, now: iso, engine: null, metadata: { recovery: true },
    });
    if (this.platform.isDesktop(this.runtime)) {
      return this.platform.saveTextDocument(RECOVERY_TARGET, contents, { name: RECOVERY_NAME, runtime: this.runtime });
    }
    if (!this.storage) throw new Error('Local storage is unavailable.');
    this.storage.setItem(RECOVERY_KEY, JSON.stringify({ contents, modified: at }));
    return { name: RECOVERY_NAME, path: null, renamed: false };
  }

  async candidate() {
    if (this.platform.isDesktop(this.runtime)) {
      const entries = await this.platform.listRecentDocuments('recovery', 1, this.runtime);
      if (!Array.isArray(entries) || entries.length === 0) return null;
      const entry = entries[0];
      let text;
      try {
        text = await readBoundedText(entry.path, { platform: this.platform, runtime: this.runtime });
      } catch (error) {
        const { code, message } = nativePlatform.normaliseNativeError(error, '');
        if (code !== 'too-large') throw error;
        throw { code, message: `The recovery copy ${entry.path} is not read: ${message}.` };
      }
      const modified = Number.isFinite(entry.modified) ? entry.modified : 0;
      return { document: parseUlmaDocument(text), modified, reference: entry.path };
    }
    try {
      const stored = JSON.parse(this.get(RECOVERY_KEY));
      if (!stored || typeof stored.contents !== 'string') return null;
      const modified = Number.isFinite(stored.modified) ? stored.modified : 0;
      return { document: parseUlmaDocument(stored.contents), modified };
    } catch {
      return null;
    }
  }
}
