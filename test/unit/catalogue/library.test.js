import test from 'node:test';
import assert from 'node:assert/strict';
import {
  LIB_KEY, LIB_BACKUP_KEY, MOMENT_BANK_KEY, savedSessions, saveSession, deleteSession, getSession, isBuiltin, allSessions,
  BUILTIN_SESSIONS, CATEGORIES, DISCOVERY_FACETS, FEATURED_SESSION_IDS, LIBRARY_REVISION, onSavedListReset,
  recentFields, rememberField, savedMoments, specFromCompose,
} from '../../../web/src/catalogue/library.js';
import { EXPERIENCES } from '../../../web/src/catalogue/experiences.js';
import { LAYER_FILES, LAYER_LABELS } from '../../../web/src/catalogue/library-builtins.js';
import { suiteById } from '../../../web/src/composition/suites.js';
import { memoryStorage } from '../../support/fake-platform.js';
import fs from 'node:fs';

const entry = (id, name = id) => ({ id, kind: 'recipe', name, recipe: { v: 2, voices: [{ freq: 1 }] } });
const byId = (id) => BUILTIN_SESSIONS.find((e) => e.id === id);

test('the catalogue holds 53 built-ins in nine categories, in category order', () => {
  assert.equal(BUILTIN_SESSIONS.length, 53);
  assert.equal(new Set(BUILTIN_SESSIONS.map((e) => e.id)).size, 53);
  assert.equal(LIBRARY_REVISION, '3.2');
  const titles = CATEGORIES.map((c) => c.title);
  assert.deepEqual(titles, ['NATURAL FIELDS', 'ROOM INTENTIONS', 'SIGNALS', 'RESEARCH', 'EXPEDITIONS', 'INSTRUMENTS', 'DRIFTS', 'NAPPES', 'COMPOSITIONS']);
  const counts = titles.map((t) => BUILTIN_SESSIONS.filter((e) => e.category === t).length);
  assert.deepEqual(counts, [4, 6, 14, 2, 2, 3, 6, 10, 6]);
  // Categories come in display order, never interleaved.
  const order = BUILTIN_SESSIONS.map((e) => titles.indexOf(e.category));
  assert.deepEqual(order, [...order].sort((a, b) => a - b));
  assert.deepEqual(BUILTIN_SESSIONS.filter((e) => e.category === 'SIGNALS').map((e) => e.code),
    ['SIG-01', 'SIG-02', 'SIG-03', 'SIG-04', 'SIG-05', 'SIG-06', 'SIG-07', 'SIG-08', 'SIG-09', 'SIG-10', 'SIG-11', 'SIG-12', 'SIG-13', 'SIG-14']);
  assert.equal(CATEGORIES[5].subtitle, 'instrument voices synthesised here, played · the machine\u2019s own voice, two ways');
  assert.ok(Object.isFrozen(BUILTIN_SESSIONS[0]) && Object.isFrozen(BUILTIN_SESSIONS[0].config.ambience[0]));
});

test('the facets, the tagged twelve and the featured shelf', () => {
  assert.deepEqual(Object.keys(DISCOVERY_FACETS), ['ENERGY', 'CHARACTER', 'SPACE', 'CONTEXT']);
  assert.deepEqual(Object.values(DISCOVERY_FACETS).map((v) => v.length), [4, 5, 4, 5]);
  const tagged = BUILTIN_SESSIONS.filter((e) => e.discover);
  assert.equal(tagged.length, 12);
  for (const e of tagged) {
    for (const [facet, values] of Object.entries(e.discover)) {
      for (const v of values) assert.ok(DISCOVERY_FACETS[facet].includes(v), `${e.id} ${facet} ${v}`);
    }
  }
  assert.deepEqual(byId('ri-stone-chapel').discover, { ENERGY: ['LOW'], CHARACTER: ['NATURAL', 'TEXTURAL'], SPACE: ['INTIMATE', 'DEEP'], CONTEXT: ['REST', 'GROUP SESSION'] });
  assert.ok(BUILTIN_SESSIONS.filter((e) => e.kind === 'seance').every((e) => !('discover' in e)));
  assert.deepEqual([...FEATURED_SESSION_IDS], ['cf-aube', 'cf-orage', 'ri-copper-dome', 'ri-stone-chapel', 'ri-glass-glacier', 'ri-rain-atrium', 'dr-cristal']);
  assert.ok(FEATURED_SESSION_IDS.every((id) => isBuiltin(id)));
});

