import { test } from 'node:test';
import assert from 'node:assert/strict';
import { webcrypto } from 'node:crypto';
import { filePlate, verifyPlate } from '../../../web/src/seal/plate.js';
import { createPlateKeyStore, memoryBackend, LEGACY_KEYS_STORAGE } from '../../../web/src/seal/plate-keys.js';
import { decodeToken } from '../../../web/src/seal/token.js';

const { subtle } = webcrypto;
const recipe = { v: 2, voices: [{ on: true, freq: 110, wave: 'sine', level: 0.3, pan: 0 }], name: 'Plaque · é' };
const quiet = () => {};

function fakeStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k), map };
}

// A subtle that fails generateKey the way a given platform does, then behaves.
function flakySubtle(failures) {
  const calls = [];
  return {
    calls,
    generateKey(alg, ...rest) {
      calls.push(alg.name);
      const f = failures.shift();
      if (f === 'unsupported' && alg.name === 'Ed25519') return Promise.reject(new DOMException('no Ed25519', 'NotSupportedError'));
      if (f === 'transient') return Promise.reject(new DOMException('busy', 'OperationError'));
      return subtle.generateKey(alg, ...rest);
    },
    importKey: (...a) => subtle.importKey(...a),
  };
}

test('two plates of one recipe: same token and key, different times, both verify; one changed character fails', async () => {
  let t = Date.UTC(2026, 0, 2, 3, 4, 5, 6);
  const keys = createPlateKeyStore({ subtle, backend: memoryBackend(), storage: fakeStorage(), onWarning: quiet });
  const a = await filePlate(recipe, { keys, subtle, now: () => new Date(t++) });
  const b = await filePlate(recipe, { keys, subtle, now: () => new Date(t++) });
  assert.deepEqual(Object.keys(a), ['instrument', 'kind', 'algorithm', 'issued', 'token', 'signature', 'publicKey', 'record']);
  assert.equal(a.instrument, 'ULMA KV-07');
  assert.equal(a.kind, 'observation plate');
  assert.equal(a.algorithm, 'Ed25519');
  assert.equal(a.issued, '2026-01-02T03:04:05.006Z');
  assert.equal(a.token, b.token);
  assert.deepEqual(a.publicKey, b.publicKey);
  assert.notEqual(a.issued, b.issued);
  assert.deepEqual(decodeToken(a.token), recipe);
  assert.equal(a.publicKey.d, undefined, 'only the public key leaves the store');
  assert.equal(await verifyPlate(a), true);
  assert.equal(await verifyPlate(b), true);
  const i = 10;
  const changed = { ...a, token: a.token.slice(0, i) + (a.token[i] === 'A' ? 'B' : 'A') + a.token.slice(i + 1) };
  assert.equal(await verifyPlate(changed), false);
  for (const broken of [null, {}, { ...a, signature: '*' }, { ...a, publicKey: 'x' }, { ...a, algorithm: 'ECDSA-P256' }]) {
    assert.equal(await verifyPlate(broken), false);
  }
});

test('a plate verifies only as filed: a changed record, token or signature fails it', async () => {
  const keys = createPlateKeyStore({ subtle, backend: memoryBackend(), storage: fakeStorage(), onWarning: quiet });
  const plate = await filePlate(recipe, { keys, subtle });
  const other = await filePlate({ ...recipe, name: 'other' }, { keys, subtle });
  const flip = (text, i) => text.slice(0, i) + (text[i] === 'A' ? 'B' : 'A') + text.slice(i + 1);
  const cases = [
    ['as filed', plate, true],
    ['read back from its file', JSON.parse(JSON.stringify(plate, null, 2)), true],
    ['record members in another order', { ...plate, record: Object.fromEntries(Object.entries(plate.record).reverse()) }, true],
    ['record value changed', { ...plate, record: { ...plate.record, cutoff: 9999 } }, false],
    ['record voice changed', { ...plate, record: { ...plate.record, voices: [{ ...plate.record.voices[0], freq: 111 }] } }, false],
    ['record member removed', { ...plate, record: { v: 2, voices: plate.record.voices } }, false],
    ['record missing', { ...plate, record: undefined }, false],
    ['record of another plate', { ...plate, record: other.record }, false],
    ['token of another plate', { ...plate, token: other.token }, false],
    ['token and record of another plate', { ...plate, token: other.token, record: other.record }, false],
    ['token changed', { ...plate, token: flip(plate.token, 12) }, false],
    ['signature of another plate', { ...plate, signature: other.signature }, false],
    ['signature changed', { ...plate, signature: flip(plate.signature, 5) }, false],
  ];
  for (const [label, candidate, want] of cases) assert.equal(await verifyPlate(candidate), want, label);
});

