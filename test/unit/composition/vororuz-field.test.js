import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BANKS, BANK_ORDER, derive, resolve } from '../../../web/src/composition/vororuz.js';
import { keptField, layField, tuneField, loadFailureLine } from '../../../web/src/composition/vororuz-field.js';

test('the kept field files the exact field at the current intention', () => {
  const d = derive('derive', 305419896);
  const e = keptField(d, 55);
  assert.equal(e.id, `pan-derive-${d.seedHex}`);
  assert.equal(e.code, `PAN·${d.seedHex.slice(0, 4).toUpperCase()}`);
  assert.equal(e.name, 'VORORUZ DÉRIVE');
  assert.equal(e.kind, 'compose');
  assert.equal(e.meta, `#${d.seedHex}`);
  assert.equal(e.rev, '1.0');
  assert.equal(e.tier, 'orientation · seeded field, reproducible');
  assert.equal(e.note, `${BANKS.derive.note} — ${d.progression} · intention 55`);
  assert.deepEqual(e.config, {
    carrier: 174, drone: false, wave: 'prophet', suiteWave: 'prophet', suiteId: d.suiteId, clock: 10.8, chamber: 'glass', spread: 0.65, cutoff: 2371,
    droneLevel: 0, ambience: [{ id: 'singing-ice', file: 'singing_ice.ogg', level: 0.43 }],
  });
  // Above the top third of presence the root pedal is kept with the rest.
  assert.equal(keptField(d, 90).config.droneLevel, 0.15);
});

test('the kept intention rounds halves toward +∞, and every carrier keeps its two decimals', () => {
  const d = derive('repos', 0);
  const rows = [[40.5, '41'], [2.5, '3'], [40.49, '40'], [-0.5, '0'], [-0.4, '0'], [99.5, '100']];
  for (const [intent, shown] of rows) assert.ok(keptField(d, intent).note.endsWith(` · intention ${shown}`), `${intent}`);
  for (const bank of BANK_ORDER) {
    for (let seed = 0; seed < 40; seed += 1) {
      const f = derive(bank, seed);
      assert.equal(keptField(f, 50).config.carrier, f.carrier, `${bank} ${seed}`);
    }
  }
});

function recorder({ chamber = () => 'deep', layer = async () => true } = {}) {
  const calls = [];
  const rec = (name) => (...args) => { calls.push([name, ...args]); };
  const audio = new Proxy({}, {
    get: (_, k) => {
      if (k === 'setChamberIR') return (...a) => { calls.push(['setChamberIR', ...a]); return chamber(); };
      if (k === 'ambienceAdd') return (...a) => { calls.push(['ambienceAdd', ...a]); return layer(); };
      return rec(k);
    },
  });
  const suite = { setPitch: rec('suite.setPitch'), setClock: rec('suite.setClock'), select: rec('suite.select') };
  return { calls, audio, suite };
}

test('laying a field down sets it whole; tuning touches only what the intention moves', async () => {
  const d = derive('repos', 0);
  const full = recorder();
  const r = layField({ ...full, d, intent: 100, materialAllowed: () => true });
  assert.deepEqual(full.calls.map((c) => c[0]), [
    'setMasterTune', 'setVoice', 'setVoice', 'setVoice', 'setSuiteWave', 'suite.setPitch', 'suite.setClock', 'suite.select',
    'setCutoff', 'setSuiteSpread', 'setChamberIR', 'ambienceClear', 'ambienceAdd',
  ]);
  assert.deepEqual(full.calls[1], ['setVoice', 0, { on: true, freq: 98, wave: 'prophet', level: 0.2 }]);
  assert.deepEqual(full.calls.at(-1), ['ambienceAdd', 'pink-soft', 'assets/bank/pink_noise_soft.ogg', resolve(d, 100).layerLevel]);
  assert.deepEqual(await r.loading, { chamber: true, layer: true });
  const barred = recorder();
  const quiet = layField({ ...barred, d, intent: 40, materialAllowed: () => false });
  assert.ok(!barred.calls.some((c) => c[0] === 'ambienceAdd'), 'a barred layer stays silent, the rest sounds');
  assert.deepEqual(await quiet.loading, { chamber: true, layer: null });
  const tune = recorder();
  tuneField({ ...tune, d, intent: 40, materialAllowed: () => true });
  assert.deepEqual(tune.calls, [
    ['setCutoff', 1546], ['setSuiteSpread', 0.46], ['suite.setClock', 15], ['ambienceSetLevel', 'pink-soft', 0.36],
    ['setVoice', 0, { on: false, level: 0 }],
  ]);
});

test('a chamber or layer that fails to load is reported, and the rest of the field is still laid down', async () => {
  const d = derive('vaste', 3735928559);
  const lost = new Error('impulse not found');
  const rows = [
    ['a rejected chamber', { chamber: () => Promise.reject(lost) }, [['chamber', lost]], { chamber: false, layer: true }],
    ['a chamber that throws at once', { chamber: () => { throw lost; } }, [['chamber', lost]], { chamber: false, layer: true }],
    ['a rejected layer', { layer: () => Promise.reject(lost) }, [['layer', lost]], { chamber: true, layer: false }],
    ['both', { chamber: () => Promise.reject(lost), layer: () => Promise.reject(lost) }, [['chamber', lost], ['layer', lost]], { chamber: false, layer: false }],
  ];
  for (const [name, fails, reported, loading] of rows) {
    const h = recorder(fails);
    const told = [];
    const r = layField({ ...h, d, intent: 0, onLoadError: (what, e) => told.push([what, e]) });
    assert.deepEqual(h.calls.slice(-3).map((c) => c[0]), ['setChamberIR', 'ambienceClear', 'ambienceAdd'], name);
    assert.deepEqual(await r.loading, loading, name);
    assert.deepEqual(told, reported, name);
  }
  assert.equal(loadFailureLine('chamber', d), 'CHAMBER DEEP COULD NOT BE LOADED — THE FIELD KEEPS THE ROOM IT HAD');
  assert.equal(loadFailureLine('layer', d), 'LAYER MARS-WIND COULD NOT BE LOADED — THE FIELD SOUNDS WITHOUT IT');
});
