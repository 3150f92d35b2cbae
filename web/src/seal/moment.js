// Moments: a version-2 recipe sealed with the engine contract, carried as a token. A
// moment opens only on the engine that sealed it; anything else is refused, never played
// differently. Also the moment link and the legacy (version-1) normalisation.
import { encodeToken, decodeToken } from './token.js';
import { ENGINE, LEGACY_ENGINE_HASH, RECIPE_VERSION } from './engine-contract.js';
import { withCheckedReading } from '../composition/recipe-reading.js';
import { boundedText } from '../util/bounded-json.js';

const MOMENT_PARAM = 'm';

const V2_KEYS = ['material', 'figure', 'body', 'room', 'form', 'played', 'playMode'];
const LEGACY_INSTRUMENTS = ['sine', 'triangle', 'sawtooth', 'square'];

const MSG_NO_CONTRACT = 'this token carries no engine contract - refuse';
const MSG_REQUIRES_V2 = `${ENGINE.name} ${ENGINE.version} requires recipe v2; unknown or mismatched recipe refused`;
const MSG_LEGACY_NOT_GENUINE = 'legacy hash is accepted only for a genuine v1 recipe with no v2 state';
const MSG_LEGACY_REQUIRES_INERT = 'legacy hash requires a genuine inert v1 recipe';
const MSG_SEALS_V2_ONLY = 'this engine seals recipe v2 only';

/** Why a strict open refused: what really differs between the token and this engine. */
export const MISMATCH = Object.freeze({
  noContract: 'no-contract',
  recipeVersion: 'recipe-version',
  legacyRecipe: 'legacy-recipe',
  engineHash: 'engine-hash',
  notSealable: 'not-sealable',
});

export class EngineMismatch extends Error {
  constructor(message, { sealed = null, current = null, reason = MISMATCH.engineHash, recipeVersion = null } = {}) {
    super(message);
    this.name = 'EngineMismatch';
    this.sealed = sealed;
    this.current = current;
    this.reason = reason;
    this.recipeVersion = recipeVersion;
  }
}

const currentEngine = () => ({ name: ENGINE.name, version: ENGINE.version, hash: ENGINE.hash });
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

// A token's members may be anything JSON can hold; show them short, without calling into them.
const asText = (v) => (v === undefined ? 'undefined' : boundedText(v, 64));

export function isGenuineV1Recipe(recipe) {
  return isRecord(recipe) && recipe.v === 1 && !V2_KEYS.some((k) => own(recipe, k));
}

/** A genuine version-1 recipe with the version-2 keys a version-1 engine implied. */
export function normalizeLegacyRecipe(recipe) {
  if (!isGenuineV1Recipe(recipe)) {
    throw new EngineMismatch(MSG_LEGACY_REQUIRES_INERT, { sealed: null, current: currentEngine(), reason: MISMATCH.legacyRecipe });
  }
  const firstWave = Array.isArray(recipe.voices) && isRecord(recipe.voices[0]) ? recipe.voices[0].wave : undefined;
  let instrument = 'sine';
  if (recipe.prophetReal === true) instrument = 'prophet1';
  else if (LEGACY_INSTRUMENTS.includes(firstWave)) instrument = firstWave;
  // Spread copies own keys as data (a "__proto__" key stays an inert member).
  return {
    ...recipe,
    material: 'none',
    figure: 'STILL',
    played: { instrument, mode: 'field', chord: null },
    _legacyV1: true,
  };
}

/** The moment token of a version-2 recipe. Reads no clock: callers pass `sealed`. */
export function sealMoment(recipe, { sealed = 0, space = null, by = null } = {}) {
  if (!isRecord(recipe) || recipe.v !== RECIPE_VERSION) {
    throw new EngineMismatch(MSG_SEALS_V2_ONLY, { sealed: null, current: currentEngine(), reason: MISMATCH.notSealable });
  }
  const width = Number.isFinite(recipe.suiteSpread) ? recipe.suiteSpread : 0.5;
  const m = { engine: currentEngine(), sealed, space: space ?? { width }, by };
  const out = {};
  for (const key of Object.keys(recipe)) {
    if (key !== 'm') Object.defineProperty(out, key, { value: recipe[key], enumerable: true, writable: true, configurable: true });
  }
  out.m = m;
  return encodeToken(out);
}

/**
 * The recipe of a moment token. Strict (the default): only under this engine's hash as a
 * version-2 recipe, or under the legacy hash as a genuine version-1 recipe (normalised),
 * with its séance reading checked; every refusal is an EngineMismatch. Loose: the decoded recipe as it is, for inspection.
 */
export function openMoment(token, { strict = true } = {}) {
  const recipe = decodeToken(token, { allowFuture: true });
  if (!strict) return recipe;
  const seal = recipe.m;
  const sealed = isRecord(seal) && isRecord(seal.engine) ? seal.engine : null;
  if (!sealed) throw new EngineMismatch(MSG_NO_CONTRACT, { sealed: null, current: null, reason: MISMATCH.noContract });
  const detail = { sealed, current: currentEngine(), recipeVersion: recipe.v };
  if (sealed.hash === ENGINE.hash) {
    if (recipe.v !== RECIPE_VERSION) throw new EngineMismatch(MSG_REQUIRES_V2, { ...detail, reason: MISMATCH.recipeVersion });
    return withCheckedReading(recipe);
  }
  if (sealed.hash === LEGACY_ENGINE_HASH) {
    if (!isGenuineV1Recipe(recipe)) throw new EngineMismatch(MSG_LEGACY_NOT_GENUINE, { ...detail, reason: MISMATCH.legacyRecipe });
    return withCheckedReading(normalizeLegacyRecipe(recipe));
  }
  throw new EngineMismatch(
    `sealed against ${asText(sealed.name)}@${asText(sealed.version)} (${asText(sealed.hash)}); `
      + `this engine is ${ENGINE.version} (${ENGINE.hash}) - refuse`,
    { ...detail, reason: MISMATCH.engineHash },
  );
}

