import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { encodeToken, decodeToken } from '../../../web/src/seal/token.js';
import { ENGINE, LEGACY_ENGINE_HASH, computeEngineHash } from '../../../web/src/seal/engine-contract.js';
import { SUITES } from '../../../web/src/composition/suites.js';
import {
  sealMoment, openMoment, EngineMismatch, momentLink, momentTokenFromURL,
  isGenuineV1Recipe, normalizeLegacyRecipe, describeMismatch, MISMATCH, roomRefusalText,
} from '../../../web/src/seal/moment.js';

const v2 = { v: 2, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.4, pan: 0 }], suiteSpread: 0.8, name: 'Sé · ance' };
const v1 = { v: 1, voices: [{ on: true, freq: 120, wave: 'triangle', level: 0.5, pan: 0 }], prophetReal: false };
const withSeal = (r, engine) => encodeToken({ ...r, m: { engine, sealed: 0, space: { width: 0.5 }, by: null } });

test('the engine contract is KV-07 2.4.0 over the suite library', () => {
  assert.deepEqual({ ...ENGINE }, { name: 'KV-07', version: '2.4.0', hash: '101c9e3e' });
  assert.equal(computeEngineHash(SUITES, '2.3.0'), LEGACY_ENGINE_HASH);
});

test('a fixed recipe sealed at 0 gives the golden token, and opens strictly as sealed', () => {
  const recipe = { v: 2, voices: [{ on: true, freq: 110, wave: 'sine', level: 0.3, pan: 0 }], suiteSpread: 0.5 };
  const token = sealMoment(recipe);
  assert.equal(token, 'eyJ2IjoyLCJ2b2ljZXMiOlt7Im9uIjp0cnVlLCJmcmVxIjoxMTAsIndhdmUiOiJzaW5lIiwibGV2ZWwiOjAuMywicGFuIjowfV0sInN1aXRlU3ByZWFkIjowLjUsIm0iOnsiZW5naW5lIjp7Im5hbWUiOiJLVi0wNyIsInZlcnNpb24iOiIyLjQuMCIsImhhc2giOiIxMDFjOWUzZSJ9LCJzZWFsZWQiOjAsInNwYWNlIjp7IndpZHRoIjowLjV9LCJieSI6bnVsbH19');
  const opened = openMoment(token);
  assert.deepEqual(Object.keys(opened), ['v', 'voices', 'suiteSpread', 'm']);
  assert.equal(encodeToken(opened), token);
});

test('the seal: space defaults to the suite spread, then 0.5; a v1 recipe is not sealed', () => {
  assert.deepEqual(decodeToken(sealMoment(v2)).m.space, { width: 0.8 });
  assert.deepEqual(decodeToken(sealMoment({ v: 2, voices: [] })).m.space, { width: 0.5 });
  assert.deepEqual(decodeToken(sealMoment(v2, { sealed: 17, space: { width: 0.1 }, by: 'k' })).m,
    { engine: { name: 'KV-07', version: '2.4.0', hash: '101c9e3e' }, sealed: 17, space: { width: 0.1 }, by: 'k' });
  assert.throws(() => sealMoment(v1), (e) => e instanceof EngineMismatch && e.message === 'this engine seals recipe v2 only');
  // An earlier seal is replaced, and m stays the last key.
  const resealed = decodeToken(sealMoment({ ...decodeToken(sealMoment(v2, { sealed: 5 })), lens: 3 }));
  assert.deepEqual(Object.keys(resealed).slice(-2), ['lens', 'm']);
  assert.equal(resealed.m.sealed, 0);
});

