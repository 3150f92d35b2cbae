// The harmonic suite library: 112 loopable progressions in 13 families, compiled once
// at load into chord records, and the canonical material that the engine hash covers.
import { compileProgression } from './chord-grammar.js';

/** The families in library order; `key` is the key their symbols are read in. */
export const FAMILIES = Object.freeze([
  { id: 'noct', label: 'NOCT', name: 'NOCTURNE', key: 'minor' },
  { id: 'prel', label: 'PRÉL', name: 'PRÉLUDE', key: 'major' },
  { id: 'berc', label: 'BERC', name: 'BERCEUSE', key: 'major' },
  { id: 'valse', label: 'VALSE', name: 'VALSE', key: 'major' },
  { id: 'mazur', label: 'MAZUR', name: 'MAZURKA', key: 'minor' },
  { id: 'ball', label: 'BALL', name: 'BALLADE', key: 'major' },
  { id: 'march', label: 'MARCH', name: 'MARCHE', key: 'minor' },
  { id: 'etud', label: 'ÉTUD', name: 'ÉTUDE', key: 'major' },
  { id: 'organ', label: 'ORGAN', name: 'ORGANUM', key: 'minor' },
  { id: 'pedal', label: 'PÉDAL', name: 'PÉDALE', key: 'minor' },
  { id: 'chrom', label: 'CHROM', name: 'CHROMATIQUE', key: 'minor' },
  { id: 'drift', label: 'DRIFT', name: 'DÉRIVE', key: 'minor' },
  { id: 'nappe', label: 'NAPPE', name: 'NAPPE', key: 'major' },
].map((f) => Object.freeze(f)));

/** The suite clocks offered to the operator; a mode is "breath", "bpm" or seconds. */
export const SUITE_CLOCKS = Object.freeze([
  { label: 'BREATH', mode: 'breath' },
  { label: 'BPM', mode: 'bpm' },
  { label: '8 S', mode: 8 },
  { label: '16 S', mode: 16 },
].map((c) => Object.freeze(c)));

const ROMAN = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII', 'XIII'];

// Entry forms: p(progression, note, key?) is read by the chord grammar; w(chords, note,
// extra?) is written out as "label offsets…; label offsets…".
const p = (text, note, key) => ({ text, note, key });
const w = (chords, note, extra = {}) => ({ chords, note, ...extra });

