import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import fc from 'fast-check';
import {
  parseEdition, openEdition, normalisePresentation, normaliseClimate, abbreviateKey, editionId,
  EditionError, NEUTRAL_CLIMATE, cleanText,
} from '../../../web/src/player/edition.js';
import { sealMoment } from '../../../web/src/seal/moment.js';
import { encodeToken } from '../../../web/src/seal/token.js';
import { kestrineText, KESTRINE_RECIPE } from '../../../tools/editions/write-editions.js';

const recipe = { v: 2, voices: [{ on: true, freq: 110, wave: 'sine', level: 0.3, pan: 0 }] };
const token = sealMoment(recipe);
const doc = (extra) => JSON.stringify({ format: 'ulma.moment', v: 1, name: 'Field one', token, ...extra });

function code(text, opts) {
  try {
    parseEdition(text, opts);
    return 'ok';
  } catch (e) {
    assert.ok(e instanceof EditionError);
    assert.equal(e.name, 'EditionError');
    return `${e.code}: ${e.message}`;
  }
}

test('parse failures, in order, with their codes and messages', () => {
  const table = [
    ['[1]', 'corrupt: This file is not a readable ULMA document.'],
    ['42', 'corrupt: This file is not a readable ULMA document.'],
    ['{', 'corrupt: This file is not a readable ULMA document.'],
    ['null', 'corrupt: This file is not a readable ULMA document.'],
    [JSON.stringify({ format: 'ulma.session', token }), 'studio-session: This is a ULMA Studio working session, not a published Edition.'],
    [JSON.stringify({ token }), 'not-ulma: This file is not a ULMA Edition.'],
    [JSON.stringify({ format: 'ULMA.MOMENT', token }), 'not-ulma: This file is not a ULMA Edition.'],
    [doc({ token: 'x'.repeat(15) }), 'corrupt: This Edition is missing its sealed state.'],
    [doc({ token: 'x'.repeat(16) }), 'ok'],  // the shortest token read; its opening decides the rest
    [doc({ token: 42 }), 'corrupt: This Edition is missing its sealed state.'],
    [doc({ v: 3 }), 'future-document: This Edition was made with a newer version of ULMA.'],
    [doc({ v: '2' }), 'ok'],
    [doc({ v: 1.5 }), 'ok'],
  ];
  for (const [text, want] of table) assert.equal(code(text), want, text.slice(0, 60));
  assert.throws(() => parseEdition(doc({ v: 3 })), (e) => assert.deepEqual(e.detail, { documentVersion: 3, supported: 2 }) ?? true);
  assert.equal(parseEdition(doc({ v: '2' })).documentVersion, 1);
});

test('a leading byte-order mark is read past, as a browser reads the file', () => {
  const text = JSON.stringify({ format: 'ulma.moment', token, name: 'Marked' });
  assert.equal(parseEdition(`\ufeff${text}`).presentation.title, 'Marked');
  assert.throws(() => parseEdition(`\ufeff\ufeff${text}`), { code: 'corrupt' }, 'one mark only');
});

