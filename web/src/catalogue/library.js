// The field catalogue: the 53 built-in fields in nine categories and the operator's saved
// ones, the descriptive facets, the featured shelf and the recents. Saved entries live in local
// storage as one JSON list, newest first, and are read afresh on every call, so the instrument
// page, the bench and the catalogue page (separate documents) see each other's saves.
// `saveSession` and `deleteSession` are the only writers; the built-ins are constants.
import { EXPERIENCES } from './experiences.js';
import { suiteById } from '../composition/suites.js';
import { runtimeProfile, sessionAllowedForProfile } from '../foundation/profile.js';
import { pageStorage } from '../foundation/page-storage.js';
import { recentFieldEntries, rememberRecentField, RECENT_FIELDS_KEY } from './catalogue-history.js';
import {
  LAYER_FILES, LAYER_LABELS, NATURAL, ROOMS, MASKS, RESEARCH, EXPEDITIONS, INSTRUMENTS, DRIFTS, NAPPES,
  EXPERIENCE_TONES, EXPERIENCE_RESEARCH, COMPOSITION_PROTOCOLS, SOURCES, LAUNCH_DISCOVERY,
} from './library-builtins.js';

export { RECENT_FIELDS_KEY, recentFieldEntries, rememberRecentField };
export const LIB_KEY = 'rararevi.library.v1';
// Where an unreadable saved list is kept before a fresh one replaces it.
export const LIB_BACKUP_KEY = 'rararevi.library.v1.unreadable';
export const MOMENT_BANK_KEY = 'rararevi.bank.v1';
export const LIBRARY_REVISION = '3.2';
export const LIBRARY_RESET_NOTICE = 'The saved fields could not be read; they are kept aside and a fresh list was started.';

const category = (title, subtitle) => Object.freeze({ title, subtitle });
export const CATEGORIES = Object.freeze([
  category('NATURAL FIELDS', 'synthesised fields · what each one models, no adjectives'),
  category('ROOM INTENTIONS', 'atmospheres poured into a room · the field library, curved through a chosen space'),
  category('SIGNALS', 'engineered tones and broadband masks · a parameter, not a promise'),
  category('RESEARCH', 'protocols with a literature · tap SOURCES for the papers'),
  category('EXPEDITIONS', 'imagined sonifications, synthesised · the far places, where beauty is allowed'),
  category('INSTRUMENTS', 'instrument voices synthesised here, played · the machine’s own voice, two ways'),
  category('DRIFTS', 'ambient chord fields · a progression turning on the breath, voiced by the instrument'),
  category('NAPPES', 'five-voice fields · one harmonic organism — the voices hold, move few at a time, and bloom in turn'),
  category('COMPOSITIONS', 'scored programmes · protocol × duration × reading'),
]);

export const DISCOVERY_FACETS = Object.freeze({
  ENERGY: Object.freeze(['STILL', 'LOW', 'MOVING', 'INTENSE']),
  CHARACTER: Object.freeze(['NATURAL', 'HARMONIC', 'TEXTURAL', 'SIGNAL', 'INSTRUMENTAL']),
  SPACE: Object.freeze(['INTIMATE', 'OPEN', 'DEEP', 'BRIGHT']),
  CONTEXT: Object.freeze(['REST', 'READING', 'MOVEMENT', 'GROUP SESSION', 'EXPLORATION']),
});
const FACET_NAMES = Object.keys(DISCOVERY_FACETS);

export const FEATURED_SESSION_IDS = Object.freeze(['cf-aube', 'cf-orage', 'ri-copper-dome', 'ri-stone-chapel', 'ri-glass-glacier', 'ri-rain-atrium', 'dr-cristal']);

const CHAMBER_LABELS = Object.freeze({ synth: 'SYNTHETIC', deep: 'DEEP CHAMBER', glass: 'GLASS ROOM', grain: 'GRAIN', shimmer: 'SHIMMER' });
const MODE_LABELS = Object.freeze({ binaural: 'BINAURAL', monaural: 'MONAURAL', isochronic: 'ISOCHRONIC · gated' });
const DEFAULT_CARRIER = 136.10;

const cleanId = (id) => String(id).replace(/[-_]/g, ' ').toUpperCase();
const chamberLabel = (id) => CHAMBER_LABELS[id ?? 'synth'] ?? 'SYNTHETIC';
const num = (x) => String(Number(x)); // the shortest decimal form: 136.10 prints 136.1

