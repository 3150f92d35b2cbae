// The roman-numeral chord grammar of the suite library: one voicing rule for every
// symbol, so the whole library shares one voice (bass, root, upper tones, crown).

/** Semitones above the suite root of each degree a key can read. */
const DEGREE_TABLES = Object.freeze({
  minor: Object.freeze({ i: 0, N: 1, ii: 2, III: 3, iv: 5, v: 7, V: 7, VI: 8, VII: 10 }),
  major: Object.freeze({
    I: 0, N: 1, II: 2, ii: 2, bIII: 3, iii: 4, IV: 5, iv: 5,
    V: 7, v: 7, bVI: 8, vi: 9, bVII: 10, vii: 11,
  }),
});

const PEDAL = '/P';
// A degree ("N", or an optional "b" and a run of I/V/i/v), an optional diminished
// mark, then any suffix.
const SYMBOL_SHAPE = /^(N|b?[IViv]+)(°?)(.*)$/su;

/**
 * Compiles one chord symbol read in `key` ("minor" or "major") into a chord record
 * {label, offsets}. Throws on a symbol without the grammar's shape or a degree the
 * key does not hold.
 */
export function compileChord(symbol, key) {
  const text = String(symbol);
  const pedal = text.endsWith(PEDAL);
  const body = pedal ? text.slice(0, -PEDAL.length) : text;
  const shape = SYMBOL_SHAPE.exec(body);
  if (!shape) throw new Error(`bad chord symbol: ${text}`);
  const [, degree, dim, suffix] = shape;
  const table = DEGREE_TABLES[key];
  if (!table || !Object.hasOwn(table, degree)) {
    throw new Error(`degree ${degree} not in ${key}: ${text}`);
  }

  // Degrees from the fourth upward sit below the root.
  let r = table[degree];
  if (r >= 5) r -= 12;

  const major = degree === 'N' || degree.startsWith('b') || degree[0] === degree[0].toUpperCase();
  let tones;
  if (suffix.includes('5')) tones = [0, 7, 12];
  else if (dim) tones = [0, 3, 6];
  else if (suffix.includes('sus')) tones = [0, 5, 7];
  else tones = major ? [0, 4, 7] : [0, 3, 7];

  if (suffix.includes('∆')) tones.push(11);
  else if (suffix.includes('7')) tones.push(10);
  if (suffix.includes('b9')) tones.push(13);
  else if (suffix.includes('9')) tones.push(14);
  if (suffix.includes('6')) tones.push(9);

  let offsets;
  if (tones.length <= 3) offsets = [r - 12, r, r + tones[1], r + tones[2], r + 12];
  else if (tones.length === 4) offsets = [r - 12, r, r + tones[1], r + tones[2], r + tones[3]];
  // Five or more tones: the root leaves the upper voices, the bass carries it.
  else offsets = [r - 12, r + tones[1], r + tones[2], r + tones[3], r + tones[4]];

  if (pedal) offsets[0] = -12;
  offsets = [...new Set(offsets)];

  return { label: pedal ? `${body}·P` : text, offsets };
}

/** Compiles a progression of white-space separated symbols. */
export function compileProgression(text, key) {
  return text.trim().split(/\s+/u).map((symbol) => compileChord(symbol, key));
}