test('strict refusals carry their exact messages and engine records', () => {
  const foreign = { name: 'KV-07', version: '2.4.0', hash: '101c9e3f' };
  const cases = [
    ['no m', encodeToken(v2), 'this token carries no engine contract - refuse', null],
    ['m null', encodeToken({ ...v2, m: null }), 'this token carries no engine contract - refuse', null],
    ['m a string', encodeToken({ ...v2, m: 'x' }), 'this token carries no engine contract - refuse', null],
    ['engine null', encodeToken({ ...v2, m: { engine: null } }), 'this token carries no engine contract - refuse', null],
    ['v3 here', withSeal({ ...v2, v: 3 }, ENGINE), 'KV-07 2.4.0 requires recipe v2; unknown or mismatched recipe refused', ENGINE],
    ['v1 here', withSeal(v1, ENGINE), 'KV-07 2.4.0 requires recipe v2; unknown or mismatched recipe refused', ENGINE],
    ['legacy not genuine', withSeal({ ...v1, played: { mode: 'solo' } }, { hash: LEGACY_ENGINE_HASH }),
      'legacy hash is accepted only for a genuine v1 recipe with no v2 state', { hash: LEGACY_ENGINE_HASH }],
    ['legacy v2', withSeal(v2, { hash: LEGACY_ENGINE_HASH }),
      'legacy hash is accepted only for a genuine v1 recipe with no v2 state', { hash: LEGACY_ENGINE_HASH }],
    ['foreign hash', withSeal(v2, foreign), 'sealed against KV-07@2.4.0 (101c9e3f); this engine is 2.4.0 (101c9e3e) - refuse', foreign],
    ['foreign v3', withSeal({ ...v2, v: 3 }, foreign), 'sealed against KV-07@2.4.0 (101c9e3f); this engine is 2.4.0 (101c9e3e) - refuse', foreign],
  ];
  for (const [label, token, message, sealed] of cases) {
    assert.throws(() => openMoment(token), (e) => {
      assert.ok(e instanceof EngineMismatch, label);
      assert.equal(e.name, 'EngineMismatch');
      assert.equal(e.message, message, label);
      assert.deepEqual(e.sealed, sealed, label);
      assert.deepEqual(e.current, sealed ? { name: 'KV-07', version: '2.4.0', hash: '101c9e3e' } : null, label);
      return true;
    });
    assert.ok(openMoment(token, { strict: false }), `${label} opens loosely`);
  }
});

test('each refusal says what really differs; only a newer seal says updating helps', () => {
  const cases = [
    ['no contract', encodeToken(v2), MISMATCH.noContract,
      'This Edition carries no engine seal, so nothing says which instrument can reproduce it.', false],
    ['v3 under this hash', withSeal({ ...v2, v: 3 }, ENGINE), MISMATCH.recipeVersion,
      "This Edition carries this instrument's seal (KV-07 2.4.0) but a recipe of version 3; this seal covers only version-2 recipes, so the recipe is not what was sealed.", false],
    ['v2 under the legacy hash', withSeal(v2, { name: 'KV-07', version: '2.3.0', hash: LEGACY_ENGINE_HASH }), MISMATCH.legacyRecipe,
      'This Edition carries the legacy seal (KV-07 2.3.0), which covers only plain version-1 recipes, but its recipe (version 2) holds later state.', false],
    ['same version, other suite library', withSeal(v2, { name: 'KV-07', version: '2.4.0', hash: '101c9e3f' }), MISMATCH.engineHash,
      "This Edition was sealed on KV-07 2.4.0 with a different suite library (101c9e3f); this instrument's is 101c9e3e, so it cannot be reproduced exactly here.", false],
    ['older engine', withSeal(v2, { name: 'KV-07', version: '2.2.1', hash: 'aaaa0000' }), MISMATCH.engineHash,
      'This Edition was sealed on KV-07 2.2.1 (aaaa0000); this instrument is KV-07 2.4.0 (101c9e3e) and cannot reproduce it exactly.', false],
    ['newer engine', withSeal(v2, { name: 'KV-07', version: '2.10.0', hash: 'bbbb0000' }), MISMATCH.engineHash,
      'This Edition was sealed on a newer instrument (KV-07 2.10.0); this one is KV-07 2.4.0. Updating ULMA will let it play exactly as its author intended.', true],
    // Versions of another number of parts compare part by part, a missing part as 0.
    ['newer engine, one part more', withSeal(v2, { name: 'KV-07', version: '2.4.0.1', hash: 'bbbb0001' }), MISMATCH.engineHash,
      'This Edition was sealed on a newer instrument (KV-07 2.4.0.1); this one is KV-07 2.4.0. Updating ULMA will let it play exactly as its author intended.', true],
    ['older engine, one part more', withSeal(v2, { name: 'KV-07', version: '2.3.9.9', hash: 'aaaa0001' }), MISMATCH.engineHash,
      'This Edition was sealed on KV-07 2.3.9.9 (aaaa0001); this instrument is KV-07 2.4.0 (101c9e3e) and cannot reproduce it exactly.', false],
    ['this version, one part fewer', withSeal(v2, { name: 'KV-07', version: '2.4', hash: '101c9e3f' }), MISMATCH.engineHash,
      "This Edition was sealed on KV-07 2.4 with a different suite library (101c9e3f); this instrument's is 101c9e3e, so it cannot be reproduced exactly here.", false],
    ['another engine at a higher version', withSeal(v2, { name: 'ZZ-01', version: '9.0.0', hash: 'cccc0000' }), MISMATCH.engineHash,
      'This Edition was sealed on ZZ-01 9.0.0 (cccc0000); this instrument is KV-07 2.4.0 (101c9e3e) and cannot reproduce it exactly.', false],
    ['another engine at this version', withSeal(v2, { name: 'ZZ-01', version: '2.4.0', hash: 'dddd0000' }), MISMATCH.engineHash,
      'This Edition was sealed on ZZ-01 2.4.0 (dddd0000); this instrument is KV-07 2.4.0 (101c9e3e) and cannot reproduce it exactly.', false],
    ['version as markup', withSeal(v2, { name: '<b>', version: '<img src=x>', hash: 1 }), MISMATCH.engineHash,
      'This Edition was sealed on <b> <img src=x> (1); this instrument is KV-07 2.4.0 (101c9e3e) and cannot reproduce it exactly.', false],
  ];
  for (const [label, token, reason, text, updateHelps] of cases) {
    let error = null;
    try { openMoment(token); } catch (e) { error = e; }
    assert.equal(error?.reason, reason, label);
    assert.deepEqual(describeMismatch(error, 'This Edition'), { text, updateHelps }, label);
  }
});

