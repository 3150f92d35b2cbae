// The token: a recipe as URL-safe Base64 (no padding) of its UTF-8 JSON text. The one
// writer and reader of that form; what a token may contain is checked here, once.
import { bytesToBase64Url, base64UrlToBytes } from '../util/base64url.js';

const ENCODER = new TextEncoder();
const DECODER = new TextDecoder('utf-8'); // invalid sequences become U+FFFD

/** The token of `recipe`. */
export function encodeToken(recipe) {
  return bytesToBase64Url(ENCODER.encode(JSON.stringify(recipe)));
}

/**
 * The recipe a token carries. Throws on text that is not Base64 or not JSON, and with
 * "not a plate token" unless it is an object with a `voices` list and an integer `v` of
 * 1 or 2 (any integer >= 1 with `allowFuture`).
 */
export function decodeToken(token, { allowFuture = false } = {}) {
  if (typeof token !== 'string') throw new TypeError('a token is text');
  const bytes = base64UrlToBytes(token.trim());
  let recipe;
  try {
    recipe = JSON.parse(DECODER.decode(bytes));
  } catch {
    throw new SyntaxError('malformed token: not JSON');
  }
  const ok = recipe !== null && typeof recipe === 'object' && !Array.isArray(recipe)
    && Array.isArray(recipe.voices) && Number.isInteger(recipe.v) && recipe.v >= 1
    && (allowFuture || recipe.v <= 2);
  if (!ok) throw new Error('not a plate token');
  return recipe;
}
