// A stand-in for the bridge module (web/src/foundation/platform/platform.js) for unit tests of services that take
// `platform` as an option. It records every call, answers from `answers`, and keeps files in `files`.
export function fakePlatform({ desktop = true, answers = {}, files = {} } = {}) {
  const calls = [];
  const record = (name, args) => calls.push({ name, args });
  const answer = async (name, fallback) => {
    const a = answers[name];
    if (a instanceof Error || (a && a.reject)) throw a.reject ?? a;
    return typeof a === 'function' ? a() : a === undefined ? fallback : a;
  };
  return {
    calls,
    files,
    isDesktop: () => desktop,
    async getUlmaDirectories() { record('getUlmaDirectories', []); return answer('getUlmaDirectories', { sessions: '/home/u/Documents/ULMA/Sessions' }); },
    async readTextDocument(source, runtime, options) {
      record('readTextDocument', options === undefined ? [source] : [source, options]);
      if (typeof source === 'object' && source && typeof source.text === 'function') return source.text();
      if (source in files) return files[source];
      throw { code: 'io', message: 'No such file or directory (os error 2)' };
    },
    async openFileDialog(filters, multiple) { record('openFileDialog', [filters, multiple]); return answer('openFileDialog', []); },
    async saveFileDialog(name, filters) { record('saveFileDialog', [name, filters]); return answer('saveFileDialog', null); },
    async saveTextDocument(target, contents, options) {
      record('saveTextDocument', [target, contents, options]);
      const a = await answer('saveTextDocument', undefined);
      if (a) return a;
      if (!desktop) return { path: null, name: options?.name, renamed: false, browser: true };
      const path = target.path ?? `/home/u/Documents/ULMA/Sessions/${target.name}`;
      files[path] = contents;
      return { path, name: path.slice(path.lastIndexOf('/') + 1), renamed: false };
    },
    async listRecentDocuments(dir, limit) { record('listRecentDocuments', [dir, limit]); return answer('listRecentDocuments', []); },
  };
}

// A Storage-like map; `refuse` makes every access throw, as a denied web view store does.
export function memoryStorage({ refuse = false, full = false } = {}) {
  const map = new Map();
  return {
    map,
    getItem(k) { if (refuse) throw new Error('denied'); return map.has(k) ? map.get(k) : null; },
    setItem(k, v) { if (refuse || full) throw new Error('QuotaExceededError'); map.set(k, String(v)); },
    removeItem(k) { if (refuse) throw new Error('denied'); map.delete(k); },
  };
}
