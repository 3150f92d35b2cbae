import test from 'node:test';
import assert from 'node:assert/strict';
import { RECENT_FIELDS_KEY, recentFieldEntries, rememberRecentField } from '../../../web/src/catalogue/catalogue-history.js';
import { memoryStorage } from '../../support/fake-platform.js';

test('remembering moves an id to the front; a ninth distinct field pushes the oldest out', () => {
  const storage = memoryStorage();
  for (let i = 1; i <= 8; i++) rememberRecentField(`f${i}`, storage, i);
  assert.deepEqual(recentFieldEntries(storage).map((e) => e.id), ['f8', 'f7', 'f6', 'f5', 'f4', 'f3', 'f2', 'f1']);
  rememberRecentField('f3', storage, 100);
  assert.deepEqual(recentFieldEntries(storage).slice(0, 2), [{ id: 'f3', at: 100 }, { id: 'f8', at: 8 }]);
  assert.equal(recentFieldEntries(storage).length, 8);
  rememberRecentField('f9', storage, 101);
  const ids = recentFieldEntries(storage).map((e) => e.id);
  assert.deepEqual(ids, ['f9', 'f3', 'f8', 'f7', 'f6', 'f5', 'f4', 'f2']);
});

test('stored values are read defensively', () => {
  // [stored, entries]
  const cases = [
    ['["a","b"]', [{ id: 'a', at: 0 }, { id: 'b', at: 0 }]],
    ['[null, 3, {"at": 1}, {"id": "x", "at": "late"}, {"id": "x", "at": 5}]', [{ id: 'x', at: 0 }]],
    ['not json', []],
    ['{"id":"a"}', []],
    [null, []],
  ];
  for (const [stored, want] of cases) {
    const storage = memoryStorage();
    if (stored !== null) storage.setItem(RECENT_FIELDS_KEY, stored);
    assert.deepEqual(recentFieldEntries(storage), want, String(stored));
  }
  assert.deepEqual(recentFieldEntries(null), []);
});

test('nothing happens without an id or a storage; a refused write still answers the list', () => {
  assert.deepEqual(rememberRecentField('', memoryStorage()), []);
  assert.deepEqual(rememberRecentField('a', null), []);
  assert.deepEqual(rememberRecentField('a', memoryStorage({ full: true }), 7), [{ id: 'a', at: 7 }]);
  assert.deepEqual(rememberRecentField('a', memoryStorage({ refuse: true }), 7), [{ id: 'a', at: 7 }]);
});
