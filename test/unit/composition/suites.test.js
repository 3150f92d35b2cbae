import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SUITES, FAMILIES, SUITE_CLOCKS, suiteMaterial, suiteById, familySuites } from '../../../web/src/composition/suites.js';
import { compileChord } from '../../../web/src/composition/chord-grammar.js';
import { fnv1aHex as fnv1a } from '../../../web/src/util/seeded.js';

test('the library compiles to 112 suites and 488 chords in 13 families', () => {
  assert.equal(SUITES.length, 112);
  assert.equal(SUITES.reduce((n, s) => n + s.chords.length, 0), 488);
  assert.deepEqual(FAMILIES.map((f) => f.id),
    ['noct', 'prel', 'berc', 'valse', 'mazur', 'ball', 'march', 'etud', 'organ', 'pedal', 'chrom', 'drift', 'nappe']);
  const counts = Object.fromEntries(FAMILIES.map((f) => [f.id, familySuites(f.id).length]));
  assert.deepEqual(counts, {
    noct: 12, prel: 12, berc: 8, valse: 8, mazur: 8, ball: 8, march: 8, etud: 8,
    organ: 10, pedal: 10, chrom: 4, drift: 6, nappe: 10,
  });
  assert.deepEqual(SUITE_CLOCKS.map((c) => c.mode), ['breath', 'bpm', 8, 16]);
});

test('every suite has at least two chords of one voice count, ascending and distinct', () => {
  const fourVoiced = [];
  for (const s of SUITES) {
    assert.ok(s.chords.length >= 2, s.id);
    assert.ok(typeof s.note === 'string' && s.note.length > 0, s.id);
    const sizes = new Set(s.chords.map((c) => c.offsets.length));
    assert.equal(sizes.size, 1, s.id);
    for (const c of s.chords) {
      for (let i = 1; i < c.offsets.length; i += 1) assert.ok(c.offsets[i] > c.offsets[i - 1], `${s.id} ${c.label}`);
    }
    if (s.chords[0].offsets.length === 4) fourVoiced.push(s.id);
  }
  assert.deepEqual(fourVoiced, [
    'organ-1', 'organ-2', 'organ-3', 'organ-4', 'organ-5', 'organ-6', 'organ-7', 'organ-8', 'organ-10', 'nappe-5',
  ]);
});

test('names, bloom and dwell', () => {
  assert.equal(suiteById('noct-2').name, 'NOCTURNE II');
  assert.equal(suiteById('ball-8').name, 'BALLADE VIII');
  assert.equal(suiteById('prel-12').note, 'pedal prelude');
  assert.equal(suiteById('nappe-6').name, 'LICHEN');
  assert.deepEqual(suiteById('nappe-6').dwell, [4, 7, 5, 8]);
  assert.ok(familySuites('nappe').every((s) => s.bloom === true));
  assert.ok(SUITES.filter((s) => s.family !== 'nappe').every((s) => s.bloom === undefined && s.dwell === undefined));
  assert.deepEqual(suiteById('prel-12').chords.map((c) => c.label), ['I·P', 'IV·P', 'I·P', 'V·P']);
  assert.equal(suiteById('nope'), null);
  assert.equal(suiteById(null), null);
});

test('the canonical material and the engine-contract hash', () => {
  const material = suiteMaterial(SUITES);
  assert.equal(material.length, 7709);
  const items = material.split(';');
  assert.equal(items.length, 112);
  assert.ok(items.includes('nappe-1=-12,7,11,14,18|-12,11,14,18,19#1@2.2'));
  assert.ok(items.includes('noct-2=-12,0,3,7,12|-16,-4,0,3,8|-9,3,7,10,15|-14,-2,2,5,10#0@'));
  assert.ok(items.indexOf('nappe-10=-12,3,7,10,14|-10,3,7,10,14|-9,4,7,11,14|-7,4,9,11,16#1@3.3.3.3')
    < items.findIndex((i) => i.startsWith('nappe-2=')));
  assert.equal(fnv1a(`2.4.0::${material}`), '101c9e3e');
  assert.equal(fnv1a(`2.3.0::${material}`), 'ec828b4d');
});

test('the material ignores names, notes, labels and table order', () => {
  const renamed = SUITES.map((s) => ({
    ...s, name: 'X', note: 'Y', chords: s.chords.map((c) => ({ ...c, label: '?' })),
  })).reverse();
  assert.equal(suiteMaterial(renamed), suiteMaterial(SUITES));
  const moved = SUITES.map((s) => (s.id === 'noct-1' ? { ...s, dwell: [2] } : s));
  assert.notEqual(suiteMaterial(moved), suiteMaterial(SUITES));
});

test('chord grammar', () => {
  const cases = [
    ['V7b9', 'minor', [-17, -1, 2, 5, 8], 'V7b9'],
    ['IV/P', 'major', [-12, -7, -3, 0, 5], 'IV·P'],
    ['i5', 'minor', [-12, 0, 7, 12], 'i5'],
    ['Vsus', 'major', [-17, -5, 0, 2, 7], 'Vsus'],
    ['i', 'minor', [-12, 0, 3, 7, 12], 'i'],
    ['VI', 'minor', [-16, -4, 0, 3, 8], 'VI'],
    ['ii°', 'minor', [-10, 2, 5, 8, 14], 'ii°'],
    ['I∆', 'major', [-12, 0, 4, 7, 11], 'I∆'],
    ['i9', 'minor', [-12, 0, 3, 7, 14], 'i9'],
    ['N', 'minor', [-11, 1, 5, 8, 13], 'N'],
    ['bVII', 'major', [-14, -2, 2, 5, 10], 'bVII'],
    ['I6/P', 'major', [-12, 0, 4, 7, 9], 'I6·P'],
    ['iv9', 'minor', [-19, -7, -4, 0, 7], 'iv9'],
    ['V7b9/P', 'minor', [-12, -1, 2, 5, 8], 'V7b9·P'],
  ];
  for (const [symbol, key, offsets, label] of cases) {
    assert.deepEqual(compileChord(symbol, key), { label, offsets }, `${key} ${symbol}`);
  }
});

test('chord grammar rejections', () => {
  assert.throws(() => compileChord('X7', 'major'), { message: 'bad chord symbol: X7' });
  assert.throws(() => compileChord('', 'major'), { message: 'bad chord symbol: ' });
  assert.throws(() => compileChord('I', 'minor'), { message: 'degree I not in minor: I' });
  assert.throws(() => compileChord('bVII7/P', 'minor'), { message: 'degree bVII not in minor: bVII7/P' });
});
