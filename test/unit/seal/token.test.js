import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { encodeToken, decodeToken } from '../../../web/src/seal/token.js';

const recipe = { v: 2, voices: [{ on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 }], name: 'Brume · été à Noël' };

test('a recipe with accents and the middle dot round-trips through a URL-safe token', () => {
  const token = encodeToken(recipe);
  assert.match(token, /^[A-Za-z0-9_-]+$/);
  assert.deepEqual(decodeToken(token), recipe);
  assert.deepEqual(decodeToken(`  ${token}\n`), recipe);
});

test('decodeToken refuses what is not a plate token', () => {
  const enc = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const cases = [
    ['not Base64', `${encodeToken(recipe).slice(0, 8)}*${encodeToken(recipe).slice(8)}`, /malformed Base64/],
    ['impossible length', 'abcde', /malformed Base64/],
    ['standard alphabet', 'ab+/', /malformed Base64/],
    ['not JSON', Buffer.from('{"v":2,').toString('base64url'), /not JSON/],
    ['an array', enc([1, 2]), /^Error: not a plate token$/],
    ['null', enc(null), /not a plate token/],
    ['no voices', enc({ v: 2 }), /not a plate token/],
    ['fractional v', enc({ v: 1.5, voices: [] }), /not a plate token/],
    ['v 0', enc({ v: 0, voices: [] }), /not a plate token/],
    ['v 3', enc({ v: 3, voices: [] }), /not a plate token/],
  ];
  for (const [label, token, pattern] of cases) {
    assert.throws(() => decodeToken(token), (e) => pattern.test(String(e)), label);
  }
  assert.equal(decodeToken(enc({ v: 3, voices: [] }), { allowFuture: true }).v, 3);
});

test('padding is accepted when present and correct', () => {
  const t = encodeToken({ v: 1, voices: [] });
  const padded = t + '='.repeat((4 - (t.length % 4)) % 4);
  assert.deepEqual(decodeToken(padded), { v: 1, voices: [] });
  assert.throws(() => decodeToken(`${t}===`));
});

test('a "__proto__" key stays an inert member', () => {
  const token = Buffer.from('{"v":2,"voices":[],"__proto__":{"polluted":1}}').toString('base64url');
  const r = decodeToken(token);
  assert.equal(Object.getPrototypeOf(r), Object.prototype);
  assert.equal({}.polluted, undefined);
  assert.equal(r.polluted, undefined);
});

test('property: decoding arbitrary text only ever fails with an Error, never half-decodes', () => {
  const texts = fc.oneof(
    fc.string({ unit: 'binary' }),
    fc.json().map((j) => Buffer.from(j).toString('base64url')),
    fc.record({ v: fc.jsonValue(), voices: fc.jsonValue() }).map((o) => Buffer.from(JSON.stringify(o)).toString('base64url')),
  );
  fc.assert(fc.property(texts, (s) => {
    try {
      const r = decodeToken(s);
      assert.ok(Array.isArray(r.voices));
    } catch (e) {
      assert.ok(e instanceof Error);
    }
  }), { numRuns: 2000 });
});

test('property: arbitrary JSON recipes round-trip', () => {
  const arb = fc.record({ v: fc.constantFrom(1, 2), voices: fc.array(fc.jsonValue(), { maxLength: 4 }), extra: fc.jsonValue() });
  fc.assert(fc.property(arb, (r) => {
    const back = decodeToken(encodeToken(r));
    assert.deepEqual(back, JSON.parse(JSON.stringify(r)));
  }));
});
