// The camera reading a recipe carries (its séance vector) comes from outside like the rest
// of a token: each member is checked on its own, and one that is not a finite number takes
// the neutral reading's value, so a stored recipe never feeds NaN or Infinity onward; a
// number outside its range is brought to the nearest end of it.
/** The neutral reading: what a séance hears when nothing was read. */
export const NEUTRAL_READING = Object.freeze({ motility: 0.3, lux: 0.5, warmth: 0, respiration: null, respConfidence: 0, hour: 12, takenAt: null });
// Each member's range: a stored reading is clamped into it before it composes anything.
const RANGES = Object.freeze({ motility: [0, 1], lux: [0, 1], warmth: [-1, 1], respConfidence: [0, 1], hour: [0, 23 + 59 / 60] });
const NUMERIC = Object.keys(RANGES);
// A camera finds 6..30 a minute; a slower stored rate is left to the composer's own breath clamp.
const MAX_RESPIRATION = 30;
const clamp = (v, [lo, hi]) => Math.min(hi, Math.max(lo, v));

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The vector with every member checked and clamped to its range; other members are kept. */
export function checkReading(vector) {
  if (!isRecord(vector)) return vector;
  const out = { ...vector };
  for (const key of NUMERIC) out[key] = Number.isFinite(vector[key]) ? clamp(vector[key], RANGES[key]) : NEUTRAL_READING[key];
  // A rate of zero or below is no rate at all.
  const resp = vector.respiration;
  out.respiration = Number.isFinite(resp) && resp > 0 ? Math.min(resp, MAX_RESPIRATION) : null;
  const t = vector.takenAt;
  out.takenAt = typeof t === 'string' || Number.isFinite(t) ? t : null;
  return out;
}

/** The recipe with its séance reading checked (the same object when there is none). */
export function withCheckedReading(recipe) {
  if (!isRecord(recipe) || !isRecord(recipe.seance) || !isRecord(recipe.seance.vector)) return recipe;
  return { ...recipe, seance: { ...recipe.seance, vector: checkReading(recipe.seance.vector) } };
}
