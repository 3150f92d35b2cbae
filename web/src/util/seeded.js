// The seeded generators and the rounding rule every reproducible value depends on.
// One copy for the whole front end: recipes, plates and moments must sound the same everywhere.

const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

/** FNV-1a 32-bit over the UTF-16 code units of `text`, as an unsigned integer. */
export function fnv1a32(text) {
  const s = String(text);
  let h = FNV_OFFSET;
  for (let i = 0; i < s.length; i += 1) {
    h ^= s.charCodeAt(i);
    h = Math.imul(h, FNV_PRIME);
  }
  return h >>> 0;
}

/** The same hash written as eight lower-case hexadecimal digits. */
export function fnv1aHex(text) {
  return fnv1a32(text).toString(16).padStart(8, '0');
}

/** Mulberry32 from a 32-bit seed: each call answers the next number in [0, 1). */
export function mulberry32(seed) {
  let a = Number(seed) >>> 0;
  return function next() {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t = (t + Math.imul(t ^ (t >>> 7), t | 61)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const LCG_MUL = 1103515245;
const LCG_ADD = 12345;
const LCG_MOD = 2147483648; // 2^31

/**
 * One step of seed × 1103515245 + 12345 mod 2^31, computed in doubles on purpose: the product
 * and the sum are each rounded to a double, and the remainder is taken of that exact double.
 * Integer arithmetic (BigInt, imul) gives another sequence from the second step on.
 */
export function lcgStep(seed) {
  const r = (seed * LCG_MUL + LCG_ADD) % LCG_MOD;
  return r < 0 ? r + LCG_MOD : r;
}

/** Nearest integer, halves toward positive infinity (2.5 → 3, −0.5 → 0, never −0). */
export function roundHalfUp(x) {
  return Math.round(x) + 0;
}

/** `x` rounded to `decimals` places by the same rule (2 for hertz: 440.125 → 440.13). */
export function roundTo(x, decimals) {
  const f = 10 ** decimals;
  return roundHalfUp(x * f) / f;
}

/** The export stamp: UTC ISO time with ":" and "." as "-", first 19 characters (2026-03-01T09-31-05). */
export function exportStamp(date = new Date()) {
  return date.toISOString().replace(/[:.]/g, '-').slice(0, 19);
}
