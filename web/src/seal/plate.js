// Observation plates: a certificate of one token, signed with the installation's key pair.
import { encodeToken, decodeToken } from './token.js';
import { ALGORITHMS, createPlateKeyStore } from './plate-keys.js';
import { bytesToBase64Url, base64UrlToBytes } from '../util/base64url.js';

const PLATE_INSTRUMENT = 'ULMA KV-07';
const PLATE_KIND = 'observation plate';

let defaultStore = null;
const installationKeys = () => (defaultStore ??= createPlateKeyStore());

/** A signed plate of `recipe`; makes the key pair on first use. */
export async function filePlate(recipe, { keys = installationKeys(), subtle = globalThis.crypto.subtle, now = () => new Date() } = {}) {
  const token = encodeToken(recipe);
  const pair = await keys.getKeyPair();
  const signature = await subtle.sign(ALGORITHMS[pair.alg].sign, pair.privateKey, new TextEncoder().encode(token));
  const publicKey = await subtle.exportKey('jwk', pair.publicKey);
  return {
    instrument: PLATE_INSTRUMENT,
    kind: PLATE_KIND,
    algorithm: pair.alg,
    issued: now().toISOString(),
    token,
    signature: bytesToBase64Url(new Uint8Array(signature)),
    publicKey,
    record: recipe,
  };
}

// The same JSON value: own members compared by name (their order does not matter), numbers exactly.
function sameValue(a, b, depth = 0) {
  if (depth > 64) return false;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return a === b;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && sameValue(a[k], b[k], depth + 1));
}

/**
 * True when the plate's signature verifies over its token and its record is the token's recipe
 * (only the token is signed, so a changed record would otherwise pass); false otherwise, never an error.
 */
export async function verifyPlate(plate, { subtle = globalThis.crypto?.subtle } = {}) {
  try {
    const alg = plate.algorithm === 'Ed25519' ? ALGORITHMS.Ed25519 : ALGORITHMS['ECDSA-P256'];
    if (typeof plate.token !== 'string' || typeof plate.signature !== 'string') return false;
    if (!sameValue(plate.record, decodeToken(plate.token, { allowFuture: true }))) return false;
    const key = await subtle.importKey('jwk', plate.publicKey, alg.key, false, ['verify']);
    return await subtle.verify(alg.sign, key, base64UrlToBytes(plate.signature), new TextEncoder().encode(plate.token));
  } catch {
    return false;
  }
}
