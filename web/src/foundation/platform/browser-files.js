// The browser's side of the file commands: a file input for opening, a download for saving.
import { windowOf } from './shell-global.js';

const WEB_DEMO_REFUSAL = Object.freeze({ code: 'web-demo', message: 'Exports live in the desktop instrument.' });

/** The accept list of a file input: every filter's extensions, each with one leading ".". */
function acceptList(filters) {
  const out = [];
  for (const filter of Array.isArray(filters) ? filters : []) {
    const extensions = Array.isArray(filter?.extensions) ? filter.extensions : [];
    for (const ext of extensions) {
      const text = String(ext);
      out.push(text.startsWith('.') ? text : `.${text}`);
    }
  }
  return out.join(',');
}

/** Resolves with the chosen files, or [] on cancel; stays pending if the browser never reports. */
export function pickFiles(win, filters, multiple) {
  const doc = win?.document;
  if (!doc || typeof doc.createElement !== 'function') return Promise.resolve([]);
  return new Promise((resolve) => {
    const input = doc.createElement('input');
    input.type = 'file';
    input.multiple = Boolean(multiple);
    input.accept = acceptList(filters);
    let settled = false;
    const settle = (files) => {
      if (settled) return;
      settled = true;
      resolve(files);
    };
    input.addEventListener('change', () => settle(Array.from(input.files || [])));
    input.addEventListener('cancel', () => settle([]));
    input.click();
  });
}

/** Starts a browser download; answers the browser save record. Throws (callers are async). */
export function downloadBytes(bytes, name, type = 'application/octet-stream', runtime = globalThis) {
  const win = windowOf(runtime);
  if (win?.__ULMA_WEB_DEMO__ === true) throw { ...WEB_DEMO_REFUSAL };
  const doc = win?.document;
  const BlobCtor = win?.Blob;
  const urls = win?.URL;
  if (!doc || typeof doc.createElement !== 'function' || typeof BlobCtor !== 'function'
    || typeof urls?.createObjectURL !== 'function') {
    throw new Error('Browser downloads are unavailable in this environment.');
  }
  const blob = new BlobCtor([bytes], { type });
  const url = urls.createObjectURL(blob);
  const link = doc.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  const later = typeof win.setTimeout === 'function' ? win.setTimeout.bind(win) : setTimeout;
  later(() => urls.revokeObjectURL(url), 0);
  return { path: null, name, renamed: false, browser: true };
}

/** The UTF-8 bytes of `contents` as a download. */
export function downloadText(contents, name, type = 'application/json', runtime = globalThis) {
  return downloadBytes(new TextEncoder().encode(String(contents)), name, type, runtime);
}