test('the instrument page refuses a foreign room in its fixed words, the sealed version or "?"', () => {
  const tail = ') and cannot be reproduced exactly here (2.4.0). Ask the author to re-seal — or open it on the bench, where it may differ.';
  // [label, sealed engine, version shown]
  const cases = [
    ['older engine', { name: 'KV-07', version: '2.3.9', hash: 'cafebabe' }, '2.3.9'],
    ['another engine', { name: 'ZZ-01', version: '9.0.0', hash: 'cccc0000' }, '9.0.0'],
    ['no version', { name: 'KV-07', hash: 'cafebabe' }, '?'],
    ['a version that is no text', { name: 'KV-07', version: 7, hash: 'cafebabe' }, '?'],
    ['an endless version', { name: 'KV-07', version: '9'.repeat(500), hash: 'cafebabe' }, '9'.repeat(64)],
  ];
  for (const [label, engine, shown] of cases) {
    let error = null;
    try { openMoment(withSeal(v2, engine)); } catch (e) { error = e; }
    assert.ok(error instanceof EngineMismatch, label);
    assert.equal(roomRefusalText(error), `This room was sealed on a different instrument (${shown}${tail}`, label);
  }
});

test('a foreign room at this very version says what differs instead of naming 2.4.0 twice', () => {
  const rest = ' Ask the author to re-seal — or open it on the bench, where it may differ.';
  // [label, sealed engine, the line]
  const cases = [
    ['another suite library', { name: 'KV-07', version: '2.4.0', hash: 'cafebabe' },
      'This room was sealed on a different instrument (2.4.0, suite library cafebabe) and cannot be reproduced exactly here (2.4.0, suite library 101c9e3e).'],
    ['another engine', { name: 'ZZ-01', version: '2.4.0', hash: 'dddd0000' },
      'This room was sealed on a different instrument (ZZ-01 2.4.0) and cannot be reproduced exactly here (KV-07 2.4.0).'],
    ['no hash', { name: 'KV-07', version: '2.4.0' },
      'This room was sealed on a different instrument (2.4.0, suite library ?) and cannot be reproduced exactly here (2.4.0, suite library 101c9e3e).'],
  ];
  for (const [label, engine, line] of cases) {
    let error = null;
    try { openMoment(withSeal(v2, engine)); } catch (e) { error = e; }
    assert.ok(error instanceof EngineMismatch, label);
    assert.equal(roomRefusalText(error), line + rest, label);
  }
});

test('a genuine v1 recipe under the legacy hash opens normalised', () => {
  const r = openMoment(withSeal(v1, { name: 'KV-07', version: '2.3.0', hash: LEGACY_ENGINE_HASH }));
  assert.equal(r._legacyV1, true);
  assert.equal(r.material, 'none');
  assert.equal(r.figure, 'STILL');
  assert.deepEqual(r.played, { instrument: 'triangle', mode: 'field', chord: null });
});

