// My Library's store: sealed moments in local storage, newest first, at most 64. Every entry
// and every token that comes in from outside (storage, a file, a pasted link) is checked here.
import { MOMENT_BANK_KEY, storedMoments } from '../../catalogue/library.js';
import { openMoment, isGenuineV1Recipe } from '../../seal/moment.js';
import { ENGINE, LEGACY_ENGINE_HASH, RECIPE_VERSION } from '../../seal/engine-contract.js';
import { parseEdition, cleanText, MOMENT_FORMAT } from '../../player/edition.js';

const BANK_LIMIT = 64;
const NAME_LIMIT = 120;
export const BANK_TEXT = Object.freeze({
  added: 'track added to the bank',
  notMoment: 'not a moment',
  notUlma: 'not a .ulma moment',
  notLink: 'not a moment link',
  unreadable: 'unreadable file',
  mismatch: 'this track was sealed on another engine version — it would differ, so it is refused',
  unreadableTrack: 'unreadable track',
  upload: 'UPLOAD',
  unnamed: 'UNTITLED MOMENT',
  storage: 'COULD NOT SAVE — LOCAL STORAGE UNAVAILABLE',
  plate: 'not added — this is a plate token, a recipe without a seal: reproduce it with LOAD in the CAPTURE drawer',
  future: (v) => `not added — this moment holds recipe v${v}, newer than this instrument reads (v1 and v2)`,
  unsealedMoment: 'this track carries no seal — it is a plate token, reproduce it with LOAD in the CAPTURE drawer',
  futureMoment: (v) => `this track holds recipe v${v}, newer than this instrument reads — it is refused`,
  sealMismatch: 'this track\'s recipe does not match its seal — it is refused',
  session: 'not a moment — this is a ULMA Studio working session',
  noToken: 'not a moment — this .ulma file is missing its sealed moment',
  futureFile: 'not a moment this instrument reads — the .ulma file was made by a newer ULMA',
});

const TOKEN_RUN = /^[A-Za-z0-9_-]+$/;
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * What truly keeps a loosely opened recipe from being a moment this instrument recalls, in the
 * bank's words (`door`: at the bank's door, else on RECALL), or null. A seal of another engine
 * is left to RECALL's engine check.
 */
export function momentRefusal(recipe, { door = true } = {}) {
  if (!Number.isInteger(recipe.v) || recipe.v > RECIPE_VERSION) return door ? BANK_TEXT.future(recipe.v) : BANK_TEXT.futureMoment(recipe.v);
  const seal = isRecord(recipe.m) && isRecord(recipe.m.engine) ? recipe.m.engine : null;
  if (!seal) return door ? BANK_TEXT.plate : BANK_TEXT.unsealedMoment;
  const ownSealWrongRecipe = seal.hash === ENGINE.hash && recipe.v !== RECIPE_VERSION;
  const legacySealWrongRecipe = seal.hash === LEGACY_ENGINE_HASH && !isGenuineV1Recipe(recipe);
  if (!door && (ownSealWrongRecipe || legacySealWrongRecipe)) return BANK_TEXT.sealMismatch;
  return null;
}

// The Player's edition refusals, said of moments.
const FILE_REFUSALS = { 'studio-session': BANK_TEXT.session, 'future-document': BANK_TEXT.futureFile };
const LINK_KEY = /[?&]m=([A-Za-z0-9_-]+)/;

/** A name as it is shown and stored: plain text, one line, capped; empty when nothing is left. */
export const entryName = (value) => cleanText(typeof value === 'string' ? value : '', NAME_LIMIT);

const isEntry = (e) => e !== null && typeof e === 'object' && typeof e.id === 'string'
  && typeof e.token === 'string' && Number.isFinite(e.at);

/** The bank as stored; unreadable reads as empty, malformed entries are left out. */
function readBank(storage) {
  return storedMoments(storage ?? null)
    .filter(isEntry).map((e) => ({ id: e.id, name: entryName(e.name) || BANK_TEXT.unnamed, at: e.at, token: e.token }));
}

