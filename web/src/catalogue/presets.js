// Reference-tone series (calibration references, not content), the preset tuning rule
// and the breath ratios the bench offers.
import { roundTo } from '../util/seeded.js';

// Numbers and numeric text only: Number() on a decoded object can throw.
const toNumber = (v) => (typeof v === 'number' || typeof v === 'string' ? Number(v) : Number.NaN);

const series = (rows) => Object.freeze(rows.map(([id, label, freq]) => Object.freeze({ id, label, freq })));

/** Orbital periods octavated into the audible range (provenance tier). */
export const PLANETARY = series([
  ['SOL', 'SOL', 126.22],
  ['LUNA', 'LUNA', 210.42],
  ['TERRA_DIES', 'TERRA·DIES', 194.18],
  ['TERRA_ANNUM', 'TERRA·ANNUM', 136.1],
  ['MERCURIUS', 'MERCURIUS', 141.27],
  ['VENUS', 'VENUS', 221.23],
  ['MARS', 'MARS', 144.72],
  ['IUPITER', 'IUPITER', 183.58],
  ['SATURNUS', 'SATURNUS', 147.85],
]);

/** Traditional reference tones (tradition tier), generated live like every other series. */
export const SOLFEGGIO = series([
  ['S174', '174', 174.0],
  ['S285', '285', 285.0],
  ['S396', 'UT · 396', 396.0],
  ['S417', 'RE · 417', 417.0],
  ['S528', 'MI · 528', 528.0],
  ['S639', 'FA · 639', 639.0],
  ['S741', 'SOL · 741', 741.0],
  ['S852', 'LA · 852', 852.0],
  ['S963', '963', 963.0],
]);

/** A laboratory tuning ladder over the twelve channels (tradition tier). */
export const MERIDIAN = series([
  ['LU', 'LU · PULMO', 110.0],
  ['LI', 'LI · INT·CRASSUM', 117.33],
  ['ST', 'ST · VENTRICULUS', 123.75],
  ['SP', 'SP · LIEN', 132.0],
  ['HT', 'HT · COR', 141.17],
  ['SI', 'SI · INT·TENUE', 146.83],
  ['BL', 'BL · VESICA', 156.44],
  ['KI', 'KI · REN', 165.0],
  ['PC', 'PC · PERICARDIUM', 176.0],
  ['TE', 'TE · TRIPLEX', 187.69],
  ['GB', 'GB · FEL', 198.0],
  ['LR', 'LR · HEPAR', 211.73],
]);

/** The breath clock's offered ratios, in seconds. */
export const BREATH_RATIOS = Object.freeze([
  { label: '4:6', inhale: 4, hold: 0, exhale: 6 },
  { label: '4:4', inhale: 4, hold: 0, exhale: 4 },
  { label: '4:7:8', inhale: 4, hold: 7, exhale: 8 },
  { label: '6:9', inhale: 6, hold: 0, exhale: 9 },
].map((r) => Object.freeze(r)));

const hz = (x) => roundTo(x, 2);

/**
 * Tunes the bank to a reference tone: A on at freq (level 0.5), B on a fifth above
 * (level 0.22), C at the octave with its on state and level left alone.
 */
export function applyPreset(audio, freq) {
  const f = toNumber(freq);
  if (!Number.isFinite(f) || f <= 0) return;
  audio.setVoice(0, { on: true, freq: hz(f), level: 0.5 });
  audio.setVoice(1, { on: true, freq: hz(f * 1.5), level: 0.22 });
  audio.setVoice(2, { freq: hz(f * 2) });
}