test('legacy normalisation picks the played instrument and refuses v2 state', () => {
  const table = [
    [{ ...v1, prophetReal: true }, 'prophet1'],
    [{ ...v1, voices: [{ wave: 'glass' }] }, 'sine'],
    [{ ...v1, voices: [] }, 'sine'],
    [{ ...v1, voices: [{ wave: 'square' }] }, 'square'],
  ];
  for (const [r, instrument] of table) assert.equal(normalizeLegacyRecipe(r).played.instrument, instrument);
  for (const key of ['material', 'figure', 'body', 'room', 'form', 'played', 'playMode']) {
    assert.equal(isGenuineV1Recipe({ ...v1, [key]: undefined }), false, key);
  }
  assert.throws(() => normalizeLegacyRecipe({ ...v1, room: 1 }), { name: 'EngineMismatch', message: 'legacy hash requires a genuine inert v1 recipe' });
});

test('the moment link points at index.html in the page\'s own folder', () => {
  assert.equal(momentLink('TOK', 'http://127.0.0.1:8000/web/library.html?x=1#y'), 'http://127.0.0.1:8000/web/index.html?m=TOK');
  assert.equal(momentLink('TOK', 'ulma://localhost/library.html'), 'ulma://localhost/index.html?m=TOK');
  assert.equal(momentLink('TOK', { href: 'file:///home/a/web/vororuz.html' }), 'file:///home/a/web/index.html?m=TOK');
  assert.equal(momentTokenFromURL('http://x/index.html?m=abc'), 'abc');
  assert.equal(momentTokenFromURL('http://x/index.html'), null);
  assert.equal(momentTokenFromURL('not a url'), null);
});

test('property: openMoment of arbitrary content fails only with its documented errors', () => {
  const anything = fc.oneof(
    fc.string(),
    fc.jsonValue().map((j) => encodeToken(j)),
    fc.record({ v: fc.oneof(fc.constantFrom(1, 2, 3), fc.jsonValue()), voices: fc.array(fc.jsonValue()), m: fc.oneof(fc.jsonValue(), fc.record({ engine: fc.oneof(fc.jsonValue(), fc.record({ name: fc.jsonValue(), version: fc.jsonValue(), hash: fc.constantFrom(ENGINE.hash, LEGACY_ENGINE_HASH, 'x') })) })) }, { requiredKeys: ['v', 'voices'] }).map(encodeToken),
  );
  fc.assert(fc.property(anything, (t) => {
    try {
      openMoment(t);
    } catch (e) {
      const documented = e instanceof EngineMismatch || /malformed|not a plate token/.test(e.message);
      assert.ok(documented, String(e));
    }
  }), { numRuns: 3000 });
});

test('a strictly opened moment carries a checked reading: non-finite members take the neutral values', () => {
  const vector = { motility: 'fast', lux: 0.7, warmth: null, respiration: 'x', respConfidence: 0.4, hour: '9', takenAt: {} };
  const token = sealMoment({ ...v2, seance: { protocol: 'aube', minutes: 10, vector } });
  assert.deepEqual(openMoment(token).seance.vector, { motility: 0.3, lux: 0.7, warmth: 0, respiration: null, respConfidence: 0.4, hour: 12, takenAt: null });
  assert.equal(openMoment(token, { strict: false }).seance.vector.motility, 'fast', 'a loose open shows the token as it is');
  const nullVector = sealMoment({ ...v2, seance: { protocol: null, minutes: 35, vector: null } });
  assert.equal(openMoment(nullVector).seance.vector, null);
  const json = JSON.stringify(decodeToken(sealMoment({ ...v2, seance: { vector: { motility: 0.5, hour: 7 } } }))).replace('"hour":7', '"hour":1e999');
  const infinite = Buffer.from(json).toString('base64url');
  assert.equal(openMoment(infinite, { strict: false }).seance.vector.hour, Infinity);
  assert.equal(openMoment(infinite).seance.vector.hour, 12, 'JSON 1e999 reads as Infinity and is replaced');
});

test('a "__proto__" member survives sealing and opening as an inert key', () => {
  const recipe = JSON.parse('{"v":2,"voices":[],"__proto__":{"polluted":true},"m":{"engine":null}}');
  const opened = openMoment(sealMoment(recipe));
  assert.equal(Object.getPrototypeOf(opened), Object.prototype);
  assert.equal(opened.polluted, undefined);
  assert.equal({}.polluted, undefined);
  assert.deepEqual(Object.keys(opened), ['v', 'voices', '__proto__', 'm']);
  const legacy = normalizeLegacyRecipe(JSON.parse('{"v":1,"voices":[],"__proto__":{"polluted":true}}'));
  assert.equal(legacy.polluted, undefined);
  assert.equal(legacy._legacyV1, true);
});