test('every built-in has the shape its kind launches from', () => {
  const manifest = JSON.parse(fs.readFileSync(new URL('../../../web/assets/bank/manifest.json', import.meta.url), 'utf8'));
  const files = new Map(manifest.layers.map((l) => [l.id, l.file]));
  for (const e of BUILTIN_SESSIONS) {
    for (const key of ['id', 'code', 'name', 'meta', 'rev', 'tier', 'note', 'category']) assert.equal(typeof e[key], 'string', `${e.id}.${key}`);
    assert.ok(e.spec && typeof e.spec === 'object', e.id);
    if (e.kind === 'compose') {
      assert.ok(/^(cf|ri|ins|dr|np)-/.test(e.id), e.id);
      const c = e.config;
      if (c.suiteId) assert.ok(suiteById(c.suiteId), `${e.id} suite ${c.suiteId}`);
      if ('carrier' in c) assert.ok(c.carrier > 0);
      assert.ok(Number.isInteger(c.lens) && c.lens >= 0 && c.lens <= 12, e.id);
      for (const layer of c.ambience ?? []) {
        assert.equal(layer.file, files.get(layer.id), `${e.id} layer ${layer.id}`);
        assert.ok(layer.level > 0 && layer.level <= 1);
      }
    } else if (e.kind === 'experience') {
      assert.equal(e.id, `xp-${e.ref}`);
      const exp = EXPERIENCES.find((x) => x.id === e.ref);
      assert.ok(exp, e.id);
      assert.equal(e.note, exp.note);
      assert.equal(e.spec.MODE, `BINAURAL · ${exp.beat} Hz`);
    } else {
      assert.equal(e.kind, 'seance');
      assert.equal(e.id, `se-${e.ref}`);
      assert.equal(e.minutes, 20);
      assert.deepEqual({ ...e.spec }, { DURATION: '20:00', 'ACOUSTIC FIELD': 'ADAPTIVE', CARRIER: 'HELD · the bank voices as they stand', BREATH: 'GUIDED ARC' });
    }
  }
  assert.deepEqual(BUILTIN_SESSIONS.filter((e) => e.kind === 'seance').map((e) => `${e.code} ${e.name}`),
    ['CMP-01 DESCENTE', 'CMP-02 IMMOBILE', 'CMP-03 AUBE', 'CMP-04 CONTINUUM', 'CMP-05 SOMMEIL', 'CMP-06 GENUS']);
  assert.equal(byId('cf-signal40').sources.length, 4);
  assert.equal(byId('xp-gamma-40').sources.length, 3);
  assert.equal(BUILTIN_SESSIONS.filter((e) => e.sources).length, 2);
});

test('LF TACTILE is on a held carrier of 40 Hz and below, never above it nor without a drone', () => {
  // [launch values, shown]
  const rows = [
    [{ carrier: 40 }, true], [{ carrier: 28 }, true], [{ carrier: 40.01 }, false], [{ carrier: 68.05 }, false],
    [{ carrier: 40, drone: false }, false], [{}, false],
  ];
  for (const [config, shown] of rows) {
    assert.equal(specFromCompose(config)['LF TACTILE'], shown ? 'ENABLED · wants a transducer' : undefined, JSON.stringify(config));
  }
});

