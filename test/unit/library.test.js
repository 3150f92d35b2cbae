import test from 'node:test';
import assert from 'node:assert/strict';
import { LIB_KEY, savedSessions, saveSession, deleteSession, getSession, isBuiltin, allSessions } from '../../web/src/library.js';
import { memoryStorage } from '../support/fake-platform.js';

const entry = (id, name = id) => ({ id, kind: 'recipe', name, recipe: { v: 2, voices: [{ freq: 1 }] } });

test('saving puts a new entry first and replaces an existing id where it stands', () => {
  const storage = memoryStorage();
  saveSession(entry('usr-1'), storage);
  saveSession(entry('usr-2'), storage);
  saveSession(entry('usr-3'), storage);
  assert.deepEqual(savedSessions(storage).map((e) => e.id), ['usr-3', 'usr-2', 'usr-1']);
  saveSession(entry('usr-2', 'renamed'), storage);
  assert.deepEqual(savedSessions(storage).map((e) => [e.id, e.name]), [['usr-3', 'usr-3'], ['usr-2', 'renamed'], ['usr-1', 'usr-1']]);
  assert.equal(getSession('usr-2', storage).name, 'renamed');
  assert.equal(getSession('usr-9', storage), null);
  deleteSession('usr-3', storage);
  assert.deepEqual(allSessions(storage).map((e) => e.id), ['usr-2', 'usr-1']);
  assert.equal(isBuiltin('usr-1'), false);
});

test('an unreadable saved list reads as empty and the next save replaces it', () => {
  for (const stored of ['not json', '{"a":1}', '7', 'null']) {
    const storage = memoryStorage();
    storage.setItem(LIB_KEY, stored);
    assert.deepEqual(savedSessions(storage), [], stored);
    saveSession(entry('usr-5'), storage);
    assert.deepEqual(JSON.parse(storage.getItem(LIB_KEY)).map((e) => e.id), ['usr-5']);
  }
  // Items that are not entries are skipped, not fatal.
  const storage = memoryStorage();
  storage.setItem(LIB_KEY, JSON.stringify([null, 3, { name: 'no id' }, entry('usr-1')]));
  assert.deepEqual(savedSessions(storage).map((e) => e.id), ['usr-1']);
});

test('a refused or full storage throws on write and reads as empty', () => {
  assert.deepEqual(savedSessions(memoryStorage({ refuse: true })), []);
  assert.throws(() => saveSession(entry('usr-1'), memoryStorage({ full: true })), /Quota/);
  assert.throws(() => deleteSession('usr-1', memoryStorage({ refuse: true })));
  assert.throws(() => saveSession(entry('usr-1'), null), /unavailable/);
  assert.throws(() => saveSession({ name: 'no id' }, memoryStorage()), TypeError);
});
