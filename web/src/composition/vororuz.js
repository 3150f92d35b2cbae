// VORORUZ: an intention bank and a seed fix one field deterministically; an intention
// of 0..100 then moves a threshold over its coordinates without deriving it again.
// Pure: only `mintSeed` draws from an unseeded source.
import { mulberry32, roundHalfUp } from '../util/seeded.js';
import { SUITES, familySuites } from './suites.js';
import { clamp } from '../util/numbers.js';

export { mulberry32 };

// Numbers and numeric text only: Number() on a decoded object can throw.
const toNumber = (v) => (typeof v === 'number' || typeof v === 'string' ? Number(v) : Number.NaN);

const layer = (id, file) => Object.freeze({ id, file });
const bank = (b) => Object.freeze({
  ...b,
  carriers: Object.freeze(b.carriers),
  families: Object.freeze(b.families),
  chambers: Object.freeze(b.chambers),
  layers: Object.freeze(b.layers),
  clock: Object.freeze(b.clock),
  cutoff: Object.freeze(b.cutoff),
  spread: Object.freeze(b.spread),
});

export const BANKS = Object.freeze({
  repos: bank({
    label: 'REPOS',
    note: 'rest — deep, low and slow; the room recedes',
    carriers: [98.0, 110.0, 130.81, 136.1],
    families: ['nappe', 'drift', 'pedal', 'berc'],
    chambers: ['deep', 'glass'],
    layers: [
      layer('brown-smooth', 'brown_noise_smoothed.ogg'),
      layer('pink-soft', 'pink_noise_soft.ogg'),
      layer('prophet-grave', 'prophet_grave.ogg'),
    ],
    clock: [12, 18], cutoff: [900, 2200], spread: [0.3, 0.6], intention: 40,
  }),
  derive: bank({
    label: 'DÉRIVE',
    note: 'the ambient drifts — wide, patient, cadence-averse',
    carriers: [130.81, 146.83, 155.56, 174.0],
    families: ['nappe', 'drift', 'noct'],
    chambers: ['glass', 'shimmer', 'grain'],
    layers: [
      layer('prophet-bas', 'prophet_bas.ogg'),
      layer('prophet-haut', 'prophet_haut.ogg'),
      layer('singing-ice', 'singing_ice.ogg'),
    ],
    clock: [9, 15], cutoff: [1600, 3400], spread: [0.5, 0.85], intention: 55,
  }),
  clarte: bank({
    label: 'CLARTÉ',
    note: 'clarity — glass and open air, major light',
    carriers: [136.1, 172.06, 194.18, 220.0],
    families: ['nappe', 'prel', 'etud'],
    chambers: ['glass', 'shimmer'],
    layers: [
      layer('dawn-chorus', 'dawn_chorus.ogg'),
      layer('water-trickle', 'water_trickle.ogg'),
      layer('prophet-aigu', 'prophet_aigu.ogg'),
    ],
    clock: [8, 12], cutoff: [2600, 4200], spread: [0.6, 0.9], intention: 65,
  }),
  rituel: bank({
    label: 'RITUEL',
    note: 'ritual — open fifths in stone, low and grave',
    carriers: [98.0, 110.0, 126.22, 147.85],
    families: ['organ', 'march', 'pedal'],
    chambers: ['deep', 'grain'],
    layers: [
      layer('prophet-sub', 'prophet_sub.ogg'),
      layer('prophet-noise', 'prophet_noise.ogg'),
      layer('ganymede', 'ganymede.ogg'),
    ],
    clock: [12, 20], cutoff: [800, 2000], spread: [0.35, 0.65], intention: 35,
  }),
  vaste: bank({
    label: 'VASTE',
    note: 'the far places — imagined sonification under a slow field',
    carriers: [68.05, 136.1, 172.06, 183.58],
    families: ['chrom', 'organ', 'noct'],
    chambers: ['grain', 'deep', 'glass'],
    layers: [
      layer('jwst-carina', 'jwst_carina.ogg'),
      layer('mars-wind', 'mars_wind.ogg'),
      layer('ganymede', 'ganymede.ogg'),
      layer('jwst-ring', 'jwst_ring.ogg'),
    ],
    clock: [10, 16], cutoff: [1400, 3200], spread: [0.55, 0.9], intention: 50,
  }),
});

export const BANK_ORDER = Object.freeze(['repos', 'derive', 'clarte', 'rituel', 'vaste']);

/** The seed as an unsigned 32-bit value in 8 lower-case hex digits. */
export function toHex(seed) {
  return (toNumber(seed) >>> 0).toString(16).padStart(8, '0');
}

/** A fresh seed from an unseeded source: the one draw here that is not reproducible. */
export function mintSeed(random = Math.random) {
  return Math.floor(random() * 2 ** 32) >>> 0;
}

/**
 * Rounds the exact double value to `places` decimals, halves away from zero, as a number.
 * toFixed works on the exact binary value, so 1.005 (really 1.00499…) gives 1.
 */
export function roundDecimals(x, places) {
  return Number(x.toFixed(places));
}

/** The field that (bank, seed) fixes. Throws on a bank id that `BANKS` does not hold. */
export function derive(bankId, seed) {
  if (typeof bankId !== 'string' || !Object.hasOwn(BANKS, bankId)) {
    throw new Error(`unknown VORORUZ bank "${String(bankId)}" (expected one of ${BANK_ORDER.join(', ')})`);
  }
  const b = BANKS[bankId];
  const s = toNumber(seed) >>> 0;
  const r = mulberry32(s);
  const pick = (list) => list[Math.floor(r() * list.length)];

  const family = pick(b.families);
  const members = familySuites(family);
  const pool = members.length > 0 ? members : SUITES;
  const suite = pool[Math.floor(r() * pool.length)];
  const carrier = pick(b.carriers);
  const chamber = pick(b.chambers);
  const chosenLayer = pick(b.layers);
  const clock = r();
  const cutoff = r();
  const spread = r();

  return {
    bank: bankId,
    seed: s,
    seedHex: toHex(s),
    carrier,
    suiteId: suite.id,
    suiteName: suite.name,
    progression: suite.chords.map((c) => c.label).join(' '),
    chamber,
    layer: { id: chosenLayer.id, file: chosenLayer.file },
    field: { clock, cutoff, spread },
  };
}

/** The sounding values of a derived field at an intention of 0..100. Draws nothing. */
export function resolve(derived, intention) {
  const b = BANKS[derived.bank];
  const n = toNumber(intention);
  // Only a value that is no number at all takes the bank's own; ±Infinity is an end of the range.
  const i = Math.min(100, Math.max(0, Number.isNaN(n) ? b.intention : n)) / 100;
  const mix = (base, weight) => clamp(base * (1 - weight) + i * weight);
  const lerp = ([lo, hi], x) => lo + (hi - lo) * x;
  const f = derived.field;

  return {
    carrier: derived.carrier,
    suiteId: derived.suiteId,
    chamber: derived.chamber,
    layer: { ...derived.layer },
    cutoff: roundHalfUp(lerp(b.cutoff, mix(f.cutoff, 0.55))),
    spread: roundDecimals(lerp(b.spread, mix(f.spread, 0.4)), 2),
    // The range runs backwards: more presence, a shorter clock and more change.
    clock: roundDecimals(lerp([b.clock[1], b.clock[0]], mix(f.clock, 0.35)), 1),
    layerLevel: roundDecimals(0.18 + 0.45 * i, 2),
    droneLevel: i > 0.6 ? roundDecimals((i - 0.6) * 0.5, 2) : 0,
  };
}