/** The technical sheet of a composed field's launch values. */
export function specFromCompose(config = {}) {
  const c = config ?? {};
  const carrier = Number(c.carrier) || DEFAULT_CARRIER;
  const suite = c.suiteId ? suiteById(c.suiteId) : null;
  const spec = {};
  if (c.drone === false) spec.CARRIER = c.suiteId ? `${num(carrier)} Hz · root` : '— (field only)';
  else spec.CARRIER = `${num(carrier)} Hz`;
  const voice = c.wave || c.suiteWave;
  if (voice) spec.VOICE = voice === 'prophet' ? 'PROPHET · analogue-style partials' : cleanId(voice);
  if (suite) {
    spec.PROGRESSION = suite.chords.map((ch) => ch.label).join(' · ');
    spec.CLOCK = 'BREATH';
  }
  spec.MODE = c.beat ? `${MODE_LABELS[c.beatMode ?? 'binaural'] ?? 'BINAURAL'} · ${num(c.beat)} Hz` : 'CONTINUOUS';
  spec.ENVIRONMENT = chamberLabel(c.chamber);
  if (Array.isArray(c.ambience) && c.ambience.length) spec.FIELD = c.ambience.map((l) => LAYER_LABELS[l.id] ?? cleanId(l.id)).join(' · ');
  if (carrier <= 40 && c.drone !== false) spec['LF TACTILE'] = 'ENABLED · wants a transducer';
  return spec;
}

/** The sheet of an experience-backed entry; empty when the experience does not exist. */
export function specFromExperience(exp) {
  if (!exp) return {};
  return { CARRIER: `${num(exp.carrier)} Hz`, MODE: `BINAURAL · ${num(exp.beat)} Hz`, BAND: exp.band, ENVIRONMENT: chamberLabel(exp.chamber) };
}

export function specFromProtocol() {
  // The score moves beat, aperture, chamber, tempo and breath; the carrier is never scored.
  return { DURATION: '20:00', 'ACOUSTIC FIELD': 'ADAPTIVE', CARRIER: 'HELD · the bank voices as they stand', BREATH: 'GUIDED ARC' };
}

function discoverOf(id) {
  const row = LAUNCH_DISCOVERY[id];
  if (!row) return null;
  return Object.freeze(Object.fromEntries(FACET_NAMES.map((f, i) => [f, Object.freeze(row[i].split(', '))])));
}

function freezeDeep(v) {
  if (v && typeof v === 'object') {
    for (const k of Object.keys(v)) freezeDeep(v[k]);
    Object.freeze(v);
  }
  return v;
}

function composed(row, categoryTitle) {
  const { layers, ...rest } = row.config;
  const config = { ...rest };
  if (layers && layers.length) config.ambience = layers.map(([id, level]) => ({ id, file: LAYER_FILES[id], level }));
  const entry = {
    id: row.id, kind: 'compose', config, code: row.code, name: row.name, meta: row.meta, rev: row.rev,
    tier: row.tier, note: row.note, category: categoryTitle, discover: discoverOf(row.id), spec: specFromCompose(config),
  };
  if (SOURCES[row.id]) entry.sources = SOURCES[row.id];
  return entry;
}

function experienced([ref, code, name, meta, rev, tier], categoryTitle) {
  const exp = EXPERIENCES.find((x) => x.id === ref) ?? null;
  const id = `xp-${ref}`;
  const entry = {
    id, kind: 'experience', ref, code, name, meta, rev, tier, note: exp ? exp.note : '',
    category: categoryTitle, discover: discoverOf(id), spec: specFromExperience(exp),
  };
  if (SOURCES[id]) entry.sources = SOURCES[id];
  return entry;
}

function composition(protocol, index) {
  return {
    id: `se-${protocol.id}`, kind: 'seance', ref: protocol.id, minutes: 20, category: 'COMPOSITIONS',
    code: `CMP-${String(index + 1).padStart(2, '0')}`, name: protocol.name, meta: '20:00', rev: '1.0',
    tier: 'scored programme · reproducible', note: protocol.note ?? '', spec: specFromProtocol(),
  };
}

function everyBuiltin() {
  const [nat, room, sig, res, exp, ins, drf, nap] = CATEGORIES.map((c) => c.title);
  const all = [
    ...NATURAL.map((r) => composed(r, nat)),
    ...ROOMS.map((r) => composed(r, room)),
    ...EXPERIENCE_TONES.map((r) => experienced(r, sig)),
    ...MASKS.map((r) => composed(r, sig)),
    ...RESEARCH.map((r) => composed(r, res)),
    ...EXPERIENCE_RESEARCH.map((r) => experienced(r, res)),
    ...EXPEDITIONS.map((r) => composed(r, exp)),
    ...INSTRUMENTS.map((r) => composed(r, ins)),
    ...DRIFTS.map((r) => composed(r, drf)),
    ...NAPPES.map((r) => composed(r, nap)),
    ...COMPOSITION_PROTOCOLS.map(composition),
  ];
  return all;
}

function buildBuiltins(profile) {
  return everyBuiltin().filter((entry) => sessionAllowedForProfile(entry, { profile })).map(freezeDeep);
}

const safeProfile = () => {
  try { return runtimeProfile(); } catch { return { sessionAllowlist: null, materialAllowlist: null }; }
};

