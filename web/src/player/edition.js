// The edition document (".ulma", format "ulma.moment"): parsing without sounding, the
// normalisation of every untrusted member, the edition's identity, the strict opening of
// its token, and the error codes and messages the Player shows.
import { fnv1aHex, roundHalfUp } from '../util/seeded.js';
import { openMoment, EngineMismatch } from '../seal/moment.js';
import { ENGINE } from '../seal/engine-contract.js';
import { boundedText } from '../util/bounded-json.js';

export const MOMENT_FORMAT = 'ulma.moment';
const SESSION_FORMAT = 'ulma.session';
export const DOCUMENT_VERSION = 2;
const MAX_ARTWORK_BYTES = 196608;
const CLIMATE_VERSION = 1;
const MIN_TOKEN_LENGTH = 16;
const MAX_DURATION_S = 43200;
const UNTITLED = 'Untitled state';

const EDITION_MESSAGES = Object.freeze({
  unreadable: 'This file is not a readable ULMA document.',
  'studio-session': 'This is a ULMA Studio working session, not a published Edition.',
  'not-ulma': 'This file is not a ULMA Edition.',
  'no-token': 'This Edition is missing its sealed state.',
  'future-document': 'This Edition was made with a newer version of ULMA.',
  incompatible: 'This Edition needs a different version of ULMA to play exactly as it was made.',
  unsafe: 'This Edition could not be opened safely.',
});

export class EditionError extends Error {
  constructor(code, message, detail = null) {
    super(message);
    this.name = 'EditionError';
    this.code = code;
    this.detail = detail;
  }
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

const freezeDeep = (o) => {
  for (const v of Object.values(o)) if (v && typeof v === 'object') freezeDeep(v);
  return Object.freeze(o);
};

export const NEUTRAL_CLIMATE = freezeDeep({
  v: 1,
  palette: { vessel: '#E7E0D2', field: '#171513', ink: '#28231F', trace: '#8D7B6A', accent: '#A96D48' },
  ambient: 0.25,
  bloom: 0.15,
  grain: 0.08,
  motion: 1,
  typographyAccent: 'accent',
});

// C0 controls and DEL (removed), and the bidirectional embeddings, overrides and isolates
// (removed too: they would reorder what the listener reads around them).
// eslint-disable-next-line no-control-regex -- removing controls is the point
const CONTROLS = /[\u0000-\u001f\u007f\u202a-\u202e\u2066-\u2069]/gu;
// Characters that draw nothing (zero-width spaces and joiners, the word joiner and invisible
// operators, the soft hyphen, the byte-order mark, the directional marks, the Hangul fillers):
// kept, they would let two different titles look the same.
const INVISIBLE = /\u034f|[\u00ad\u061c\u115f\u1160\u180e\u200b-\u200f\u2060-\u2064\u3164\ufeff\uffa0]/gu;
const LONE_SURROGATES = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** The text rule: NFKC, controls out, white space folded, cut to `limit` code units on a character boundary. */
export function cleanText(value, limit) {
  if (typeof value !== 'string') return '';
  let s = value.replace(LONE_SURROGATES, '').normalize('NFKC');
  s = s.replace(CONTROLS, '').replace(INVISIBLE, '').replace(/\s+/gu, ' ').trim();
  if (s.length > limit) {
    s = s.slice(0, limit);
    const last = s.charCodeAt(s.length - 1);
    if (last >= 0xd800 && last <= 0xdbff) s = s.slice(0, -1);
  }
  return s;
}

/** The author key shown in short: first four and last four alphanumerics, a middle dot between. */
export function abbreviateKey(key) {
  const s = (typeof key === 'string' ? key : '').replace(/[^A-Za-z0-9]/g, '');
  return s.length >= 8 ? `${s.slice(0, 4)}·${s.slice(-4)}`.toUpperCase() : '';
}

/** "ed-" and the FNV-1a 32 of the token: the same token is the same edition. */
export function editionId(token) {
  return `ed-${fnv1aHex(token)}`;
}

function fileStem(filename) {
  const name = typeof filename === 'string' ? filename : '';
  return name.replace(/\.ulma$/i, '').replace(/[_-]+/g, ' ').trim();
}

function readInteger(v, lo, hi) {
  return Number.isInteger(v) && v >= lo && v <= hi ? v : null;
}

function readDuration(v) {
  if (typeof v !== 'number' && typeof v !== 'string') return 0;
  if (typeof v === 'string' && v.trim() === '') return 0;
  const n = roundHalfUp(Number(v));
  return Number.isFinite(n) && n >= 0 && n <= MAX_DURATION_S ? n : 0;
}

const ARTWORK = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/=]*$/;

function readArtwork(v) {
  return typeof v === 'string' && v.length <= MAX_ARTWORK_BYTES && ARTWORK.test(v) ? v : null;
}

/** The presentation block, member by member; `fallbacks` may hold `title` and `authorKey`. */
export function normalisePresentation(input, fallbacks = {}) {
  const p = isRecord(input) ? input : {};
  const authorKey = typeof p.authorKey === 'string' ? p.authorKey.slice(0, 200)
    : typeof fallbacks.authorKey === 'string' ? fallbacks.authorKey.slice(0, 200) : '';
  const title = cleanText(p.title, 120) || cleanText(fallbacks.title, 120) || UNTITLED;
  return Object.freeze({
    title,
    author: cleanText(p.author, 80) || abbreviateKey(authorKey),
    authorKey,
    description: cleanText(p.description, 600),
    edition: cleanText(p.edition, 120),
    practice: cleanText(p.practice, 40),
    notes: cleanText(p.notes, 600),
    sequence: readInteger(p.sequence, 0, 999),
    duration: readDuration(p.duration),
    artwork: readArtwork(p.artwork),
    listening: isRecord(p.listening) ? p.listening : null,
  });
}

