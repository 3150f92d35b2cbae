// The camera reading a recipe carries (its séance vector) comes from outside like the rest
// of a token: each member is checked on its own, and one that is not a finite number takes
// the neutral reading's value, so a stored recipe never feeds NaN or Infinity onward; a
// number outside its range is brought to the nearest end of it.
import { clamp } from '../util/numbers.js';

/** The neutral reading: what a séance hears when nothing was read. */
export const NEUTRAL_READING = Object.freeze({ motility: 0.3, lux: 0.5, warmth: 0, respiration: null, respConfidence: 0, hour: 12, takenAt: null });
// Each member's range: a stored reading is clamped into it before it composes anything.
const RANGES = Object.freeze({ motility: [0, 1], lux: [0, 1], warmth: [-1, 1], respConfidence: [0, 1], hour: [0, 23 + 59 / 60] });
// A camera finds 6..30 a minute; a slower stored rate is left to the composer's own breath clamp.
const MAX_RESPIRATION = 30;

// A take's time as it writes it (ISO 8601 UTC): the reading line reads its hour and minute
// from characters 12 to 16, so any other text or number is no time.
const ISO_TIME = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d)(?::(\d\d)(?:\.\d{1,3})?)?Z$/;
// A date that does not exist (31 February, hour 24) is no time: the parser would roll it over.
function isoTime(v) {
  const m = typeof v === 'string' ? ISO_TIME.exec(v) : null;
  if (!m) return false;
  const [y, mo, d, h, mi, sec = 0] = m.slice(1).map((x) => (x === undefined ? undefined : Number(x)));
  const at = new Date(Date.UTC(y, mo - 1, d, h, mi, sec));
  return at.getUTCFullYear() === y && at.getUTCMonth() === mo - 1 && at.getUTCDate() === d
    && at.getUTCHours() === h && at.getUTCMinutes() === mi && at.getUTCSeconds() === sec;
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The vector with every member checked and clamped to its range; no other member is kept. */
export function checkReading(vector) {
  if (!isRecord(vector)) return vector;
  // Only the reading's own members: anything else a token carries is outside input, unchecked.
  const out = {};
  for (const key of Object.keys(NEUTRAL_READING)) {
    const v = vector[key];
    if (Object.hasOwn(RANGES, key)) out[key] = Number.isFinite(v) ? clamp(v, ...RANGES[key]) : NEUTRAL_READING[key];
    // A rate of zero or below is no rate at all.
    else if (key === 'respiration') out[key] = Number.isFinite(v) && v > 0 ? Math.min(v, MAX_RESPIRATION) : null;
    else out[key] = isoTime(v) ? v : null;
  }
  return out;
}

/** The recipe with its séance reading checked (the same object when there is none). */
export function withCheckedReading(recipe) {
  if (!isRecord(recipe) || !isRecord(recipe.seance) || !isRecord(recipe.seance.vector)) return recipe;
  return { ...recipe, seance: { ...recipe.seance, vector: checkReading(recipe.seance.vector) } };
}
