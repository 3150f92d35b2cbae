import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MATERIALS, MATERIAL_IDS, getMaterial, nearestAnchor, stretchSemitones, resolve, trimGain } from '../../../../web/src/audio/material/material.js';

test('the registry holds four materials with anchors listed low to high', () => {
  assert.deepEqual(MATERIAL_IDS, ['prophet1', 'prophet1Strike', 'prophet2', 'steinway']);
  for (const id of MATERIAL_IDS) {
    const freqs = MATERIALS[id].anchors.map((a) => a.freq);
    assert.deepEqual(freqs, [...freqs].sort((a, b) => a - b), id);
  }
  assert.ok(!MATERIALS.prophet1Strike.anchors.some((a) => Math.abs(a.freq - 262) < 5));
});

test('nearestAnchor: a table of pitches, ties going to the lower anchor', () => {
  const mid = Math.sqrt(32.70 * 65.41);
  const cases = [
    ['prophet1', mid, 'prophet_sub'],
    ['prophet1', 46.25, 'prophet_grave'],
    ['prophet1', 10, 'prophet_sub'],
    ['prophet1', 5000, 'prophet_aigu'],
    ['prophet1Strike', 250, 'prophet_strike_med'],
    ['prophet1Strike', 262, 'prophet_strike_aigu'],
    ['prophet1Strike', 400, 'prophet_strike_aigu'],
    ['prophet2', 261.80, 'prophet2_hautmed'],
    ['steinway', Math.sqrt(131.19 * 262.46), 'steinway_c3'],
    ['steinway', 200, 'steinway_c4'],
  ];
  for (const [m, hz, want] of cases) assert.equal(nearestAnchor(m, hz).id, want, `${m} ${hz}`);
});

test('resolve gives file, rate, trim, loop and loop length', () => {
  assert.deepEqual(resolve('prophet2', 261.80), {
    material: 'prophet2', anchor: 'prophet2_hautmed', file: 'prophet2_hautmed.ogg', rate: 1,
    trimDb: 0, loop: true, loopSeconds: 60, stretchSemitones: 0,
  });
  const s = resolve('steinway', 131.19);
  assert.equal(s.trimDb, -2.2);
  assert.equal(s.loop, false);
  assert.equal(s.loopSeconds, 0);
  const p = resolve('prophet1', 65.41 * 2 ** (3 / 12));
  assert.equal(p.anchor, 'prophet_grave');
  assert.equal(p.loopSeconds, 0); // only deferred for the first pad
  assert.ok(Math.abs(p.stretchSemitones - 3) < 1e-9);
  assert.ok(Math.abs(stretchSemitones('prophet1', 65.41 / 2 ** (1 / 12)) + 1) < 1e-9);
});

test('unknown materials throw with their id', () => {
  assert.throws(() => getMaterial('theremin'), { message: 'unknown material: theremin' });
  assert.throws(() => nearestAnchor({ id: 'empty', anchors: [] }, 100), { message: 'unknown material: empty' });
  assert.throws(() => resolve('toString', 100), { message: 'unknown material: toString' });
  assert.equal(getMaterial(MATERIALS.steinway), MATERIALS.steinway);
});

test('trimGain converts decibels to a factor', () => {
  assert.equal(trimGain(0), 1);
  assert.ok(Math.abs(trimGain(-6) - 0.501187) < 1e-6);
});