// Dotted numeric versions compared part by part; null when either is not of that form.
function compareVersions(a, b) {
  const parse = (v) => (typeof v === 'string' && /^\d{1,6}(\.\d{1,6}){0,3}$/.test(v) ? v.split('.').map(Number) : null);
  const x = parse(a);
  const y = parse(b);
  if (!x || !y) return null;
  for (let i = 0; i < Math.max(x.length, y.length); i += 1) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d) return Math.sign(d);
  }
  return 0;
}

/**
 * What a refusal means to a person, in one or two sentences that begin with `subject` ("This
 * Edition", "This room"): what really differs, and whether a newer instrument would help (only
 * when the seal names a newer engine version). `updateHelps` says the latter for callers.
 */
export function describeMismatch(error, subject = 'This moment') {
  const here = `${ENGINE.name} ${ENGINE.version}`;
  const sealed = isRecord(error?.sealed) ? error.sealed : null;
  const name = asText(sealed?.name ?? '');
  const version = asText(sealed?.version ?? '');
  const hash = asText(sealed?.hash ?? '');
  const v = error?.recipeVersion;
  const recipeV = Number.isInteger(v) ? `version ${v}` : 'an unknown version';
  switch (error?.reason) {
    case MISMATCH.noContract:
      return { updateHelps: false, text: `${subject} carries no engine seal, so nothing says which instrument can reproduce it.` };
    case MISMATCH.recipeVersion:
      return {
        updateHelps: false,
        text: `${subject} carries this instrument's seal (${here}) but a recipe of ${recipeV}; `
          + `this seal covers only version-${RECIPE_VERSION} recipes, so the recipe is not what was sealed.`,
      };
    case MISMATCH.legacyRecipe:
      return {
        updateHelps: false,
        text: `${subject} carries the legacy seal (${ENGINE.name} 2.3.0), which covers only plain version-1 recipes, `
          + `but its recipe (${recipeV}) holds later state.`,
      };
    case MISMATCH.notSealable:
      return { updateHelps: false, text: `${subject} holds a recipe of ${recipeV}; this instrument seals version ${RECIPE_VERSION} only.` };
    default: {
      // A version orders only within one engine: another engine's seal never plays here.
      const order = name === ENGINE.name ? compareVersions(sealed?.version, ENGINE.version) : null;
      const origin = `${name || 'an unnamed engine'} ${version || '(no version)'}`.trim();
      if (order === 1) {
        return {
          updateHelps: true,
          text: `${subject} was sealed on a newer instrument (${origin}); this one is ${here}. `
            + 'Updating ULMA will let it play exactly as its author intended.',
        };
      }
      if (order === 0) {
        return {
          updateHelps: false,
          text: `${subject} was sealed on ${origin} with a different suite library (${hash}); `
            + `this instrument's is ${ENGINE.hash}, so it cannot be reproduced exactly here.`,
        };
      }
      return {
        updateHelps: false,
        text: `${subject} was sealed on ${origin} (${hash}); this instrument is ${here} (${ENGINE.hash}) `
          + 'and cannot reproduce it exactly.',
      };
    }
  }
}

/**
 * The instrument page's refusal of a foreign room, in its own fixed words: the sealed version
 * ("?" when the seal names none) and this engine's; at one version, the engines or libraries.
 */
export function roomRefusalText(error) {
  const sealed = isRecord(error?.sealed) ? error.sealed : null;
  const version = typeof sealed?.version === 'string' && sealed.version ? boundedText(sealed.version, 64) : '?';
  let there = version;
  let here = ENGINE.version;
  // The same version on both sides: what differs is the engine, or else its suite library.
  if (version === ENGINE.version) {
    const name = typeof sealed?.name === 'string' && sealed.name ? boundedText(sealed.name, 64) : null;
    if (name && name !== ENGINE.name) {
      there = `${name} ${version}`;
      here = `${ENGINE.name} ${ENGINE.version}`;
    } else {
      const hash = typeof sealed?.hash === 'string' && sealed.hash ? boundedText(sealed.hash, 64) : '?';
      there = `${version}, suite library ${hash}`;
      here = `${ENGINE.version}, suite library ${ENGINE.hash}`;
    }
  }
  return `This room was sealed on a different instrument (${there}) and cannot be reproduced exactly here (${here}). `
    + 'Ask the author to re-seal — or open it on the bench, where it may differ.';
}

/** The instrument page in the folder of `base` (default: the current page) carrying `token`. */
export function momentLink(token, base = globalThis.location) {
  const url = new URL(String(base?.href ?? base));
  const path = url.pathname.slice(0, url.pathname.lastIndexOf('/') + 1) + 'index.html';
  // Not `origin`: a custom scheme such as ulma://localhost has an opaque one ("null").
  return `${url.protocol}//${url.host}${path}?${MOMENT_PARAM}=${token}`;
}

/** The `m` query value of the current page, or null. */
export function momentTokenFromURL(base = globalThis.location) {
  try {
    return new URL(String(base?.href ?? base)).searchParams.get(MOMENT_PARAM);
  } catch {
    return null;
  }
}