test('key generation: ECDSA only when Ed25519 is not supported; transient failures retry', async () => {
  const cases = [
    [['unsupported'], 'ECDSA-P256', ['Ed25519', 'ECDSA']],
    [['transient'], 'Ed25519', ['Ed25519', 'Ed25519']],
    [['transient', 'transient'], 'Ed25519', ['Ed25519', 'Ed25519', 'Ed25519']],
    [['unsupported', 'transient'], 'ECDSA-P256', ['Ed25519', 'ECDSA', 'ECDSA']],
  ];
  for (const [failures, alg, calls] of cases) {
    const s = flakySubtle([...failures]);
    const keys = createPlateKeyStore({ subtle: s, backend: memoryBackend(), storage: fakeStorage(), onWarning: quiet });
    const plate = await filePlate(recipe, { keys, subtle });
    assert.equal(plate.algorithm, alg, failures.join());
    assert.deepEqual(s.calls, calls, failures.join());
    assert.equal(await verifyPlate(plate), true);
  }
  const always = { generateKey: () => Promise.reject(new DOMException('busy', 'OperationError')) };
  const keys = createPlateKeyStore({ subtle: always, backend: memoryBackend(), storage: fakeStorage(), onWarning: quiet });
  await assert.rejects(filePlate(recipe, { keys, subtle }), { name: 'OperationError' });
});

test('concurrent requests share one key pair; the pair is stored non-extractable', async () => {
  const s = flakySubtle([]);
  const backend = memoryBackend();
  const keys = createPlateKeyStore({ subtle: s, backend, storage: fakeStorage(), onWarning: quiet });
  const [a, b] = await Promise.all([filePlate(recipe, { keys, subtle }), filePlate(recipe, { keys, subtle })]);
  assert.deepEqual(a.publicKey, b.publicKey);
  assert.equal(s.calls.length, 1);
  const stored = await backend.load();
  assert.equal(stored.privateKey.extractable, false);
  await assert.rejects(subtle.exportKey('jwk', stored.privateKey));
});

test('a clear key record of an earlier installation is taken over once and removed, even when it is broken', async () => {
  const pair = await subtle.generateKey({ name: 'Ed25519' }, true, ['sign', 'verify']);
  const old = { alg: 'Ed25519', priv: await subtle.exportKey('jwk', pair.privateKey), pub: await subtle.exportKey('jwk', pair.publicKey) };
  const storage = fakeStorage({ [LEGACY_KEYS_STORAGE]: JSON.stringify(old) });
  const keys = createPlateKeyStore({ subtle, backend: memoryBackend(), storage, onWarning: quiet });
  const plate = await filePlate(recipe, { keys, subtle });
  assert.equal(plate.publicKey.x, old.pub.x);
  assert.equal(storage.map.has(LEGACY_KEYS_STORAGE), false);
  assert.equal(await verifyPlate(plate), true);

  for (const bad of ['{not json', JSON.stringify({ alg: 'Ed25519', priv: { kty: 'OKP' }, pub: old.pub }), JSON.stringify({ alg: 'RSA' })]) {
    const st = fakeStorage({ [LEGACY_KEYS_STORAGE]: bad });
    const k = createPlateKeyStore({ subtle, backend: memoryBackend(), storage: st, onWarning: quiet });
    const p = await filePlate(recipe, { keys: k, subtle });
    assert.notEqual(p.publicKey.x, old.pub.x);
    assert.equal(st.map.has(LEGACY_KEYS_STORAGE), false, bad);
  }
});

test('where the page refuses local storage, the key store still makes a pair that signs', async () => {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  Object.defineProperty(globalThis, 'localStorage', { configurable: true, get() { throw new DOMException('denied', 'SecurityError'); } });
  try {
    const keys = createPlateKeyStore({ subtle, backend: memoryBackend(), onWarning: quiet });
    const plate = await filePlate(recipe, { keys, subtle });
    assert.equal(await verifyPlate(plate), true);
  } finally {
    if (saved) Object.defineProperty(globalThis, 'localStorage', saved);
    else delete globalThis.localStorage;
  }
});

test('a stored record that is not a usable key pair is replaced', async () => {
  const backend = memoryBackend();
  await backend.save({ alg: 'Ed25519', privateKey: { type: 'private' }, publicKey: null });
  const keys = createPlateKeyStore({ subtle, backend, storage: fakeStorage(), onWarning: quiet });
  assert.equal(await verifyPlate(await filePlate(recipe, { keys, subtle })), true);
  assert.equal((await backend.load()).privateKey.type, 'private');
});