test('every tier, meta and subtitle says what the field library\'s manifest says our layers are', () => {
  const manifest = JSON.parse(fs.readFileSync(new URL('../../../web/assets/bank/manifest.json', import.meta.url), 'utf8'));
  const origin = new Map(manifest.layers.map((l) => [l.id, l.origin.replace(/^synthesised · ULMA · /, '')]));
  for (const l of manifest.layers) if (l.id in LAYER_LABELS) assert.equal(LAYER_LABELS[l.id], l.label, l.id);
  assert.deepEqual(Object.keys(LAYER_LABELS), Object.keys(LAYER_FILES));
  assert.ok([...origin.values()].every((o) => !/^synthesised/.test(o)), 'every layer of the manifest is ours, synthesised');
  // Where a tier names what its layers are, it names the manifest's kind of its first layer that
  // is not a plain noise floor, and says synthesised.
  for (const e of BUILTIN_SESSIONS.filter((x) => ['NATURAL FIELDS', 'EXPEDITIONS', 'INSTRUMENTS'].includes(x.category))) {
    const kinds = e.config.ambience.map((l) => origin.get(l.id)).filter((k) => k !== 'spectral noise');
    assert.ok(e.tier.includes(kinds[0]), `${e.id}: "${e.tier}" against "${kinds[0]}"`);
    if (e.category !== 'INSTRUMENTS') assert.match(e.tier, /^synthesised · /, e.id);
  }
  // No text of ours claims a recording, data, a mission or a place a layer was taken from.
  const claims = /record|\bdata\b|hydrophone|juno|jwst|insight|nasa|sol-\d|yellowstone|atlantic|measured|facts only/i;
  for (const e of BUILTIN_SESSIONS.filter((x) => x.kind === 'compose')) {
    for (const key of ['meta', 'tier', 'note']) assert.doesNotMatch(e[key], claims, `${e.id}.${key}`);
    for (const v of Object.values(e.spec)) assert.doesNotMatch(v, claims, `${e.id} spec`);
  }
  for (const c of CATEGORIES) assert.doesNotMatch(c.subtitle, claims, c.title);
});

test('spec sheets print the launch values', () => {
  assert.deepEqual(byId('ri-copper-dome').spec, { CARRIER: '— (field only)', MODE: 'CONTINUOUS', ENVIRONMENT: 'GLASS ROOM', FIELD: 'DAWN CHORUS · WIND' });
  assert.equal(byId('cf-sub').spec['LF TACTILE'], 'ENABLED · wants a transducer');
  assert.equal(byId('cf-signal40').spec.MODE, 'ISOCHRONIC · gated · 40 Hz');
  assert.equal(byId('dr-stone').spec.CARRIER, '68.05 Hz · root');
  assert.equal(byId('dr-stone').spec.VOICE, 'PROPHET · analogue-style partials');
  assert.equal(byId('cf-masque').spec.CARRIER, '136.1 Hz');
  assert.deepEqual(Object.keys(byId('cf-aube').spec), ['CARRIER', 'PROGRESSION', 'CLOCK', 'MODE', 'ENVIRONMENT', 'FIELD']);
  assert.deepEqual(specFromCompose({ chamber: 'nowhere', wave: 'sculpt_x-y' }), { CARRIER: '136.1 Hz', VOICE: 'SCULPT X Y', MODE: 'CONTINUOUS', ENVIRONMENT: 'SYNTHETIC' });
});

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
  assert.deepEqual(allSessions(storage).slice(53).map((e) => e.id), ['usr-2', 'usr-1']);
  assert.equal(isBuiltin('usr-1'), false);
});

