// Search and descriptive filters of the catalogue page; pure. The query is plain text matched
// as a substring, never a pattern, so "(", ".*" or "\" find only themselves.
import { DISCOVERY_FACETS } from './library.js';

export const ALL = 'ALL';
const FACETS = Object.keys(DISCOVERY_FACETS);

/** Every facet set to "ALL". */
export function emptyFilters() {
  return Object.fromEntries(FACETS.map((f) => [f, ALL]));
}

const textOf = (v) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** Name, meta, note, category, code, tier, the technical sheet's values and the tags, upper-cased. */
export function searchableText(entry) {
  const parts = [entry.name, entry.meta, entry.note, entry.category, entry.code, entry.tier].map(textOf);
  if (isRecord(entry.spec)) parts.push(...Object.values(entry.spec).map(textOf));
  if (isRecord(entry.discover)) {
    for (const values of Object.values(entry.discover)) if (Array.isArray(values)) parts.push(...values.map(textOf));
  }
  return parts.filter((p) => p !== '').join(' ').toUpperCase();
}

const normalizeQuery = (text) => String(text ?? '').trim().toUpperCase();

function tagsOf(entry, facet) {
  const values = isRecord(entry.discover) ? entry.discover[facet] : null;
  return Array.isArray(values) ? values : [];
}

/** Whether the entry passes the query (already normalised) and every chosen facet value. */
function entryMatches(entry, query, filters = {}) {
  if (query && !searchableText(entry).includes(query)) return false;
  for (const facet of FACETS) {
    const chosen = filters[facet] ?? ALL;
    if (chosen !== ALL && !tagsOf(entry, facet).includes(chosen)) return false;
  }
  return true;
}

export function filterCatalogue(entries, searchText, filters) {
  const query = normalizeQuery(searchText);
  return entries.filter((e) => entryMatches(e, query, filters));
}

/** Tagged entries first, otherwise catalogue order (a stable sort). */
export function taggedFirst(entries) {
  const tagged = (e) => (isRecord(e.discover) ? 0 : 1);
  return entries.map((e, i) => [e, i]).sort((a, b) => tagged(a[0]) - tagged(b[0]) || a[1] - b[1]).map(([e]) => e);
}

/** "<n> FIELD", with "S" unless n is 1, and a suffix. */
export function countLine(n, noun, suffix = '') {
  return `${n} ${noun}${n === 1 ? '' : 'S'}${suffix}`;
}
