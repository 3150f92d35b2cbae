import test from 'node:test';
import assert from 'node:assert/strict';
import { RecentSessions, RECENT_KEY } from '../../../web/src/documents/recent.js';
import { memoryStorage } from '../../support/fake-platform.js';

test('the ninth document drops the oldest; the same path twice leaves one entry first', () => {
  const recent = new RecentSessions({ storage: memoryStorage() });
  for (let i = 1; i <= 9; i++) recent.record({ title: `t${i}`, reference: `/d/${i}.ulma`, lastOpened: i });
  const list = recent.list();
  assert.equal(list.length, 8);
  assert.equal(list[0].title, 't9');
  assert.ok(!list.some((e) => e.title === 't1'));
  recent.record({ title: 'again', reference: '/d/5.ulma', lastOpened: 100 });
  assert.deepEqual(recent.list().filter((e) => e.reference === '/d/5.ulma').map((e) => e.title), ['again']);
  assert.equal(recent.list()[0].title, 'again');
});

test('stored junk reads as empty or is skipped; the next record replaces it', () => {
  const storage = memoryStorage();
  const recent = new RecentSessions({ storage });
  for (const junk of ['not json', '{"a":1}', 'null', '42']) {
    storage.setItem(RECENT_KEY, junk);
    assert.deepEqual(recent.list(), [], junk);
  }
  storage.setItem(RECENT_KEY, JSON.stringify([null, 5, { title: 3 }, { title: 'ok', lastOpened: 'soon' }]));
  assert.deepEqual(recent.list().map((e) => [e.title, e.lastOpened]), [['ok', 0]]);
  storage.setItem(RECENT_KEY, 'broken');
  recent.record({ title: 'fresh', reference: null, lastOpened: 1 });
  assert.equal(JSON.parse(storage.getItem(RECENT_KEY))[0].title, 'fresh');
});

test('missing flags set by reference or name, cleared by recording again; remove forgets', () => {
  const recent = new RecentSessions({ storage: memoryStorage() });
  recent.record({ title: 'A', reference: '/d/A.ulma', lastOpened: 1 });
  recent.record({ title: 'B', reference: null, name: 'B.ulma', lastOpened: 2 });
  recent.markMissing('/d/A.ulma');
  recent.markMissing('B.ulma');
  assert.deepEqual(recent.list().map((e) => e.missing), [true, true]);
  recent.record({ title: 'A', reference: '/d/A.ulma', lastOpened: 3 });
  assert.equal(recent.list()[0].missing, false);
  // A reopen records the listed entry as it is, flag and all: recording clears it all the same.
  recent.record({ ...recent.list().find((e) => e.name === 'B.ulma'), lastOpened: 4 });
  assert.deepEqual(recent.list().map((e) => [e.title, e.missing]), [['B', false], ['A', false]]);
  assert.deepEqual(recent.remove('B.ulma').map((e) => e.title), ['A']);
  assert.equal(recent.list().length, 1);
});

test('refused or absent storage never throws and answers empty lists', () => {
  for (const storage of [memoryStorage({ refuse: true }), null]) {
    const recent = new RecentSessions({ storage });
    assert.deepEqual(recent.record({ title: 'x', reference: '/x' }), []);
    assert.deepEqual(recent.markMissing('/x'), []);
    assert.deepEqual(recent.remove('/x'), []);
    assert.equal(recent.write([]), false);
    assert.deepEqual(recent.list(), []);
  }
});

test('entries hold absolute paths, one per document, even from a list an earlier build stored', () => {
  const storage = memoryStorage();
  storage.setItem(RECENT_KEY, JSON.stringify([
    { title: 'relative', reference: 'docs/a.ulma', name: 'a.ulma', lastOpened: 9 },
    { title: 'dotted', reference: '../docs/a.ulma', name: 'a.ulma', lastOpened: 8 },
    { title: 'old copy', reference: '/home/u/docs/a.ulma', name: 'a.ulma', lastOpened: 3 },
    { title: 'newest copy', reference: '/home/u/docs/a.ulma', name: 'a.ulma', lastOpened: 7 },
    { title: 'library', reference: 'library:usr-1', name: 'l.ulma', lastOpened: 5 },
    { title: 'download', reference: null, name: 'd.ulma', lastOpened: 4 },
  ]));
  const recent = new RecentSessions({ storage });
  assert.deepEqual(recent.list().map((e) => e.title), ['newest copy', 'library', 'download']);
  recent.record({ title: 'typed', reference: 'b.ulma', lastOpened: 20 });
  assert.deepEqual(recent.list().map((e) => e.title), ['newest copy', 'library', 'download']);
  recent.record({ title: 'b', reference: '/home/u/b.ulma', lastOpened: 21 });
  assert.deepEqual(JSON.parse(storage.getItem(RECENT_KEY)).map((e) => e.title), ['b', 'newest copy', 'library', 'download']);
});

test('a record that brings no time takes the injected clock', () => {
  const recent = new RecentSessions({ storage: memoryStorage(), now: () => 4242 });
  recent.record({ title: 'A', reference: '/d/A.ulma' });
  assert.equal(recent.list()[0].lastOpened, 4242);
});