const LIBRARY = {
  noct: [
    p('i9 VI∆ iv7 V7b9', 'the night piece'),
    p('i VI III VII', 'descending lights'),
    p('i iv VII III', 'a window left open'),
    p('i v VI iv V7', 'slow walk home'),
    p('i9 iv9 i9 V7', 'moon on still water'),
    p('i VI ii° V7', 'the unlit stair'),
    p('i III iv VI', 'lantern and shadow'),
    p('i VII VI V7', 'the long descent'),
    p('i VI III iv V7b9', 'late, and later'),
    p('i N V7 i', 'a Neapolitan sigh'),
    p('i9 v iv7 VI∆', 'after the last train'),
    p('i iv i V7', 'the quiet hour'),
  ],
  prel: [
    w('i -12 0 3 7 12; ↓1 -12 0 2 7 11; ↓2 -14 -2 2 5 11; ↓3 -14 -2 1 5 10; ↓4 -17 -5 0 4 9; V -17 -5 -1 2 7',
      'inner voices sink step by step toward the dominant'),
    p('I vi ii7 V7', 'the open door'),
    p('I IV I V', 'first light'),
    p('I∆ iii IV∆ V7', 'morning glass'),
    p('vi IV I V', 'the turning field'),
    p('I V vi iii IV I IV V', 'a long horizon'),
    p('i VII VI VII', 'grey dawn', 'minor'),
    p('I bVII IV I', 'mixolydian air'),
    p('I bVI bVII I', 'borrowed sky'),
    p('i VI∆ III∆ VII7', 'rain on the terrace', 'minor'),
    p('ii7 V7 I∆ vi7', 'a circle of fifths'),
    p('I/P IV/P I/P V/P', 'pedal prelude'),
  ],
  berc: [
    p('I9/P IV/P I6/P V9/P', 'rocking over a held ground'),
    p('I/P IV/P', 'the cradle'),
    p('I9/P V7/P', 'two breaths, one ground'),
    p('I/P ii7/P IV/P V7/P', 'a lullaby in four'),
    p('I6 IV9 I6 V9/P', 'soft sway'),
    p('I∆ vi9 IV∆ Vsus', 'warm dark'),
    p('I/P bVII/P', 'the slow swing'),
    p('I9 IV∆ I9 IV6', 'half asleep'),
  ],
  valse: [
    p('I V7 vi iii IV I ii7 V7', 'the ballroom emptied'),
    p('i V7 i iv VI V7', 'a waltz in shade', 'minor'),
    p('I vi IV V7', 'turning slowly'),
    p('i VI V7 i', 'the last dance', 'minor'),
    p('I∆ I6 IV∆ V9', 'gilt and dust'),
    p('i9 iv6 V7b9 i9', 'a veiled turn', 'minor'),
    p('I iii vi IV V', 'candlelit'),
    p('i III VI ii° V7', 'the mirror hall', 'minor'),
  ],
  mazur: [
    p('i VII i v', 'a village at dusk'),
    p('I ii I bVII', 'folk light', 'major'),
    p('i VI VII i', 'the return'),
    p('i v VII iv', 'modal wander'),
    p('I bIII IV I', 'a bright lament', 'major'),
    p('i VII III VI', 'the old road'),
    p('I vi bVI V', 'a shadow crossing', 'major'),
    p('i iv VII VI V', 'the long field'),
  ],
  ball: [
    p('I∆ vi IV∆ ii7 V7 iii IV V', 'a story told slowly'),
    p('i VI III VII iv i V7 i', 'the ballad of the river', 'minor'),
    p('I iii IV iv I V7 vi V', 'a major tale, a minor turn'),
    p('i VII VI V7 VI VII i i9', 'a winter ballad', 'minor'),
    p('I V vi IV ii V7 I∆ I6', 'the long way round'),
    p('i9 iv7 VII7 III∆ VI∆ ii° V7b9 i9', 'through the circle and home', 'minor'),
    p('I∆ IV∆ iii7 vi9 ii7 V9 I9 I', 'open colours'),
    p('i V7 VI III iv i ii° V7', 'the old refrain', 'minor'),
  ],
  march: [
    w('i -12 0 3 7 12; VI -16 -4 0 3 8; iv -19 -7 -4 0 5; V⁷ -17 -5 -1 2 5; i· -24 0 3 7 12',
      'a slow procession that settles an octave deeper'),
    p('i iv i V7 i', 'a measured tread'),
    p('i VI iv i', 'the cortege'),
    p('i v i iv i V7', 'the long column'),
    p('i N i V7', 'a grave salute'),
    p('i VII7 VI∆ V7b9', 'the descent of banners'),
    p('i iv7 VI ii° V7b9 i', 'the night watch'),
    p('i III i VI i V7', 'a muffled drum'),
  ],
  etud: [
    p('vi7 ii7 V7 I∆', 'a study in fifths'),
    p('I vi IV ii V7 I', 'the cadence drill'),
    p('i iv VII III VI ii° V7 i', 'the full circle', 'minor'),
    p('I bVI I bIII I V7', 'borrowed colours'),
    p('I∆ iii7 vi9 IV∆ ii7 V9', 'extended light'),
    p('i iv VII III', 'a minor study', 'minor'),
    p('I6 ii7 iii7 IV∆ V9 vi9', 'the climbing scale'),
    p('vi V IV iii ii I', 'the falling scale'),
  ],
  organ: [
    p('i5 VII5 VI5 VII5', 'stone arches'),
    p('I5 IV5', 'the open fifth', 'major'),
    p('i5 III5 VII5 iv5', 'cloister'),
    p('I5 V5 IV5 V5', 'a bright nave', 'major'),
    p('i5 VI5 VII5 i5', 'vaulted'),
    p('i5 N5 i5 V5', 'the crypt'),
    p('I5 bVII5 IV5 I5', 'high windows', 'major'),
    p('i5 iv5 v5 i5', 'plainchant'),
    p('I∆ II I∆ II', 'lydian light', 'major'),
    p('i5 VII5', 'two stones'),
  ],
  pedal: [
    p('i9 VI∆', 'a slow pair'),
    p('I∆ IV∆', 'two open rooms', 'major'),
    p('i V7', 'held and released'),
    p('I9 vi9', 'a warm pair', 'major'),
    p('i iv9', 'the low ground'),
    p('I∆ bVII', 'a turning pedal', 'major'),
    p('i9 III∆', 'dusk into dark'),
    p('I6 ii7', 'gentle steps', 'major'),
    p('i VI iv', 'three shadows'),
    p('I Vsus IV∆', 'three lights', 'major'),
  ],
  chrom: [
    w('i -12 0 3 7 12; ↓1 -13 -1 3 7 12; ↓2 -14 -2 2 7 11; ↓3 -15 -3 2 5 11; ↓4 -16 -4 0 5 9; V -17 -5 -1 2 7',
      'lamento — the bass sinks by semitone'),
    w('i -12 0 3 7 12; ↑1 -12 0 4 7 12; ↑2 -12 0 4 8 12; ↑3 -12 1 5 8 13; ↑4 -12 2 5 9 14; ↑5 -10 2 5 9 14',
      'ascensio — the upper voices climb by semitone over a held bass'),
    w('S1 -12 0 3 7 12; S2 -14 -2 2 5 10; S3 -16 -4 0 3 8; S4 -18 -6 -2 1 6',
      'spirale — falling by whole tones'),
    w('V1 -12 0 4 7 14; V2 -13 -1 4 7 13; V3 -14 -2 3 6 12; V4 -15 -3 2 7 11',
      'vertige — outer voices close in by semitones around a held third'),
  ],
  drift: [
    w('I∆ -12 0 4 7 11; IV∆ -19 -7 -3 0 4; V7 -17 -5 -1 2 5; I7 -12 0 4 7 10',
      'major sevenths drifting home to a softened tonic'),
    w('i⁷ -12 0 3 7 10; VI∆ -16 -4 0 3 7; III -14 -2 3 7 10',
      'three minor colours that never quite cadence'),
    w('vi -15 -3 0 4 9; IV∆ -19 -7 -3 0 4; I6 -12 0 4 7 9; V -17 -5 -1 2 7',
      'a relative minor easing into an open sixth'),
    p('I IV II I', 'the lydian lift', 'major'),
    p('I∆ iii7 vi9 IV∆', 'slow clouds', 'major'),
    w('I⁹ -12 0 4 7 14; ↓ -14 -2 2 5 12; ↓↓ -16 -4 0 3 10; ↓ -14 -2 2 5 12',
      'the whole field sinks by whole tones and rises back'),
  ],
  nappe: [
    w('○ -12 7 11 14 18; ◑ -12 11 14 18 19', 'a ring of light around a held ground',
      { name: 'HALO', bloom: true, dwell: [2, 2] }),
    w('A♭∆9 -12 4 7 11 14; C♭∆9 -9 7 10 14 17', 'two wide tides, a minor third apart',
      { name: 'ESTUAIRE', bloom: true, dwell: [4, 4] }),
    w('G∆9 -12 -5 4 11 14; A6/G -12 -5 6 9 11; C∆♯11/G -12 -5 4 11 18; G6/9 -12 -5 4 9 14',
      'lydian colours circling over a fixed fifth', { name: 'ORBITE', bloom: true, dwell: [3, 3, 3, 3] }),
    w('E6/9 -12 4 7 9 14; E∆9 -12 4 7 11 14; E∆♯11 -12 4 7 14 18; E6/9 -12 4 7 9 14',
      'one chord turning its sheen, never leaving', { name: 'NACRE', bloom: true, dwell: [3, 3, 3, 3] }),
    w('B♭5⁹ -12 7 14 19; E♭∆7/B♭ -12 5 12 16; Gm11/B♭ -12 7 14 17; B♭6/9 -12 7 9 14',
      'four open voices over a horizon that does not move',
      { name: 'HORIZON', bloom: true, dwell: [4, 4, 4, 4] }),
    w('Fsus2⁶ -12 0 2 7 9; Dm11/F -12 0 4 7 14; B♭∆9/F -12 5 9 12 16; Csus2/F -12 2 7 9 14',
      'uneven dwell — each colour grows at its own pace', { name: 'LICHEN', bloom: true, dwell: [4, 7, 5, 8] }),
    w('D♭∆9 -12 4 7 11 14; A∆♯11 -16 0 4 7 18; F∆9 -8 4 8 11 15; D♭6/9 -12 4 7 9 14',
      'major thirds apart, like false suns around one', { name: 'PARHÉLIE', bloom: true, dwell: [4, 4, 4, 4] }),
    w('Am11 -12 7 9 10 14; Am11° -12 7 10 14 21', 'a dormant minor eleventh, barely stirring',
      { name: 'DORMANCE', bloom: true, dwell: [3, 3] }),
    w('E♭⁹ -12 4 7 12 14; D♭⁹ -14 2 5 12 14; B⁹ -16 0 3 12 14; D♭⁹ -14 2 5 12 14',
      'the ground steps down and back under a held crown', { name: 'MÉRIDIEN', bloom: true, dwell: [3, 3, 3, 3] }),
    w('C♯m9 -12 3 7 10 14; D♯m11/C♯ -10 3 7 10 14; E∆9/C♯ -9 4 7 11 14; F♯6/9/C♯ -7 4 9 11 16',
      'a bass that rises like water from its spring', { name: 'SOURCE', bloom: true, dwell: [3, 3, 3, 3] }),
  ],
};

