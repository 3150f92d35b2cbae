// Observation plates: a certificate of one token, signed with the installation's key pair.
import { encodeToken } from './token.js';
import { ALGORITHMS, createPlateKeyStore } from './plate-keys.js';
import { bytesToBase64Url, base64UrlToBytes } from '../util/base64url.js';

export const PLATE_INSTRUMENT = 'ULMA KV-07';
export const PLATE_KIND = 'observation plate';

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

/** True when the plate's signature verifies over its token; false otherwise, never an error. */
export async function verifyPlate(plate, { subtle = globalThis.crypto?.subtle } = {}) {
  try {
    const alg = plate.algorithm === 'Ed25519' ? ALGORITHMS.Ed25519 : ALGORITHMS['ECDSA-P256'];
    if (typeof plate.token !== 'string' || typeof plate.signature !== 'string') return false;
    const key = await subtle.importKey('jwk', plate.publicKey, alg.key, false, ['verify']);
    return await subtle.verify(alg.sign, key, base64UrlToBytes(plate.signature), new TextEncoder().encode(plate.token));
  } catch {
    return false;
  }
}