/** Writes the first 64 entries; false when storage refused. */
function writeBank(storage, entries) {
  try {
    storage.setItem(MOMENT_BANK_KEY, JSON.stringify(entries.slice(0, BANK_LIMIT)));
    return true;
  } catch {
    return false;
  }
}

/** The token a pasted text carries: a link's m, a wrapper's token, or a bare token of 16+. */
export function extractToken(text) {
  const t = String(text ?? '').trim();
  const link = LINK_KEY.exec(t);
  if (link) return link[1];
  try {
    const parsed = JSON.parse(t);
    if (parsed && typeof parsed.token === 'string') return parsed.token.trim();
  } catch { /* not JSON */ }
  return t.length >= 16 && TOKEN_RUN.test(t) ? t : null;
}

/** The portable wrapper of one entry, in the document's key order. */
export function ulmaWrapper(entry, engine) {
  return {
    format: MOMENT_FORMAT,
    v: 1,
    name: entry.name,
    sealed: entry.at,
    engine: { name: engine.name, version: engine.version, hash: engine.hash },
    token: entry.token,
  };
}

/** The bank over a storage, with its clock. Answers carry the text the drawer shows. */
export class MomentBank {
  constructor({ storage, now = () => Date.now() }) {
    this.storage = storage;
    this.now = now;
  }

  list() { return this.storage ? readBank(this.storage) : []; }

  // An id is the time; a second entry within the same millisecond takes the next free one.
  freeId(at, entries) {
    let t = at;
    while (entries.some((e) => e.id === `mk-${t}`)) t += 1;
    return `mk-${t}`;
  }

  /** Puts a sealed token first. saved is true only when reading back finds it. */
  put({ name, at, token }) {
    const entries = this.list();
    const entry = { id: this.freeId(at, entries), name: entryName(name), at, token };
    if (!this.storage || !writeBank(this.storage, [entry, ...entries])) return { entry, saved: false };
    return { entry, saved: this.list().some((e) => e.id === entry.id) };
  }

  remove(id) {
    return this.storage ? writeBank(this.storage, this.list().filter((e) => e.id !== id)) : false;
  }

  /**
   * A token from outside: opened loosely, to read its name and to refuse at the door what is
   * no moment of this instrument (a plate token, a newer recipe). The engine check is RECALL's.
   */
  addToken(token) {
    let recipe;
    try {
      recipe = openMoment(String(token), { strict: false });
    } catch {
      return { ok: false, message: BANK_TEXT.notMoment };
    }
    const refused = momentRefusal(recipe);
    if (refused) return { ok: false, message: refused };
    const name = entryName(recipe.name) || BANK_TEXT.upload;
    const { entry, saved } = this.put({ name, at: this.now(), token: String(token).trim() });
    return saved ? { ok: true, entry, message: BANK_TEXT.added } : { ok: false, message: BANK_TEXT.storage };
  }

  /** Pasted text: a link, a token or a wrapper's JSON. */
  addPasted(text) {
    const token = extractToken(text);
    return token ? this.addToken(token) : { ok: false, message: BANK_TEXT.notLink };
  }

  /**
   * A chosen file's text: a .ulma wrapper, a JSON text with a `token`, or text that holds a
   * link or a token. Refusals speak of moments.
   */
  addFileText(text, filename = '') {
    let parsed;
    try { parsed = JSON.parse(text); } catch { parsed = undefined; }
    if (isRecord(parsed) && typeof parsed.format === 'string') {
      let edition;
      try {
        edition = parseEdition(text, { filename });
      } catch (error) {
        const message = FILE_REFUSALS[error && error.code] || (parsed.format === MOMENT_FORMAT ? BANK_TEXT.noToken : BANK_TEXT.notUlma);
        return { ok: false, message };
      }
      return this.addToken(edition.token);
    }
    const token = extractToken(text);
    return token ? this.addToken(token) : { ok: false, message: BANK_TEXT.notUlma };
  }
}
