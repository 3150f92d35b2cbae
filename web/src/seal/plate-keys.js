// The installation's plate key pair: made on first use, the private key non-extractable,
// kept in IndexedDB (never in local storage, never exported). Only the public key leaves.
import { pageStorage } from '../foundation/page-storage.js';

export const LEGACY_KEYS_STORAGE = 'rararevi.plate.keys.v1';
const KEY_DB = 'ulma.plate-keys';
const KEY_STORE = 'keys';
const KEY_ID = 'installation';
const GENERATE_ATTEMPTS = 3;

export const ALGORITHMS = Object.freeze({
  'Ed25519': Object.freeze({ key: { name: 'Ed25519' }, sign: { name: 'Ed25519' } }),
  'ECDSA-P256': Object.freeze({ key: { name: 'ECDSA', namedCurve: 'P-256' }, sign: { name: 'ECDSA', hash: 'SHA-256' } }),
});

const USAGE_PRIVATE = ['sign'];
const USAGE_PUBLIC = ['verify'];

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/** A key-pair backend over IndexedDB: CryptoKeys are stored as they are, never exported. */
function indexedDbBackend(idb = globalThis.indexedDB) {
  let dbPromise = null;
  const open = () => {
    if (!dbPromise) {
      const req = idb.open(KEY_DB, 1);
      req.onupgradeneeded = () => req.result.createObjectStore(KEY_STORE);
      dbPromise = request(req).catch((e) => { dbPromise = null; throw e; });
    }
    return dbPromise;
  };
  const run = async (mode, fn) => {
    const db = await open();
    const tx = db.transaction(KEY_STORE, mode);
    const result = await request(fn(tx.objectStore(KEY_STORE)));
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
    });
    return result;
  };
  return {
    load: () => run('readonly', (s) => s.get(KEY_ID)),
    save: (record) => run('readwrite', (s) => s.put(record, KEY_ID)),
  };
}

/** A backend that lives as long as the page: for tests, and where IndexedDB is missing. */
export function memoryBackend() {
  let stored;
  return { load: async () => stored, save: async (r) => { stored = r; } };
}

function isUsable(record, subtleKeyType) {
  if (!record || typeof record !== 'object' || !Object.prototype.hasOwnProperty.call(ALGORITHMS, record.alg)) return false;
  const { privateKey, publicKey } = record;
  const wanted = ALGORITHMS[record.alg].key.name;
  return subtleKeyType(privateKey, 'private', wanted) && subtleKeyType(publicKey, 'public', wanted);
}

const keyIs = (key, type, name) => !!key && typeof key === 'object' && key.type === type && key.algorithm?.name === name;

/**
 * The key store: `getKeyPair()` answers {alg, privateKey, publicKey}, making or taking over
 * the pair once; requests that arrive meanwhile wait for the same pair.
 */
export function createPlateKeyStore({
  subtle = globalThis.crypto?.subtle,
  backend = globalThis.indexedDB ? indexedDbBackend(globalThis.indexedDB) : memoryBackend(),
  storage = pageStorage(),
  onWarning = (message) => console.warn(message),
} = {}) {
  let pending = null;

  async function generate() {
    let alg = 'Ed25519';
    let lastError = null;
    for (let attempt = 0; attempt < GENERATE_ATTEMPTS; attempt++) {
      try {
        const pair = await subtle.generateKey(ALGORITHMS[alg].key, false, [...USAGE_PRIVATE, ...USAGE_PUBLIC]);
        return { alg, privateKey: pair.privateKey, publicKey: pair.publicKey };
      } catch (e) {
        lastError = e;
        // Only a platform that says it has no Ed25519 moves to ECDSA; other failures retry.
        if (alg === 'Ed25519' && e?.name === 'NotSupportedError') { alg = 'ECDSA-P256'; attempt = -1; }
      }
    }
    throw lastError;
  }

  async function takeOver() {
    let text = null;
    try { text = storage?.getItem(LEGACY_KEYS_STORAGE) ?? null; } catch { return null; }
    if (text === null) return null;
    try {
      const old = JSON.parse(text);
      if (!old || !Object.prototype.hasOwnProperty.call(ALGORITHMS, old.alg)) return null;
      const { key } = ALGORITHMS[old.alg];
      const privateKey = await subtle.importKey('jwk', old.priv, key, false, USAGE_PRIVATE);
      const publicKey = await subtle.importKey('jwk', old.pub, key, true, USAGE_PUBLIC);
      return { alg: old.alg, privateKey, publicKey };
    } catch {
      onWarning('[plate] the earlier key pair could not be taken over; a new one is made');
      return null;
    } finally {
      // The clear record goes whatever happens: a private key must not stay readable.
      try { storage.removeItem(LEGACY_KEYS_STORAGE); } catch {}
    }
  }

  async function obtain() {
    let stored = null;
    try { stored = await backend.load(); } catch (e) { onWarning(`[plate] key store unreadable: ${e?.message ?? e}`); }
    if (isUsable(stored, keyIs)) return stored;
    const pair = (await takeOver()) ?? (await generate());
    try {
      await backend.save(pair);
    } catch (e) {
      onWarning(`[plate] key pair kept for this page only: ${e?.message ?? e}`);
    }
    return pair;
  }

  return {
    getKeyPair() {
      if (!pending) pending = obtain().catch((e) => { pending = null; throw e; });
      return pending;
    },
  };
}