export const BUILTIN_SESSIONS = Object.freeze(buildBuiltins(safeProfile()));
const BUILTIN_IDS = new Set(BUILTIN_SESSIONS.map((entry) => entry.id));
// Every built-in's id under any profile: a saved entry never wears one.
const RESERVED_IDS = new Set(everyBuiltin().map((entry) => entry.id));

// A saved entry is a record with a text id and a text name; anything else in the list is skipped.
const isEntry = (v) => v !== null && typeof v === 'object' && !Array.isArray(v)
  && typeof v.id === 'string' && v.id !== '' && typeof v.name === 'string';
// One stored under a built-in's id would pose as that built-in: it is dropped on read.
const isSavedEntry = (v) => isEntry(v) && !RESERVED_IDS.has(v.id);

// The stored list: {list, unreadable}; `unreadable` holds the raw text of a value that is
// present but is not a JSON list.
function readSaved(storage) {
  if (!storage) return { list: [], unreadable: null };
  let raw;
  try {
    raw = storage.getItem(LIB_KEY);
  } catch {
    return { list: [], unreadable: null };
  }
  if (raw === null || raw === undefined) return { list: [], unreadable: null };
  try {
    const parsed = JSON.parse(raw);
    if (Array.isArray(parsed)) return { list: parsed.filter(isSavedEntry), unreadable: null };
  } catch { /* falls through */ }
  return { list: [], unreadable: String(raw) };
}

/** The saved list; an unreadable or non-list value reads as empty. */
export function savedSessions(storage = pageStorage()) {
  return readSaved(storage).list;
}

const resetListeners = new Set();
/** `fn()` runs once each time an unreadable saved list is set aside by a write. */
export function onSavedListReset(fn) {
  resetListeners.add(fn);
  return () => resetListeners.delete(fn);
}

function writeSaved(list, storage, unreadable) {
  if (!storage) throw new Error('Local storage is unavailable.');
  // Never overwrite what could not be read: keep it aside first, so nothing is lost silently.
  if (unreadable !== null) storage.setItem(LIB_BACKUP_KEY, unreadable);
  storage.setItem(LIB_KEY, JSON.stringify(list)); // a quota or refusal reaches the caller
  if (unreadable !== null) {
    for (const fn of resetListeners) {
      try { fn(); } catch { /* a listener never stops the save */ }
    }
  }
}

/** Built-ins followed by saved entries. */
export function allSessions(storage = pageStorage()) {
  return [...BUILTIN_SESSIONS, ...savedSessions(storage)];
}

export function isBuiltin(id) {
  return BUILTIN_IDS.has(id);
}

/** The first entry with that id; a saved entry never shadows a built-in. */
export function getSession(id, storage = pageStorage()) {
  return allSessions(storage).find((entry) => entry.id === id) ?? null;
}

/** Replaces the saved entry of the same id where it stands, or puts the entry first. Throws on a failed write. */
export function saveSession(entry, storage = pageStorage()) {
  if (!isEntry(entry)) throw new TypeError('A saved field needs a text id and a name.');
  if (RESERVED_IDS.has(entry.id)) throw new TypeError('A saved field cannot take the id of a built-in field.');
  const { list, unreadable } = readSaved(storage);
  const at = list.findIndex((e) => e.id === entry.id);
  if (at >= 0) list[at] = entry;
  else list.unshift(entry);
  writeSaved(list, storage, unreadable);
  return entry;
}

/** Writes the saved list without the entries of that id. Throws on a failed write. */
export function deleteSession(id, storage = pageStorage()) {
  const { list, unreadable } = readSaved(storage);
  writeSaved(list.filter((e) => e.id !== id), storage, unreadable);
}

/** Same as `rememberRecentField`, offered here for the pages that hold the catalogue. */
export function rememberField(id, storage = pageStorage(), at = Date.now()) {
  return rememberRecentField(id, storage, at);
}

/** The recents resolved to catalogue entries, newest first; unknown ids are skipped. */
export function recentFields(storage = pageStorage()) {
  const all = allSessions(storage);
  const out = [];
  for (const { id } of recentFieldEntries(storage)) {
    const entry = all.find((e) => e.id === id);
    if (entry) out.push(entry);
  }
  return out;
}

/**
 * My Library's moments as stored, item by item and unchecked; absent, refused or unreadable
 * reads as empty. The one reader of their key: each caller keeps the items it can use.
 */
export function storedMoments(storage = pageStorage()) {
  if (!storage) return [];
  try {
    const parsed = JSON.parse(storage.getItem(MOMENT_BANK_KEY));
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

/** The stored moments that carry a text token. */
export function savedMoments(storage = pageStorage()) {
  return storedMoments(storage).filter((m) => m !== null && typeof m === 'object' && typeof m.token === 'string');
}
