// A fake desktop host for browser tests: the shell's page global (`__ULMA_HOST__`, the one the
// bridge looks for) answering the eleven host commands from an in-memory file system, with the
// real host's argument refusals, error records and naming rules. Checked against the real host
// by test/desktop/fake-host-table.test.js (the same table through `ulma-hostctl`).
//
// API
//   createFakeHost(options) → host            (node, or inside the page)
//     host.invoke(command, args) → Promise     resolves with the answer (an ArrayBuffer for
//                                              read_binary_document), rejects with {code, message}
//                                              or the shell's plain string, as the real bridge does
//     host.listen(event, handler) → unlisten   handler(payload) for every emitted event
//     host.flavour                             "studio" or "player"
//     host.emit(event, payload) → boolean      delivers a host event (false with no listener)
//     host.calls                               every invocation as [command, args] (bytes in
//                                              `contents` as a Uint8Array copy)
//     host.revealed                            paths the file manager was asked to show
//     host.grant(path)                         grants a path, as a dialog or a launch would
//     host.files()                             {path: text} of every file (bytes as latin-1-free
//                                              UTF-8 text; binary files as {base64})
//   installFakeHost(pageOrContext, options) → Promise
//     adds an init script, so every page of that page/context gets the global before its own
//     scripts run; in the page the instance is also `window.__ULMA_FAKE_HOST__` for inspection.
//
// Options (all optional, all JSON-serialisable):
//   root            the data root ("/home/operator/Documents/ULMA")
//   flavour         "studio" (default) or "player"
//   files           {absolute path: text or {base64}}; folders are made as needed
//   folders         [absolute path, …] extra empty folders
//   shelves         true (default): the six shelves exist at start, as after the setup hook
//   launchDocument  a path, granted at start and answered once by get_launch_document
//   openDialog      the paths open_file_dialog answers (default [] = cancelled)
//   saveDialog      the path save_file_dialog answers (default null = cancelled)
//   granted         [path, …] granted at start
//   cwd             the folder relative paths are resolved against ("/")
//   revealFailure   when set, the file manager refuses with this text (code reveal-failed)

