// Entrance pathways: play, guide or create. Presentation only, one engine behind all three.
// The address carries the pathway in `path`; the preference lives in local storage.
import { windowOf } from './platform/shell-global.js';
import { pageStorage } from './page-storage.js';

export const PATHWAYS = Object.freeze({ PLAY: 'play', GUIDE: 'guide', CREATE: 'create' });
const PATHWAY_PARAM = 'path';
export const PATHWAY_KEY = 'ulma.pathway.v1';
const PRESERVED = Object.freeze(['profile', 'observe']);
const KNOWN = new Set(Object.values(PATHWAYS));

function pageSearch() {
  try { return windowOf(globalThis)?.location?.search ?? ''; } catch { return ''; }
}

const storageOfPage = () => pageStorage(windowOf(globalThis));

export function normalizePathway(value) {
  if (value === null || value === undefined) return null;
  const text = String(value).trim().toLowerCase();
  return KNOWN.has(text) ? text : null;
}

export function parsePathway(search = pageSearch()) {
  try { return normalizePathway(new URLSearchParams(search ?? '').get(PATHWAY_PARAM)); } catch { return null; }
}

export function loadPreferredPathway(storage = storageOfPage()) {
  try { return normalizePathway(storage?.getItem(PATHWAY_KEY)); } catch { return null; }
}

export function savePreferredPathway(pathway, storage = storageOfPage()) {
  const value = normalizePathway(pathway);
  if (!value) return null;
  try { storage?.setItem(PATHWAY_KEY, value); } catch { /* holds for this page only */ }
  return value;
}

export function resolvePathway({ search = pageSearch(), storage = storageOfPage() } = {}) {
  const explicit = parsePathway(search);
  const preferred = loadPreferredPathway(storage);
  const value = explicit ?? preferred;
  return Object.freeze({ value, explicit, preferred, needsChoice: value === null });
}

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;
const PLACEHOLDER = 'http://pathway.invalid';

/** `href` with `path` set to the pathway (or removed), carrying the preserved keys along. */
export function pathwayLink(href, pathway, { search = pageSearch(), preserve = PRESERVED } = {}) {
  const text = String(href ?? '');
  const absolute = SCHEME.test(text);
  let url;
  try {
    url = absolute ? new URL(text) : new URL(text, `${PLACEHOLDER}/`);
  } catch {
    return text; // not an address the page could follow either; leave it as written
  }
  let current;
  try { current = new URLSearchParams(search ?? ''); } catch { current = new URLSearchParams(); }
  for (const key of preserve) {
    if (!url.searchParams.has(key) && current.has(key)) url.searchParams.set(key, current.get(key));
  }
  const value = normalizePathway(pathway);
  if (value) url.searchParams.set(PATHWAY_PARAM, value);
  else url.searchParams.delete(PATHWAY_PARAM);
  if (absolute) return url.href;
  // Never answer "//…": that would read as a link to another host.
  const pathPart = url.pathname.replace(/^\//, '').replace(/^\/{2,}/, '/');
  return `${pathPart}${url.search}${url.hash}`;
}

const is = (want) => (value) => normalizePathway(value) === want;
const isPlayPath = is(PATHWAYS.PLAY);
export const isGuidePath = is(PATHWAYS.GUIDE);
export const isCreatePath = is(PATHWAYS.CREATE);
export const isCataloguePath = (value) => isPlayPath(value) || isGuidePath(value);