test('presentation edge cases', () => {
  const title = (p, name, filename) => parseEdition(JSON.stringify({ format: 'ulma.moment', token, presentation: p, ...(name === undefined ? {} : { name }) }), { filename }).presentation.title;
  const table = [
    ['control-only title falls back to name', title({ title: '\u0001\u0002' }, 'Named'), 'Named'],
    ['then to the file stem', title({ title: '\u0007' }, undefined, 'my_first-edition.ULMA'), 'my first edition'],
    ['stem passes the text rule', title({}, undefined, 'a\u202eb\u0000c__d.ulma'), 'abc d'],
    ['then untitled', title({}, undefined, ''), 'Untitled state'],
    ['line break joins', title({ title: 'two\nwords' }), 'twowords'],
    ['white space folds', title({ title: '  a \u00a0\u2003 b  ' }), 'a b'],
    ['NFKC', title({ title: 'ﬁ Ⅻ' }), 'fi XII'],
    ['bidi controls dropped', title({ title: 'evil\u202Eodd\u2066x\u2069' }), 'evilodd' + 'x'],
    ['130 chars keep 120', title({ title: 'x'.repeat(130) }).length, 120],
    ['no split surrogate pair', title({ title: `${'x'.repeat(119)}😀tail` }), 'x'.repeat(119)],
    ['lone surrogates dropped', title({ title: 'a\ud800b\udc00c' }), 'abc'],
    ['zero-width characters dropped, so no two titles look alike', title({ title: 'Ke\u200bst\u200dri\u2060ne\ufeff\u00ad' }), 'Kestrine'],
    ['a title of zero-width spaces falls back', title({ title: '\u200b\u200c' }, 'Named'), 'Named'],
  ];
  for (const [label, got, want] of table) assert.equal(got, want, label);

  const p = (input) => normalisePresentation(input);
  const cases = [
    [{ duration: '90' }, 'duration', 90], [{ duration: 43200.4 }, 'duration', 43200], [{ duration: 43201 }, 'duration', 0],
    [{ duration: -1 }, 'duration', 0], [{ duration: 'soon' }, 'duration', 0], [{ duration: null }, 'duration', 0],
    [{ sequence: 1000 }, 'sequence', null], [{ sequence: 2.5 }, 'sequence', null], [{ sequence: 0 }, 'sequence', 0],
    [{ artwork: `data:image/png;base64,${'A'.repeat(196609 - 22)}` }, 'artwork', null],
    [{ artwork: `data:image/png;base64,${'A'.repeat(196608 - 22)}` }, 'artwork', `data:image/png;base64,${'A'.repeat(196608 - 22)}`],
    // The one image type that can carry script.
    [{ artwork: 'data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=' }, 'artwork', null],
    [{ description: 'd'.repeat(600) }, 'description', 'd'.repeat(600)], [{ description: 'd'.repeat(601) }, 'description', 'd'.repeat(600)],
    [{ notes: 'n'.repeat(601) }, 'notes', 'n'.repeat(600)],
    [{ artwork: 'data:image/gif;base64,AAAA' }, 'artwork', null],
    [{ artwork: 'data:image/webp;base64,AA+/==' }, 'artwork', 'data:image/webp;base64,AA+/=='],
    [{ artwork: 'data:image/png;base64,AA<script>' }, 'artwork', null],
    [{ authorKey: 'ab-12-cd-34-ef' }, 'author', 'AB12·34EF'],
    [{ authorKey: 'ab-12-cd' }, 'author', ''],
    [{ authorKey: 'ab-12-cd-34-ef', author: 'Ana' }, 'author', 'Ana'],
    [{ authorKey: 'k'.repeat(300) }, 'authorKey', 'k'.repeat(200)],
    [{ listening: [1] }, 'listening', null],
    [{ practice: 'p'.repeat(50) }, 'practice', 'p'.repeat(40)],
    ['not an object', 'title', 'Untitled state'],
  ];
  for (const [input, key, want] of cases) assert.deepEqual(p(input)[key], want, `${JSON.stringify(input).slice(0, 50)} ${key}`);
  assert.equal(abbreviateKey(42), '');
  assert.equal(cleanText(7, 10), '');
});

test('climate: all or nothing', () => {
  const good = { v: 1, palette: { vessel: '#aabbcc' }, motion: 0.5 };
  const table = [
    [undefined, 'absent'], [null, 'invalid-fallback'], [[], 'invalid-fallback'], [{ v: '1' }, 'invalid-fallback'],
    [{ v: 1, palette: { ink: '#12345G' } }, 'invalid-fallback'], [{ v: 1, palette: 'x' }, 'invalid-fallback'],
    [{ v: 1, motion: 1.3 }, 'invalid-fallback'], [{ v: 1, grain: NaN }, 'invalid-fallback'],
    [{ v: 1, typographyAccent: 'field' }, 'invalid-fallback'], [{ v: 1, extra: 'ignored' }, 'valid'], [good, 'valid'],
  ];
  for (const [input, status] of table) {
    const r = normaliseClimate(input);
    assert.equal(r.status, status, JSON.stringify(input));
    if (status !== 'valid') assert.equal(r.climate, NEUTRAL_CLIMATE);
  }
  const { climate } = normaliseClimate(good);
  assert.equal(climate.palette.vessel, '#AABBCC');
  assert.equal(climate.palette.ink, '#28231F');
  assert.equal(climate.motion, 0.5);
  assert.ok(Object.isFrozen(climate) && Object.isFrozen(climate.palette));
  const parsed = parseEdition(doc({ climate: null }));
  assert.equal(parsed.climateStatus, 'invalid-fallback');
  assert.equal(parseEdition(doc()).climateStatus, 'absent');
});

test('identity and wrapper fields', () => {
  const a = parseEdition(doc({ presentation: { title: 'A' }, sealed: 5, engine: { name: 'KV-07', version: 2, hash: 'h'.repeat(40) } }));
  const b = parseEdition(doc({ presentation: { title: 'B' }, sealed: 'yesterday', engine: 'x' }));
  assert.equal(a.id, b.id);
  assert.equal(a.id, editionId(token));
  assert.match(a.id, /^ed-[0-9a-f]{8}$/);
  assert.equal(a.sealedAt, 5);
  assert.equal(b.sealedAt, null);
  assert.deepEqual({ ...a.engineClaim }, { name: 'KV-07', version: '2', hash: 'h'.repeat(32) });
  assert.equal(b.engineClaim, null);
});

