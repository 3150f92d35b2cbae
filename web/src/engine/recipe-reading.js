// The camera reading a recipe carries (its séance vector) comes from outside like the rest
// of a token: each member is checked on its own, and one that is not a finite number takes
// the neutral reading's value, so a stored recipe never feeds NaN or Infinity onward.
/** The neutral reading: what a séance hears when nothing was read. */
export const NEUTRAL_READING = Object.freeze({ motility: 0.3, lux: 0.5, warmth: 0, respiration: null, respConfidence: 0, hour: 12, takenAt: null });
const NUMERIC = ['motility', 'lux', 'warmth', 'respConfidence', 'hour'];

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The vector with every member checked; other members are kept as they are. */
export function checkReading(vector) {
  if (!isRecord(vector)) return vector;
  const out = { ...vector };
  for (const key of NUMERIC) out[key] = Number.isFinite(vector[key]) ? vector[key] : NEUTRAL_READING[key];
  out.respiration = Number.isFinite(vector.respiration) ? vector.respiration : null;
  const t = vector.takenAt;
  out.takenAt = typeof t === 'string' || Number.isFinite(t) ? t : null;
  return out;
}

/** The recipe with its séance reading checked (the same object when there is none). */
export function withCheckedReading(recipe) {
  if (!isRecord(recipe) || !isRecord(recipe.seance) || !isRecord(recipe.seance.vector)) return recipe;
  return { ...recipe, seance: { ...recipe.seance, vector: checkReading(recipe.seance.vector) } };
}
