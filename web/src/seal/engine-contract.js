// The engine contract: which engine can reproduce a recipe. The hash covers the canonical
// suite material; the version names every other change to how a recipe sounds.
import { fnv1aHex } from '../util/seeded.js';
import { SUITES, suiteMaterial } from '../composition/suites.js';

const ENGINE_NAME = 'KV-07';
const ENGINE_VERSION = '2.4.0';
export const RECIPE_VERSION = 2;
/** The same computation under version 2.3.0: accepted only with a genuine version-1 recipe. */
export const LEGACY_ENGINE_HASH = 'ec828b4d';


/** FNV-1a 32 of `text` as eight lower-case hex digits. */
function fnv1a(text) {
  return fnv1aHex(text);
}

export function computeEngineHash(suites, version = ENGINE_VERSION) {
  return fnv1a(`${version}::${suiteMaterial(suites)}`);
}

export const ENGINE = Object.freeze({
  name: ENGINE_NAME,
  version: ENGINE_VERSION,
  hash: computeEngineHash(SUITES),
});
