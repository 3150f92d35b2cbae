import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BANKS, BANK_ORDER, derive, resolve, toHex, mintSeed, mulberry32, roundDecimals,
} from '../../../web/src/composition/vororuz.js';
import { roundHalfUp } from '../../../web/src/util/seeded.js';
import { suiteById } from '../../../web/src/composition/suites.js';

test('banks', () => {
  assert.deepEqual(BANK_ORDER, ['repos', 'derive', 'clarte', 'rituel', 'vaste']);
  assert.deepEqual(Object.keys(BANKS), BANK_ORDER);
  assert.deepEqual(BANK_ORDER.map((id) => BANKS[id].intention), [40, 55, 65, 35, 50]);
  assert.deepEqual(BANKS.vaste.layers.map((l) => l.id), ['jwst-carina', 'mars-wind', 'ganymede', 'jwst-ring']);
  assert.equal(BANKS.clarte.label, 'CLARTÉ');
});

test('repos, seed 0', () => {
  const d = derive('repos', 0);
  assert.deepEqual(d, {
    bank: 'repos',
    seed: 0,
    seedHex: '00000000',
    carrier: 98,
    suiteId: 'drift-1',
    suiteName: 'DÉRIVE I',
    progression: 'I∆ IV∆ V7 I7',
    chamber: 'deep',
    layer: { id: 'pink-soft', file: 'pink_noise_soft.ogg' },
    field: { clock: 0.5450490827206522, cutoff: 0.6152513844426721, spread: 0.6489853798411787 },
  });
  const r = mulberry32(0);
  assert.equal(r().toFixed(4), '0.2664');
  assert.equal(r().toFixed(5), '0.00033');
  assert.deepEqual(resolve(d, 40), {
    carrier: 98, suiteId: 'drift-1', chamber: 'deep', layer: { id: 'pink-soft', file: 'pink_noise_soft.ogg' },
    cutoff: 1546, spread: 0.46, clock: 15, layerLevel: 0.36, droneLevel: 0,
  });
  const top = resolve(d, 100);
  assert.deepEqual([top.cutoff, top.spread, top.clock, top.layerLevel, top.droneLevel], [1975, 0.54, 13.8, 0.63, 0.2]);
});

test('golden fields of the derive and vaste banks', () => {
  const cases = [
    ['derive', 305419896, '12345678', 'nappe-10', 'SOURCE', 174, 'glass', 'singing-ice', 55, [2371, 0.65, 10.8, 0.43]],
    ['vaste', 3735928559, 'deadbeef', 'noct-4', 'NOCTURNE IV', 183.58, 'deep', 'mars-wind', 0, [1491, 0.62, 12.7, 0.18]],
  ];
  for (const [bank, seed, hex, suiteId, suiteName, carrier, chamber, layerId, intention, values] of cases) {
    const d = derive(bank, seed);
    assert.deepEqual(
      [d.seedHex, d.suiteId, d.suiteName, d.carrier, d.chamber, d.layer.id],
      [hex, suiteId, suiteName, carrier, chamber, layerId], bank,
    );
    assert.equal(d.progression, suiteById(suiteId).chords.map((c) => c.label).join(' '));
    const r = resolve(d, intention);
    assert.deepEqual([r.cutoff, r.spread, r.clock, r.layerLevel], values, bank);
  }
});

test('intention: the drone sounds only in the top third, and the range is clamped', () => {
  const d = derive('repos', 0);
  const drone = [[60, 0], [61, 0.01], [65, 0.03], [80, 0.1], [100, 0.2], [140, 0.2], [-20, 0]];
  for (const [i, want] of drone) assert.equal(resolve(d, i).droneLevel, want, `intention ${i}`);
  assert.deepEqual(resolve(d, -20), resolve(d, 0));
  assert.deepEqual(resolve(d, 140), resolve(d, 100));
  assert.deepEqual(resolve(d, Infinity), resolve(d, 100));
  assert.deepEqual(resolve(d, -Infinity), resolve(d, 0));
});

test('derive is a pure function of bank and seed; resolve never changes it', () => {
  const a = derive('rituel', 42);
  const snapshot = structuredClone(a);
  resolve(a, 90);
  resolve(a, 10).layer.id = 'changed';
  assert.deepEqual(a, snapshot);
  assert.deepEqual(derive('rituel', 42), snapshot);
  assert.equal(derive('rituel', -1).seedHex, 'ffffffff');
  assert.equal(derive('rituel', 2 ** 32 + 42).seed, 42);
  for (const id of BANK_ORDER) {
    for (let seed = 0; seed < 50; seed += 1) {
      const d = derive(id, seed * 2654435761);
      assert.ok(BANKS[id].families.includes(suiteById(d.suiteId).family), `${id} ${seed}`);
    }
  }
});

test('derive refuses an unknown bank with a clear error', () => {
  for (const id of ['nowhere', '', undefined, 'toString', '__proto__']) {
    assert.throws(() => derive(id, 1), (e) => e instanceof Error && /^unknown VORORUZ bank "/.test(e.message)
      && e.message.includes('repos, derive, clarte, rituel, vaste'));
  }
});

test('seeds: hex form and minting', () => {
  assert.equal(toHex(0), '00000000');
  assert.equal(toHex(305419896), '12345678');
  assert.equal(toHex(-1), 'ffffffff');
  assert.equal(mintSeed(() => 0), 0);
  assert.equal(mintSeed(() => 0.999999999), 4294967291);
  const minted = mintSeed();
  assert.ok(Number.isInteger(minted) && minted >= 0 && minted < 2 ** 32);
});

test('the two rounding rules: decimals of the exact double away from zero, integers half up', () => {
  // Decimal rounding of the seeded fields works on the exact binary value.
  const decimals = [[1.005, 2, 1], [0.125, 2, 0.13], [-0.125, 2, -0.13], [2.675, 2, 2.67], [0.05, 1, 0.1], [13.75, 1, 13.8]];
  for (const [x, places, want] of decimals) assert.equal(roundDecimals(x, places), want, `${x} to ${places}`);
  // The integer rule everywhere else: halves toward +∞.
  const integers = [[2.5, 3], [-0.5, 0], [-2.5, -2], [1545.5, 1546], [-1.5, -1]];
  for (const [x, want] of integers) assert.equal(roundHalfUp(x), want, `${x}`);
  assert.ok(Object.is(roundHalfUp(-0.4), 0));
});