test('opening: strict, incompatible for another engine, corrupt for a token that does not open', () => {
  const opened = openEdition(parseEdition(doc({ presentation: { authorKey: 'abcd1234' } })));
  assert.deepEqual(opened.recipe.voices, recipe.voices);
  assert.equal(opened.by, 'abcd1234');
  assert.equal(openEdition(parseEdition(doc({ token: sealMoment(recipe, { by: 'signer' }) }))).by, 'signer');

  const foreign = encodeToken({ ...recipe, m: { engine: { name: 'KV-07', version: '9', hash: 'deadbeef' } } });
  assert.throws(() => openEdition(parseEdition(doc({ token: foreign }))), (e) => {
    assert.equal(e.code, 'incompatible');
    assert.equal(e.message, 'This Edition needs a different version of ULMA to play exactly as it was made.');
    assert.deepEqual(e.detail, {
      sealed: { name: 'KV-07', version: '9', hash: 'deadbeef' }, current: { name: 'KV-07', version: '2.4.0' },
      reason: 'engine-hash', recipeVersion: 2,
    });
    return true;
  });
  const unsealed = encodeToken(recipe);
  assert.throws(() => openEdition(parseEdition(doc({ token: unsealed, engine: { name: 'X' } }))),
    (e) => e.code === 'incompatible' && e.detail.sealed.name === 'X' && e.detail.reason === 'no-contract');
  assert.throws(() => openEdition(parseEdition(doc({ token: '!'.repeat(20) }))),
    { code: 'corrupt', message: 'This Edition could not be opened safely.' });
});

test('Kestrine: the committed file is what the build writes, and it opens strictly', () => {
  const text = fs.readFileSync(new URL('../../../web/editions/Kestrine.ulma', import.meta.url), 'utf8');
  assert.equal(text, kestrineText());
  const edition = parseEdition(text, { filename: 'Kestrine.ulma' });
  assert.equal(edition.documentVersion, 2);
  assert.equal(edition.sealedAt, 1754265600000);
  assert.equal(edition.climateStatus, 'valid');
  assert.equal(edition.climate.palette.vessel, '#100A06');
  assert.equal(edition.climate.motion, 0.9);
  assert.equal(edition.presentation.title, 'Kestrine');
  assert.equal(edition.presentation.edition, 'Vesperine');
  assert.equal(edition.presentation.sequence, 1);
  const { recipe: r, by } = openEdition(edition);
  assert.equal(by, '');
  assert.deepEqual(r.m, { engine: { name: 'KV-07', version: '2.4.0', hash: '101c9e3e' }, sealed: 1754265600000, space: { width: 0.5 }, by: null });
  const { m: _m, ...rest } = r;
  assert.deepEqual(rest, KESTRINE_RECIPE);
});

test('property: parseEdition of arbitrary text or JSON throws only EditionError', () => {
  const texts = fc.oneof(
    fc.string(),
    fc.json(),
    fc.record({
      format: fc.constantFrom('ulma.moment', 'ulma.session', 'x'),
      v: fc.jsonValue(), name: fc.jsonValue(), sealed: fc.jsonValue(), engine: fc.jsonValue(),
      token: fc.oneof(fc.string({ minLength: 16 }), fc.jsonValue()),
      presentation: fc.oneof(fc.jsonValue(), fc.dictionary(fc.constantFrom('title', 'author', 'authorKey', 'duration', 'sequence', 'artwork', 'listening'), fc.oneof(fc.jsonValue(), fc.string({ unit: 'binary' })))),
      climate: fc.oneof(fc.jsonValue(), fc.record({ v: fc.constant(1), palette: fc.jsonValue(), motion: fc.jsonValue() })),
    }, { requiredKeys: ['format'] }).map((o) => JSON.stringify(o)),
  );
  fc.assert(fc.property(texts, fc.string(), (text, filename) => {
    try {
      const e = parseEdition(text, { filename });
      assert.equal(typeof e.presentation.title, 'string');
      assert.ok(e.presentation.title.length > 0 && e.presentation.title.length <= 120);
      try { openEdition(e); } catch (err) { assert.ok(err instanceof EditionError, String(err)); }
    } catch (err) {
      assert.ok(err instanceof EditionError, String(err));
    }
  }), { numRuns: 2000 });
});