test('junk in the saved list is skipped; an unreadable list is kept aside before a fresh one', () => {
  // [stored, readable entries]
  const cases = [
    [JSON.stringify([null]), []],
    [JSON.stringify([{}]), []],
    [JSON.stringify(['usr-1']), []],
    [JSON.stringify([null, 3, { name: 'no id' }, { id: 'usr-7' }, { id: 5, name: 'x' }, entry('usr-1')]), ['usr-1']],
  ];
  for (const [stored, ids] of cases) {
    const storage = memoryStorage();
    storage.setItem(LIB_KEY, stored);
    assert.deepEqual(savedSessions(storage).map((e) => e.id), ids, stored);
    assert.deepEqual(allSessions(storage).length, 53 + ids.length);
    assert.equal(getSession('usr-1', storage)?.id ?? null, ids.includes('usr-1') ? 'usr-1' : null);
    assert.equal(storage.getItem(LIB_BACKUP_KEY), null, 'a readable list is not backed up');
  }
  let notices = 0;
  const off = onSavedListReset(() => { notices += 1; });
  for (const stored of ['not json', '{"a":1}', '"a string"', '7']) {
    const storage = memoryStorage();
    storage.setItem(LIB_KEY, stored);
    assert.deepEqual(savedSessions(storage), [], stored);
    saveSession(entry('usr-5'), storage);
    assert.equal(storage.getItem(LIB_BACKUP_KEY), stored, 'the unreadable value is kept');
    assert.deepEqual(JSON.parse(storage.getItem(LIB_KEY)).map((e) => e.id), ['usr-5']);
    saveSession(entry('usr-6'), storage);
    assert.equal(storage.getItem(LIB_BACKUP_KEY), stored, 'a later save leaves the backup alone');
  }
  off();
  assert.equal(notices, 4, 'one notice per list set aside');
});

test('a refused or full storage throws on write and reads as empty', () => {
  assert.deepEqual(savedSessions(memoryStorage({ refuse: true })), []);
  assert.throws(() => saveSession(entry('usr-1'), memoryStorage({ full: true })), /Quota/);
  assert.throws(() => deleteSession('usr-1', memoryStorage({ refuse: true })));
  assert.throws(() => saveSession(entry('usr-1'), null), /unavailable/);
  assert.throws(() => saveSession({ name: 'no id' }, memoryStorage()), TypeError);
  assert.throws(() => saveSession({ id: 'usr-1' }, memoryStorage()), TypeError);
});

test('recent fields resolve to entries; moments need a text token', () => {
  const storage = memoryStorage();
  saveSession(entry('usr-1', 'MINE'), storage);
  rememberField('cf-aube', storage, 1);
  rememberField('gone', storage, 2);
  rememberField('usr-1', storage, 3);
  assert.deepEqual(recentFields(storage).map((e) => e.id), ['usr-1', 'cf-aube']);
  storage.setItem(MOMENT_BANK_KEY, JSON.stringify([{ id: 'mk-1', name: 'A', token: 'tok' }, { id: 'mk-2', token: 4 }, null]));
  assert.deepEqual(savedMoments(storage).map((m) => m.id), ['mk-1']);
  storage.setItem(MOMENT_BANK_KEY, '{bad');
  assert.deepEqual(savedMoments(storage), []);
});

test('a saved entry stored under a built-in id is dropped on read, and none is saved under one', () => {
  const storage = memoryStorage();
  storage.setItem(LIB_KEY, JSON.stringify([entry('cf-aube', 'POSING'), entry('usr-1', 'MINE'), entry('se-genus', 'ALSO POSING')]));
  assert.deepEqual(savedSessions(storage).map((e) => e.id), ['usr-1']);
  assert.equal(getSession('cf-aube', storage).name, 'AURORA');
  assert.equal(allSessions(storage).filter((e) => e.id === 'cf-aube').length, 1);
  assert.throws(() => saveSession(entry('cf-orage'), storage), /id of a built-in/);
  // The next write keeps only the operator's own entries.
  saveSession(entry('usr-2'), storage);
  assert.deepEqual(JSON.parse(storage.getItem(LIB_KEY)).map((e) => e.id), ['usr-2', 'usr-1']);
});
