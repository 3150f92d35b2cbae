import test from 'node:test';
import assert from 'node:assert/strict';
import { ReceivedLibrary, LIBRARY_KEY, wrapperFromEntry } from '../../../web/src/player/library.js';
import { memoryStorage } from '../../support/fake-platform.js';

const id = (n) => `ed-${n.toString(16).padStart(8, '0')}`;
const edition = (n, presentation = {}) => ({ id: id(n), token: `token-${n}-xxxxxxxxxxxx`, presentation: { title: `E${n}`, author: '', ...presentation } });

function library(storage = memoryStorage()) {
  let t = 1000;
  return { lib: new ReceivedLibrary({ storage, now: () => ++t }), storage };
}

test('the same edition from two files merges into one row, keeping the first addedAt', () => {
  const { lib } = library();
  const first = lib.remember(edition(1, { title: 'First name' }), { path: '/a/one.ulma' });
  const again = lib.remember(edition(1, { title: 'Renamed copy' }));
  assert.equal(lib.count(), 1);
  assert.deepEqual([again.title, again.addedAt, again.path], ['Renamed copy', first.addedAt, '/a/one.ulma']);
  assert.ok(again.lastOpened > first.lastOpened);
});

test('the 201st distinct edition evicts the one recorded longest ago', () => {
  const { lib } = library();
  for (let n = 1; n <= 201; n++) lib.remember(edition(n));
  assert.equal(lib.count(), 200);
  assert.equal(lib.find(id(1)), null);
  assert.equal(lib.list()[0].id, id(201));
});

test('artwork over 24 KiB is not kept; a full store drops every picture before any edition', () => {
  const storage = memoryStorage();
  const { lib } = library(storage);
  const small = `data:image/png;base64,${'A'.repeat(100)}`;
  assert.equal(lib.remember(edition(1, { artwork: `data:image/png;base64,${'A'.repeat(30000)}` })).artwork, null);
  assert.equal(lib.remember(edition(2, { artwork: small })).artwork, small);
  const realSet = storage.setItem.bind(storage);
  storage.setItem = (k, v) => { if (v.includes('data:image')) throw new Error('QuotaExceededError'); realSet(k, v); };
  const third = lib.remember(edition(3, { artwork: small }));
  assert.equal(third.artwork, null);
  assert.deepEqual(lib.list().map((e) => e.artwork), [null, null, null]);
  storage.setItem = () => { throw new Error('QuotaExceededError'); };
  assert.equal(lib.remember(edition(4)), null);
  assert.equal(lib.count(), 3, 'the list keeps its previous content');
});

test('junk under the key reads as empty; malformed entries are skipped', () => {
  const { lib, storage } = library();
  for (const junk of ['nope', '{}', 'null', '"x"']) {
    storage.setItem(LIBRARY_KEY, junk);
    assert.deepEqual(lib.list(), []);
  }
  storage.setItem(LIBRARY_KEY, JSON.stringify([
    null, { token: 5, id: id(1) }, { token: 't', id: '<img src=x>' }, { token: 't', id: id(2), title: { evil: 1 }, artwork: 'javascript:x', lastOpened: 'now' },
  ]));
  const [entry, ...rest] = lib.list();
  assert.equal(rest.length, 0);
  assert.deepEqual([entry.id, entry.title, entry.artwork, entry.lastOpened], [id(2), 'Untitled edition', null, 0]);
});

test('grouping by series, then author, then none; sequence order with unnumbered last', () => {
  const { lib } = library();
  lib.remember(edition(1, { edition: 'Vesperine', sequence: 2 }));
  lib.remember(edition(2, { author: 'AB·CD' }));
  lib.remember(edition(3, { edition: 'Vesperine' }));
  lib.remember(edition(4, {}));
  lib.remember(edition(5, { edition: 'Vesperine', sequence: 1 }));
  const groups = lib.grouped().map((g) => [g.name, g.items.map((e) => e.title)]);
  assert.deepEqual(groups, [['Vesperine', ['E5', 'E1', 'E3']], ['', ['E4']], ['AB·CD', ['E2']]]);
  lib.forget(id(4));
  assert.equal(lib.count(), 4);
  const wrapper = wrapperFromEntry(lib.find(id(5)));
  assert.deepEqual([wrapper.format, wrapper.v, wrapper.name, 'climate' in wrapper], ['ulma.moment', 2, 'E5', false]);
});