const HEX_COLOUR = /^#[0-9A-Fa-f]{6}$/;
const ROLES = ['vessel', 'field', 'ink', 'trace', 'accent'];
const UNIT_MEMBERS = { ambient: [0, 1], bloom: [0, 1], grain: [0, 1], motion: [0.5, 1.25] };
const TYPE_ACCENTS = ['ink', 'trace', 'accent'];

function readClimate(c) {
  if (!isRecord(c) || c.v !== CLIMATE_VERSION) return null;
  const palette = { ...NEUTRAL_CLIMATE.palette };
  if (has(c, 'palette')) {
    if (!isRecord(c.palette)) return null;
    for (const role of ROLES) {
      if (!has(c.palette, role)) continue;
      const colour = c.palette[role];
      if (typeof colour !== 'string' || !HEX_COLOUR.test(colour)) return null;
      palette[role] = colour.toUpperCase();
    }
  }
  const out = { v: CLIMATE_VERSION, palette };
  for (const [member, [lo, hi]] of Object.entries(UNIT_MEMBERS)) {
    if (!has(c, member)) { out[member] = NEUTRAL_CLIMATE[member]; continue; }
    const n = c[member];
    if (typeof n !== 'number' || !Number.isFinite(n) || n < lo || n > hi) return null;
    out[member] = n;
  }
  if (has(c, 'typographyAccent')) {
    if (!TYPE_ACCENTS.includes(c.typographyAccent)) return null;
    out.typographyAccent = c.typographyAccent;
  } else {
    out.typographyAccent = NEUTRAL_CLIMATE.typographyAccent;
  }
  return freezeDeep(out);
}

/** The climate block: all of it, or the whole neutral climate; never half of each. */
export function normaliseClimate(input) {
  if (input === undefined) return { climate: NEUTRAL_CLIMATE, status: 'absent' };
  const climate = readClimate(input);
  return climate ? { climate, status: 'valid' } : { climate: NEUTRAL_CLIMATE, status: 'invalid-fallback' };
}

function readEngineClaim(engine) {
  if (!isRecord(engine)) return null;
  const member = (v) => (v === undefined ? '' : boundedText(v, 32));
  return Object.freeze({ name: member(engine.name), version: member(engine.version), hash: member(engine.hash) });
}

/** An `Edition` from the file's text, without looking inside the token. */
export function parseEdition(rawText, { filename = '' } = {}) {
  let doc;
  try {
    // A leading byte-order mark is no part of the JSON; a browser's file reader drops it too.
    doc = JSON.parse(String(rawText).replace(/^\ufeff/, ''));
  } catch {
    doc = null;
  }
  if (!isRecord(doc)) throw new EditionError('corrupt', EDITION_MESSAGES.unreadable);
  if (doc.format === SESSION_FORMAT) throw new EditionError('studio-session', EDITION_MESSAGES['studio-session']);
  if (doc.format !== MOMENT_FORMAT) throw new EditionError('not-ulma', EDITION_MESSAGES['not-ulma']);
  if (typeof doc.token !== 'string' || doc.token.length < MIN_TOKEN_LENGTH) {
    throw new EditionError('corrupt', EDITION_MESSAGES['no-token']);
  }
  const documentVersion = Number.isInteger(doc.v) ? doc.v : 1;
  if (documentVersion > DOCUMENT_VERSION) {
    throw new EditionError('future-document', EDITION_MESSAGES['future-document'], { documentVersion, supported: DOCUMENT_VERSION });
  }
  const presentation = normalisePresentation(doc.presentation, {
    title: cleanText(doc.name, 120) || fileStem(filename),
    authorKey: '',
  });
  const { climate, status } = normaliseClimate(has(doc, 'climate') ? doc.climate : undefined);
  return Object.freeze({
    id: editionId(doc.token),
    token: doc.token,
    sealedAt: typeof doc.sealed === 'number' && Number.isFinite(doc.sealed) ? doc.sealed : null,
    engineClaim: readEngineClaim(doc.engine),
    documentVersion,
    presentation,
    climate,
    climateStatus: status,
  });
}

/** The recipe to hand to the one apply path, and the signer the seal declares. */
export function openEdition(edition) {
  let recipe;
  try {
    recipe = openMoment(edition.token, { strict: true });
  } catch (e) {
    if (e instanceof EngineMismatch) {
      throw new EditionError('incompatible', EDITION_MESSAGES.incompatible, {
        sealed: e.sealed ?? edition.engineClaim ?? null,
        current: { name: ENGINE.name, version: ENGINE.version },
        reason: e.reason,
        recipeVersion: e.recipeVersion,
      });
    }
    throw new EditionError('corrupt', EDITION_MESSAGES.unsafe);
  }
  const sealBy = isRecord(recipe.m) && typeof recipe.m.by === 'string' && recipe.m.by ? recipe.m.by : '';
  return { recipe, by: sealBy || edition.presentation?.authorKey || '' };
}