function writtenChords(text) {
  return text.split(';').map((part) => {
    const [label, ...numbers] = part.trim().split(/\s+/u);
    return { label, offsets: numbers.map(Number) };
  });
}

function compileLibrary() {
  const suites = [];
  for (const family of FAMILIES) {
    LIBRARY[family.id].forEach((entry, index) => {
      const n = index + 1;
      const chords = entry.text !== undefined
        ? compileProgression(entry.text, entry.key ?? family.key)
        : writtenChords(entry.chords);
      const suite = {
        id: `${family.id}-${n}`,
        family: family.id,
        name: entry.name ?? `${family.name} ${ROMAN[index]}`,
        note: entry.note,
        chords: Object.freeze(chords.map((c) => Object.freeze({ label: c.label, offsets: Object.freeze(c.offsets) }))),
      };
      if (entry.bloom) suite.bloom = true;
      if (entry.dwell) suite.dwell = Object.freeze([...entry.dwell]);
      suites.push(Object.freeze(suite));
    });
  }
  return Object.freeze(suites);
}

/** The compiled library, in table order. */
export const SUITES = compileLibrary();

const BY_ID = new Map(SUITES.map((s) => [s.id, s]));

/** The suite with that id, or null. */
export function suiteById(id) {
  return (typeof id === 'string' && BY_ID.get(id)) || null;
}

/** The suites of one family, in library order. */
export function familySuites(familyId) {
  return SUITES.filter((s) => s.family === familyId);
}

/**
 * The canonical text of the reproduction-critical content of `suites`: ids, offsets,
 * bloom and dwell only (never names, notes, labels or table order).
 */
export function suiteMaterial(suites) {
  const items = suites.map((s) => {
    const chords = s.chords.map((c) => c.offsets.join(',')).join('|');
    const dwell = Array.isArray(s.dwell) ? s.dwell.join('.') : '';
    return `${s.id}=${chords}#${s.bloom === true ? '1' : '0'}@${dwell}`;
  });
  // Plain code-unit order (every character is ASCII).
  items.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return items.join(';');
}