export function createFakeHost(options = {}) {
  const SHELVES = [
    ['sessions', 'Sessions'], ['banks', 'Banks'], ['roomPrints', 'Room Prints'],
    ['recordings', 'Recordings'], ['exports', 'Exports'], ['recovery', 'Recovery'],
  ];
  const SHELF = new Map(SHELVES);
  const TRAVERSAL = 'path traversal is not allowed';
  const OUTSIDE = 'file is outside the ULMA folder — open it through a dialog first';
  const READ_LIMIT = 536870912;
  // The host's too-large wording; kept inside, because the fake is also serialised into pages.
  const AUDIO = ['.wav', '.mp3', '.ogg', '.flac', '.m4a', '.aac', '.opus', '.webm'];
  function tooLarge(size, limit, p) {
    const base = p.slice(p.lastIndexOf('/') + 1);
    const ext = base.lastIndexOf('.') > 0 ? base.slice(base.lastIndexOf('.')).replace(/[A-Z]/g, (c) => c.toLowerCase()) : '';
    const kind = ext === '.ulma' ? 'a ULMA document' : ext === '.room' ? 'a room' : AUDIO.includes(ext) ? 'a recording' : 'a document';
    const mb = (n) => {
      const t = Math.floor(n / 1048576) * 10 + Math.floor(((n % 1048576) * 10 + 1048575) / 1048576);
      return t % 10 ? `${Math.floor(t / 10)}.${t % 10}` : String(t / 10);
    };
    return { code: 'too-large', message: `file is ${mb(size)} MB; ${kind} may be at most ${mb(limit)} MB` };
  }
  const root = options.root || '/home/operator/Documents/ULMA';
  const cwd = options.cwd || '/';
  const encoder = new TextEncoder();

  // ---- paths: compared by components; ".." and case are not interpreted ------------------
  const parts = (p) => String(p).split('/').filter((c, i) => c !== '' && (c !== '.' || i === 0));
  const pathKey = (p) => (String(p).startsWith('/') ? '/' : '') + parts(p).join('/');
  const hasParent = (p) => String(p).split('/').includes('..');
  function resolve(p) {
    const out = [];
    const full = String(p).startsWith('/') ? String(p) : `${cwd}/${p}`;
    for (const c of full.split('/')) {
      if (c === '' || c === '.') continue;
      if (c === '..') out.pop();
      else out.push(c);
    }
    return `/${out.join('/')}`;
  }
  const parentOf = (p) => (p === '/' ? null : p.slice(0, p.lastIndexOf('/')) || '/');
  const baseName = (p) => { const q = parts(p); return q.length ? q[q.length - 1] : ''; };
  const within = (p, base) => p === base || p.startsWith(base === '/' ? '/' : `${base}/`);

  // ---- the file system -----------------------------------------------------------------
  const files = new Map();
  const dirs = new Set(['/']);
  let clock = 1700000000000;
  const tick = () => { clock += 1000; return clock; };
  const ioError = (text, n) => ({ code: 'io', message: `${text} (os error ${n})` });
  function mkdirs(p) {
    const chain = [];
    for (let q = p; q && !dirs.has(q); q = parentOf(q)) chain.unshift(q);
    for (const q of chain) {
      if (files.has(q)) return ioError('File exists', 17);
      dirs.add(q);
    }
    return null;
  }
  function writeFile(p, bytes) {
    const failure = mkdirs(parentOf(p));
    if (failure) return failure;
    if (dirs.has(p)) return ioError('Is a directory', 21);
    files.set(p, { bytes, mtime: tick() });
    return null;
  }
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  for (const [p, body] of Object.entries(options.files || {})) {
    const bytes = typeof body === 'string' ? encoder.encode(body) : fromBase64(body.base64);
    writeFile(resolve(p), bytes);
  }
  for (const p of options.folders || []) mkdirs(resolve(p));
  if (options.shelves !== false) for (const [, folder] of SHELVES) mkdirs(`${root}/${folder}`);

  // ---- host state ------------------------------------------------------------------------
  const granted = new Set((options.granted || []).map(pathKey));
  const grant = (p) => granted.add(pathKey(p));
  const isGranted = (p) => granted.has(pathKey(p));
  let launch = options.launchDocument ?? null;
  if (launch) grant(launch);

  // ---- names (the store's cleaning and numbering) ------------------------------------------
  const utf8Length = (s) => encoder.encode(s).length;
  function utf8Prefix(s, maxBytes) {
    let out = '';
    let used = 0;
    for (const ch of s) {
      const n = utf8Length(ch);
      if (used + n > maxBytes) break;
      out += ch;
      used += n;
    }
    return out;
  }
  function splitName(name) {
    const dot = name.lastIndexOf('.');
    if (dot <= 0) return { stem: name, ext: '', hasExt: false };
    return { stem: name.slice(0, dot), ext: name.slice(dot + 1), hasExt: true };
  }
  function shorten(name, limit) {
    if (utf8Length(name) <= limit) return name;
    const { stem, ext, hasExt } = splitName(name);
    if (hasExt && utf8Length(ext) + 2 <= limit) {
      const kept = utf8Prefix(stem, limit - utf8Length(ext) - 1);
      if (kept) return `${kept}.${ext}`;
    }
    return utf8Prefix(name, limit - 1);
  }
  const FORBIDDEN = new Set(['"', '*', '/', ':', '<', '>', '?', '\\', '|']);
  const isWhite = (c) => (c >= 0x09 && c <= 0x0d) || c === 0x20 || c === 0x85 || c === 0xa0 || c === 0x1680
    || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000;
  const RESERVED = new Set(['CON', 'PRN', 'AUX', 'NUL', ...[1, 2, 3, 4, 5, 6, 7, 8, 9].flatMap((n) => [`COM${n}`, `LPT${n}`])]);
  function sanitize(input) {
    const text = String(input);
    const sep = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
    let name = '';
    let leadEnd = 0;
    let inLead = true;
    for (const ch of sep >= 0 ? text.slice(sep + 1) : text) {
      const c = ch.codePointAt(0);
      if (FORBIDDEN.has(ch) || c <= 0x1f) { name += '-'; inLead = false; continue; }
      name += ch;
      if (inLead && isWhite(c)) leadEnd = name.length;
      else inLead = false;
    }
    name = name.replace(/[. ]+$/, '');
    name = name.slice(Math.min(leadEnd, name.length));
    if (!name) return 'untitled';
    const head = name.split('.')[0].replace(/[a-z]/g, (c) => c.toUpperCase());
    if (RESERVED.has(head)) return shorten(`_${name}`, 255 - 25 - 5);
    return shorten(name, 120);
  }
  function numbered(cleaned, n) {
    const { stem, ext, hasExt } = splitName(cleaned);
    return hasExt ? `${stem}-${n}.${ext}` : `${stem}-${n}`;
  }

  // ---- argument decoding, worded as the real dispatcher words it -------------------------
  const typeName = (v) => (v === null ? 'null' : typeof v === 'boolean' ? 'a boolean' : typeof v === 'string' ? 'a string'
    : Array.isArray(v) ? 'an array' : typeof v === 'object' ? 'an object' : 'a number');
  const expected = (what, v) => `expected ${what}, found ${typeName(v)}`;
  class ArgError { constructor(key, reason) { this.key = key; this.reason = reason; } }
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const member = (args, key) => (isObject(args) && Object.hasOwn(args, key) && args[key] !== null ? args[key] : undefined);
  const readString = (v) => { if (typeof v !== 'string') throw expected('a string', v); return v; };
  const readBool = (v) => { if (typeof v !== 'boolean') throw expected('a boolean', v); return v; };
  function readDir(v) {
    if (typeof v !== 'string') throw expected('a shelf key', v);
    if (!SHELF.has(v)) throw `unknown shelf key "${v}", expected one of sessions, banks, roomPrints, recordings, exports, recovery`;
    return v;
  }
  function readCount(v) {
    if (typeof v !== 'number') throw expected('a non-negative integer', v);
    if (Number.isInteger(v) && v < 0) throw 'expected a non-negative integer, found a negative number';
    if (!Number.isInteger(v)) throw `expected a non-negative integer, found ${JSON.stringify(v)}`;
    return v;
  }
  function readFilter(v) {
    let name;
    let exts;
    if (isObject(v)) {
      if (!Object.hasOwn(v, 'name')) throw 'a filter is missing its name';
      if (!Object.hasOwn(v, 'extensions')) throw 'a filter is missing its extensions';
      ({ name, extensions: exts } = v);
    } else if (Array.isArray(v)) {
      if (v.length !== 2) throw 'a filter array must hold a name and a list of extensions';
      [name, exts] = v;
    } else throw expected('a filter object', v);
    if (typeof name !== 'string') throw `a filter's name: ${expected('a string', name)}`;
    if (!Array.isArray(exts)) throw `a filter's extensions: ${expected('a list of strings', exts)}`;
    for (const e of exts) if (typeof e !== 'string') throw `a filter's extensions: ${expected('a string', e)}`;
    return { name, extensions: exts };
  }
  function readFilters(v) {
    if (!Array.isArray(v)) throw expected('a list of filters', v);
    return v.map(readFilter);
  }
  function readTarget(v) {
    let dir; let name; let path; let overwrite;
    const present = (x) => (x === null ? undefined : x);
    if (isObject(v)) {
      dir = member(v, 'dir'); name = member(v, 'name'); path = member(v, 'path');
      if (Object.hasOwn(v, 'overwrite')) {
        if (v.overwrite === null) throw 'overwrite must be true or false, found null';
        overwrite = v.overwrite;
      }
    } else if (Array.isArray(v)) {
      if (v.length < 3 || v.length > 4) throw 'a target array holds dir, name, path and overwrite';
      [dir, name, path] = v.map(present);
      if (v.length === 4) {
        if (v[3] === null) throw 'overwrite must be true or false, found null';
        overwrite = v[3];
      }
    } else throw expected('a target object', v);
    const out = { dir: undefined, name: undefined, path: undefined, overwrite: false };
    const sub = (label, reader, x) => { try { return reader(x); } catch (why) { throw `${label}: ${why}`; } };
    if (dir !== undefined) out.dir = sub('dir', readDir, dir);
    if (name !== undefined) out.name = sub('name', readString, name);
    if (path !== undefined) out.path = sub('path', readString, path);
    if (overwrite !== undefined) out.overwrite = sub('overwrite', readBool, overwrite);
    return out;
  }
  function take(args, key, reader, required) {
    const v = member(args, key);
    if (v === undefined) {
      if (required) throw new ArgError(key, `missing required key ${key}`);
      return undefined;
    }
    try { return reader(v); } catch (why) { throw new ArgError(key, why); }
  }

  // ---- Base64, strict, with the real decoder's messages ----------------------------------
  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const TABLE = new Map([...ALPHABET].map((c, i) => [c.charCodeAt(0), i]));
  function decodeBase64(text) {
    const b = encoder.encode(text);
    const symbol = (i) => `Invalid symbol ${b[i]}, offset ${i}.`;
    const rem = b.length % 4;
    if (rem === 1 && b[b.length - 1] !== 61 && !TABLE.has(b[b.length - 1])) throw symbol(b.length - 1);
    let body = b.length - rem;
    if (rem === 0 && body >= 4) body -= 4;
    const out = [];
    for (let i = 0; i < body; i += 4) {
      let v = 0;
      for (let k = 0; k < 4; k += 1) {
        if (!TABLE.has(b[i + k])) throw symbol(i + k);
        v = v * 64 + TABLE.get(b[i + k]);
      }
      out.push((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    const morsels = [0, 0, 0, 0];
    let symbols = 0; let pads = 0; let firstPad = 0; let last = 0;
    for (let k = 0; body + k < b.length; k += 1) {
      const c = b[body + k];
      if (c === 61) {
        if (k < 2) throw symbol(body + k);
        if (pads === 0) firstPad = k;
        pads += 1;
        continue;
      }
      if (pads > 0) throw `Invalid symbol 61, offset ${body + firstPad}.`;
      if (!TABLE.has(c)) throw symbol(body + k);
      last = c;
      morsels[symbols] = TABLE.get(c);
      symbols += 1;
    }
    if (b.length > 0 && symbols < 2) throw `Invalid input length: ${body + symbols}`;
    if ((pads + symbols) % 4 !== 0) throw 'Invalid padding';
    const tail = Math.floor((symbols * 6) / 8);
    const v = ((morsels[0] << 26) | (morsels[1] << 20) | (morsels[2] << 14) | (morsels[3] << 8)) >>> 0;
    const unused = tail === 0 ? 0xffffffff : (0xffffffff >>> (tail * 8));
    if (symbols > 0 && (v & unused) >>> 0 !== 0) throw `Invalid last symbol ${last}, offset ${body + symbols - 1}.`;
    for (let k = 0; k < tail; k += 1) out.push((v >>> (24 - 8 * k)) & 255);
    return Uint8Array.from(out);
  }

  // ---- bodies ----------------------------------------------------------------------------
  class Fail { constructor(code, message) { this.record = { code, message }; } }
  const fail = (code, message) => { throw new Fail(code, message); };
  function directories() {
    const out = { root };
    for (const [key, folder] of SHELVES) out[key] = `${root}/${folder}`;
    return out;
  }
  function guardRead(p) {
    if (p === '') fail('not-found', `no file at ${p}`);
    if (hasParent(p)) fail('denied', TRAVERSAL);
    const canonical = resolve(p);
    const found = files.has(canonical) || dirs.has(canonical);
    if (isGranted(p) || (found && isGranted(canonical))) return found ? canonical : fail('not-found', `no file at ${p}`);
    if (found && dirs.has(root) && within(canonical, root)) return canonical;
    // Outside the root and never granted, a missing path answers as an existing one does.
    if (!found && within(canonical, root)) fail('not-found', `no file at ${p}`);
    return fail('denied', OUTSIDE);
  }
  function readCapped(a) {
    const canonical = guardRead(take(a, 'path', readString, true));
    const asked = take(a, 'limit', readCount, false);
    const limit = asked === undefined ? READ_LIMIT : Math.min(asked, READ_LIMIT);
    const bytes = readFileAt(canonical);
    if (bytes.length > limit) {
      const { code, message } = tooLarge(bytes.length, limit, canonical);
      fail(code, message);
    }
    return bytes;
  }
  function readFileAt(canonical) {
    if (dirs.has(canonical)) fail('io', 'Is a directory (os error 21)');
    return files.get(canonical).bytes;
  }
  function writeAtomic(target, bytes) {
    if (target === '' || resolve(target) === '/') fail('bad-path', 'target has no parent directory');
    const failure = writeFile(resolve(target), bytes);
    if (failure) fail(failure.code, failure.message);
  }
  function writeToTarget(target, bytes) {
    if (target.path !== undefined) {
      if (!isGranted(target.path)) fail('denied', 'choose the destination through save_file_dialog before writing to it');
      writeAtomic(target.path, bytes);
      return { path: target.path, name: baseName(target.path) || 'untitled', renamed: false };
    }
    if (target.dir === undefined) fail('bad-request', 'either dir+name or path is required');
    if (target.name === undefined) fail('bad-request', 'name is required when writing to a shelf');
    const folder = `${root}/${SHELF.get(target.dir)}`;
    const failure = mkdirs(folder);
    if (failure) fail(failure.code, failure.message);
    const cleaned = sanitize(target.name);
    let chosen = cleaned;
    if (!target.overwrite) {
      const taken = (n) => files.has(`${folder}/${n}`) || dirs.has(`${folder}/${n}`);
      for (let n = 2; taken(chosen); n += 1) {
        if (n > 9999) fail('io', 'no free file name is left for this name');
        chosen = numbered(cleaned, n);
      }
    }
    writeAtomic(`${folder}/${chosen}`, bytes);
    return { path: `${folder}/${chosen}`, name: chosen, renamed: chosen !== cleaned };
  }
  function listShelf(dir, limit) {
    const folder = `${root}/${SHELF.get(dir)}`;
    if (!dirs.has(folder)) return [];
    const entries = [];
    for (const [p, f] of files) {
      if (parentOf(p) !== folder || baseName(p).startsWith('.')) continue;
      entries.push({ path: p, name: baseName(p), bytes: f.bytes.length, modified: f.mtime });
    }
    entries.sort((a, b) => b.modified - a.modified);
    return entries.slice(0, limit);
  }
  const asBuffer = (bytes) => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const revealed = [];
  function reveal(canonical) {
    if (options.revealFailure) fail('reveal-failed', options.revealFailure);
    revealed.push(canonical);
    return null;
  }

  const COMMANDS = {
    open_file_dialog(a) {
      take(a, 'filters', readFilters, false);
      const multiple = take(a, 'multiple', readBool, false) === true;
      const picked = (options.openDialog || []).slice(0, multiple ? undefined : 1);
      for (const p of picked) { grant(p); grant(resolve(p)); }
      return picked;
    },
    save_file_dialog(a) {
      take(a, 'defaultName', readString, false);
      take(a, 'filters', readFilters, false);
      const chosen = options.saveDialog ?? null;
      if (chosen !== null) grant(chosen);
      return chosen;
    },
    save_text_document(a) {
      const target = take(a, 'target', readTarget, true);
      const contents = take(a, 'contents', readString, true);
      return writeToTarget(target, encoder.encode(contents));
    },
    save_binary_document(a) {
      const target = take(a, 'target', readTarget, true);
      // The desktop page hands the bytes themselves; a text is Base64.
      if (a.contents instanceof Uint8Array) return writeToTarget(target, a.contents);
      const contents = take(a, 'contents', readString, true);
      let bytes;
      try { bytes = decodeBase64(contents); } catch (why) { fail('bad-base64', why); }
      return writeToTarget(target, bytes);
    },
    read_text_document(a) {
      const bytes = readCapped(a);
      try { return new TextDecoder('utf-8', { fatal: true }).decode(bytes); } catch { return fail('io', 'stream did not contain valid UTF-8'); }
    },
    read_binary_document(a) {
      return asBuffer(readCapped(a));
    },
    list_recent_documents(a) {
      const dir = take(a, 'dir', readDir, true);
      const limit = take(a, 'limit', readCount, false);
      return listShelf(dir, limit === undefined ? 25 : Math.min(limit, 500));
    },
    reveal_in_file_manager(a) {
      const p = take(a, 'path', readString, true);
      const canonical = resolve(p);
      if (dirs.has(canonical)) {
        if (!within(canonical, root) && !isGranted(canonical)) fail('denied', 'folder is outside the ULMA folder');
        return reveal(canonical);
      }
      return reveal(guardRead(p));
    },
    get_launch_document() { const p = launch; launch = null; return p; },
    get_ulma_directories() { return directories(); },
    ensure_ulma_directories() {
      for (const [, folder] of SHELVES) {
        const failure = mkdirs(`${root}/${folder}`);
        if (failure) fail(failure.code, failure.message);
      }
      return directories();
    },
  };

  const calls = [];
  const listeners = new Map();
  const copy = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));
  // As the bridge sends them: JSON, with bytes in `contents` (a buffer or any view) beside it,
  // copied as they stand.
  const bytesOf = (v) => (ArrayBuffer.isView(v) ? new Uint8Array(v.buffer, v.byteOffset, v.byteLength)
    : Object.prototype.toString.call(v) === '[object ArrayBuffer]' ? new Uint8Array(v) : null);
  const copyArgs = (args) => {
    const bytes = args && typeof args === 'object' && !Array.isArray(args) ? bytesOf(args.contents) : null;
    if (!bytes) return copy(args);
    return { ...copy({ ...args, contents: undefined }), contents: bytes.slice() };
  };
  const host = {
    flavour: options.flavour === 'player' ? 'player' : 'studio',
    calls,
    revealed,
    invoke(command, args) {
      const name = String(command);
      calls.push([name, copyArgs(args)]);
      if (!Object.hasOwn(COMMANDS, name)) return Promise.reject(`Command ${name} not found`);
      try {
        return Promise.resolve(COMMANDS[name](copyArgs(args) ?? {}));
      } catch (error) {
        if (error instanceof ArgError) return Promise.reject(`invalid args \`${error.key}\` for command \`${name}\`: ${error.reason}`);
        if (error instanceof Fail) return Promise.reject({ ...error.record });
        return Promise.reject({ code: 'io', message: String(error && error.message ? error.message : error) });
      }
    },
    listen(event, handler) {
      if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
      const key = String(event);
      if (!listeners.has(key)) listeners.set(key, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(key).add(entry);
      return () => listeners.get(key)?.delete(entry);
    },
    emit(event, payload) {
      const set = listeners.get(String(event));
      if (!set || set.size === 0) return false;
      for (const entry of [...set]) entry(copy(payload));
      return true;
    },
    files() {
      const out = {};
      const decoder = new TextDecoder('utf-8', { fatal: true });
      for (const [p, f] of files) {
        try { out[p] = decoder.decode(f.bytes); } catch { out[p] = { base64: btoa(String.fromCharCode(...f.bytes)) }; }
      }
      return out;
    },
    folders: () => [...dirs].sort(),
    grant,
  };
  return host;
}

/** The init-script text that defines the global in a page. */
export function fakeHostSource(options = {}) {
  return `(() => {
    const host = (${createFakeHost.toString()})(${JSON.stringify(options)});
    Object.defineProperty(window, '__ULMA_FAKE_HOST__', { value: host });
    Object.defineProperty(window, '__ULMA_HOST__', {
      value: Object.freeze({ invoke: host.invoke, listen: host.listen, flavour: host.flavour }),
    });
  })();`;
}

/** Gives every page of `target` (a Playwright page or context) the fake host before its scripts. */
export function installFakeHost(target, options = {}) {
  return target.addInitScript({ content: fakeHostSource(options) });
}
