import test from 'node:test';
import assert from 'node:assert/strict';
import { BUILTIN_SESSIONS } from '../../../web/src/catalogue/library.js';
import { filterCatalogue, emptyFilters, taggedFirst, countLine, searchableText } from '../../../web/src/catalogue/catalogue-query.js';

const ids = (list) => list.map((e) => e.id);
const find = (text, filters = emptyFilters()) => ids(filterCatalogue(BUILTIN_SESSIONS, text, filters));

test('"glass" finds the GLASS ROOM entries through their spec sheet', () => {
  const glassRoom = ids(BUILTIN_SESSIONS.filter((e) => e.spec.ENVIRONMENT === 'GLASS ROOM'));
  assert.ok(glassRoom.length > 5);
  const found = find('  glass ');
  for (const id of glassRoom) assert.ok(found.includes(id), id);
  // NATURAL FIELDS' AURORA names no glass anywhere but its sheet.
  assert.ok(!/GLASS/.test(`${BUILTIN_SESSIONS.find((e) => e.id === 'cf-aube').note}`.toUpperCase()));
  assert.ok(found.includes('cf-aube'));
});

test('a tier\'s own words find its entries: "modelled sea" and "analogue-style pad model" are in no other field', () => {
  // [query, the entries whose tier alone holds it]
  const rows = [['modelled sea', ['cf-abysse']], ['analogue-style pad model', ['ins-prophet-c', 'ins-prophet-choir', 'ins-prophet-528']]];
  for (const [q, want] of rows) {
    const others = BUILTIN_SESSIONS.filter((e) => searchableText({ ...e, tier: '' }).includes(q.toUpperCase()));
    assert.deepEqual(ids(others), [], `${q} outside the tiers`);
    assert.deepEqual(find(q), want, q);
  }
});

test('facets narrow; an untagged entry disappears as soon as any facet is set', () => {
  const rest = find('', { ...emptyFilters(), CONTEXT: 'REST' });
  assert.deepEqual(rest, ['cf-aube', 'ri-stone-chapel', 'ri-glass-glacier', 'cf-pink', 'dr-cristal', 'np-halo', 'np-dormance']);
  assert.ok(filterCatalogue(BUILTIN_SESSIONS, '', { ...emptyFilters(), CONTEXT: 'REST' }).every((e) => e.discover));
  assert.deepEqual(find('', { ...emptyFilters(), ENERGY: 'INTENSE', SPACE: 'DEEP' }), ['cf-orage', 'cf-sub']);
  assert.deepEqual(find('storm', { ...emptyFilters(), ENERGY: 'STILL' }), []);
  assert.equal(find('').length, 53);
});

test('the query is plain text, never a pattern', () => {
  // [query, expected: every entry whose searchable text contains it literally]
  for (const q of ['(', '.*', '\\', '[', '?', '+', '$', '^', '|', '(GENUS LINEAGE)']) {
    const want = ids(BUILTIN_SESSIONS.filter((e) => searchableText(e).includes(q.toUpperCase())));
    assert.deepEqual(find(q), want, q);
  }
  assert.deepEqual(find('.*'), []);
  assert.deepEqual(find('\\'), []);
  assert.ok(find('(').includes('se-sommeil'));
  const odd = [{ id: 'usr-1', name: 'a.*b (x) \\ y', discover: null }];
  assert.equal(filterCatalogue(odd, '.*B (X) \\', emptyFilters()).length, 1);
});

test('tagged entries lead, otherwise catalogue order; the count line', () => {
  const sorted = taggedFirst(BUILTIN_SESSIONS);
  assert.deepEqual(ids(sorted.slice(0, 12)), ids(BUILTIN_SESSIONS.filter((e) => e.discover)));
  assert.deepEqual(ids(sorted.slice(12)), ids(BUILTIN_SESSIONS.filter((e) => !e.discover)));
  assert.equal(countLine(1, 'FIELD', ' SHOWN'), '1 FIELD SHOWN');
  assert.equal(countLine(0, 'FIELD', ' SHOWN'), '0 FIELDS SHOWN');
  assert.equal(countLine(2, 'LOCAL ITEM'), '2 LOCAL ITEMS');
});
