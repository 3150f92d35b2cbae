import { test } from 'node:test';
import assert from 'node:assert/strict';
import { derive, resolve } from '../../../web/src/composition/vororuz.js';
import { growTerrain, intentionAt, isFlick, keptEntry, applyField, tuneField, bankPigment } from '../../../web/src/pages/wander.js';

test('the terrain is fixed by the seed: smoothed heights, the far ridge offset by 29, one drift', () => {
  const a = growTerrain(305419896);
  assert.deepEqual(a, growTerrain(305419896));
  assert.notDeepEqual(a.heights, growTerrain(7).heights);
  assert.equal(a.heights.length, 96);
  assert.ok(Math.abs(a.far[0] - (0.32 + 0.3 * a.heights[29])) < 1e-12);
  assert.ok(Math.abs(a.far[95] - (0.32 + 0.3 * a.heights[28])) < 1e-12);
  assert.ok(a.drift >= -1 && a.drift < 1);
  assert.ok(a.heights.every((h) => h >= 0 && h < 1));
});

test('the horizon: zone top is 0, zone bottom 100, clamped beyond', () => {
  const rows = [[0.24 * 1000, 0], [0.78 * 1000, 100], [0.51 * 1000, 50], [0, 0], [1000, 100]];
  for (const [y, want] of rows) assert.ok(Math.abs(intentionAt(y, 1000) - want) < 1e-9, `${y}`);
});

test('a flick: fast, wide and mostly sideways', () => {
  const rows = [[100, 10, 300, true], [-100, 0, 300, true], [100, 10, 700, false], [100, 60, 300, false], [80, 0, 100, false]];
  for (const [dx, dy, ms, want] of rows) assert.equal(isFlick(dx, dy, ms), want, `${dx},${dy},${ms}`);
});

test('the kept field files the exact field at the current intention', () => {
  const d = derive('derive', 305419896);
  const e = keptEntry(d, 55);
  assert.equal(e.id, `pan-derive-${d.seedHex}`);
  assert.equal(e.code, `PAN·${d.seedHex.slice(0, 4).toUpperCase()}`);
  assert.equal(e.name, 'VORORUZ DÉRIVE');
  assert.equal(e.kind, 'compose');
  assert.equal(e.meta, `#${d.seedHex}`);
  assert.ok(e.note.endsWith(`${d.progression} · intention 55`));
  assert.deepEqual(e.config, {
    carrier: 174, drone: false, suiteWave: 'prophet', suiteId: d.suiteId, chamber: 'glass', spread: 0.65, cutoff: 2371,
    ambience: [{ id: 'singing-ice', file: 'singing_ice.ogg', level: 0.43 }],
  });
  assert.equal(bankPigment('vaste'), 'sage');
  assert.equal(bankPigment('nope'), 'dust');
});

function recorder() {
  const calls = [];
  const rec = (name) => (...args) => { calls.push([name, ...args]); };
  const audio = new Proxy({}, { get: (_, k) => rec(k) });
  const suite = { setPitch: rec('suite.setPitch'), setClock: rec('suite.setClock'), select: rec('suite.select') };
  return { calls, audio, suite };
}

test('applying a field lays it down whole; tuning touches only what the intention moves', () => {
  const d = derive('repos', 0);
  const full = recorder();
  applyField({ ...full, d, intent: 100, materialAllowed: () => true });
  const r = resolve(d, 100);
  assert.deepEqual(full.calls.map((c) => c[0]), [
    'setMasterTune', 'setVoice', 'setVoice', 'setVoice', 'setSuiteWave', 'suite.setPitch', 'suite.setClock', 'suite.select',
    'setCutoff', 'setSuiteSpread', 'setChamberIR', 'ambienceClear', 'ambienceAdd',
  ]);
  assert.deepEqual(full.calls[1], ['setVoice', 0, { on: true, freq: 98, wave: 'prophet', level: 0.2 }]);
  assert.deepEqual(full.calls.at(-1), ['ambienceAdd', 'pink-soft', 'assets/bank/pink_noise_soft.ogg', r.layerLevel]);
  const barred = recorder();
  applyField({ ...barred, d, intent: 40, materialAllowed: () => false });
  assert.ok(!barred.calls.some((c) => c[0] === 'ambienceAdd'), 'a barred layer stays silent, the rest sounds');
  const tune = recorder();
  tuneField({ ...tune, d, intent: 40, materialAllowed: () => true });
  assert.deepEqual(tune.calls, [
    ['setCutoff', 1546], ['setSuiteSpread', 0.46], ['suite.setClock', 15], ['ambienceSetLevel', 'pink-soft', 0.36],
    ['setVoice', 0, { on: false, level: 0 }],
  ]);
});
