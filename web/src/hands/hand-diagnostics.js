// The hand sensor's staged start-up record: every boundary it reached, so a failure names its
// exact stage, and a report that is safe to paste anywhere (no stacks, frames, landmarks or
// home-folder paths; every text cleaned and cut).

const DIAGNOSTIC_PRODUCT = 'ULMA 0.2.0';
const MAX_DIAGNOSTIC_ENTRIES = 64;
const MAX_DIAGNOSTIC_TEXT = 300;

// Folders under which a path names a person: macOS, Linux (also /root and the
// /var/home of image-based systems), Solaris and the BSDs.
const HOME_ROOTS = ['/Users/', '/home/', '/var/home/', '/export/home/', '/usr/home/', '/var/root', '/root'];
const END = String.raw`[^\s"')]*`;
const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// A root that is a whole folder itself (/root, a user's home) must not swallow /rootfs.
const rootPattern = (root) => (root.endsWith('/') ? escapeRe(root) : `${escapeRe(root)}(?=[/\\s"')]|$)`);
const WINDOWS_USERS = String.raw`[A-Za-z]:(?:\\{1,2}|/)Users(?:\\{1,2}|/|(?=[\s"')]|$))`;
// Only where a path begins: /opt/users/x is not under /Users/, though file:///home/x is.
const PATH_START = String.raw`(?<![\w.~%-])`;

function pathPattern(homes) {
  const parts = [...homes.map(rootPattern), ...HOME_ROOTS.map(rootPattern), WINDOWS_USERS];
  return new RegExp(`${PATH_START}(?:${parts.join('|')})${END}`, 'gi');
}

// An absolute folder the page knows to be the user's own (a desktop data root's parent, say).
function cleanHome(path) {
  if (typeof path !== 'string') return null;
  const p = path.trim().replace(/[\\/]+$/, '');
  const absolute = /^\/[^/]/.test(p) || /^[A-Za-z]:[\\/]./.test(p);
  return absolute && p.length >= 3 ? p : null;
}

export function cleanDiagnosticText(value, homes = []) {
  const text = String(value ?? '');
  const re = pathPattern(homes);
  return text.replace(re, '[path]').slice(0, MAX_DIAGNOSTIC_TEXT);
}

function errorName(error) {
  if (typeof error === 'string') return 'Error';
  if (error && typeof error.name === 'string' && error.name) return error.name;
  return 'UnknownError';
}

function errorMessage(error) {
  if (error && typeof error === 'object' && typeof error.message === 'string') return error.message;
  return String(error);
}

function defaultEnvironment() {
  const nav = globalThis.navigator;
  return {
    userAgent: typeof nav?.userAgent === 'string' ? nav.userAgent : '',
    platform: typeof nav?.platform === 'string' ? nav.platform : '',
  };
}

export function createHandDiagnostics({
  now = () => globalThis.performance?.now() ?? Date.now(),
  epoch = () => Date.now(),
  log = globalThis.console,
  environment = defaultEnvironment,
  homeFolders = [],
} = {}) {
  const homes = [];
  const entries = [];
  let requestId = 0;
  let dropped = {};

  const clean = (v) => cleanDiagnosticText(v, homes);
  const stamp = () => Math.round(Number(now()) || 0);
  // One line of text: a console that prints an object as "[object Object]" still shows what it holds.
  const write = (method, stage, error, details) => {
    const parts = ['[HANDMADE]', String(stage)];
    if (error !== undefined) parts.push(error && typeof error === 'object' ? (error.stack || `${errorName(error)}: ${errorMessage(error)}`) : String(error));
    const fields = cleanDetails(details);
    const keys = Object.keys(fields);
    if (keys.length) parts.push(keys.map((k) => `${k}=${fields[k]}`).join(' '));
    try { (log?.[method] || log?.log)?.call(log, parts.join(' ')); } catch {}
  };

  function cleanDetails(details) {
    const out = {};
    if (!details || typeof details !== 'object') return out;
    for (const [k, v] of Object.entries(details)) {
      if (v === undefined || v === null) continue;
      out[clean(k)] = typeof v === 'number' || typeof v === 'boolean' ? v : clean(v);
    }
    return out;
  }

  function push(entry) {
    entries.push(entry);
    while (entries.length > MAX_DIAGNOSTIC_ENTRIES) entries.shift();
    return entry;
  }

  const record = {
    get requestId() { return requestId; },
    get entries() { return entries.map((e) => ({ ...e, details: { ...e.details } })); },
    get dropped() { return { ...dropped }; },

    addHomeFolder(path) {
      const home = cleanHome(path);
      if (home && !homes.includes(home)) homes.push(home);
      return home !== null;
    },

    begin() {
      requestId += 1;
      entries.length = 0;
      dropped = {};
      return requestId;
    },

    note(stage, details) {
      write('info', stage, undefined, details);
      return push({ t: stamp(), stage: clean(stage), ok: true, details: cleanDetails(details) });
    },

    fail(stage, error, details) {
      write('warn', stage, error ?? null, details);
      return push({
        t: stamp(), stage: clean(stage), ok: false,
        name: clean(errorName(error)), message: clean(errorMessage(error)), details: cleanDetails(details),
      });
    },

    // A landmark frame the grammar refused (counted, never recorded point by point).
    countDropped(reason) {
      const key = typeof reason === 'string' && reason ? reason : 'unknown';
      dropped[key] = (dropped[key] || 0) + 1;
    },

    report(extra = {}) {
      const env = (() => { try { return environment() || {}; } catch { return {}; } })();
      const lines = [
        `${DIAGNOSTIC_PRODUCT} · HANDMADE DIAGNOSTIC`,
        `engine: ${clean(env.userAgent)}`,
        `platform: ${clean(env.platform) || 'unknown'}`,
        `taken: ${new Date(Number(epoch()) || 0).toISOString()}`,
      ];
      for (const [k, v] of Object.entries(extra || {})) lines.push(`${clean(k)}: ${clean(v)}`);
      const drops = Object.entries(dropped);
      if (drops.length) {
        const total = drops.reduce((a, [, c]) => a + c, 0);
        lines.push(`dropped frames: ${total} · ${drops.map(([k, c]) => `${k}=${c}`).join(' ')}`);
      }
      lines.push('stages:');
      for (const e of entries) {
        const fields = Object.entries(e.details).map(([k, v]) => `${k}=${v}`).join(' ');
        let line = `  ${String(e.t).padStart(7)}ms ${e.ok ? 'ok ' : 'FAIL'} ${e.stage}`;
        if (e.ok) line += fields ? ` · ${fields}` : '';
        else line += ` · ${e.name}: ${e.message}${fields ? ` · ${fields}` : ''}`;
        lines.push(line);
      }
      return lines.join('\n');
    },
  };
  for (const h of homeFolders) record.addHomeFolder(h);
  return record;
}

// One record per page.
export const handDiagnostics = createHandDiagnostics();
