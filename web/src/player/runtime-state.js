// The listening layer: level, veil, room and beat a listener may touch, eased toward their
// targets and never persisted. Every load and RESTART returns it to the edition's own values.
import { clamp } from '../util/numbers.js';

const PLAYER_LEVEL_DEFAULT = 0.8;
export const PLAYER_RUNTIME_LIMITS = Object.freeze({
  level: Object.freeze({ min: 0, max: 1 }),
  veil: Object.freeze({ min: 0.45, max: 1.6 }),
  room: Object.freeze({ min: 0.4, max: 1.8 }),
  beat: Object.freeze({ min: 0, max: 40 }),
});
const BEAT_MODES = Object.freeze(['binaural', 'monaural', 'isochronic']);
const CUTOFF = Object.freeze({ min: 200, max: 8000 });
const SETTLE = 0.0006;
const EASED = ['level', 'veil', 'room'];

// A recipe value counts only when it converts to a finite number; null and "" do not, and
// neither does an object (converting one would call into it).
function finiteOrNull(value) {
  if (typeof value !== 'number' && typeof value !== 'string') return null;
  if (value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

export function authoredSnapshot(recipe) {
  const r = recipe && typeof recipe === 'object' ? recipe : {};
  const cutoff = finiteOrNull(r.cutoff);
  const chamber = finiteOrNull(r.chamber);
  const beat = finiteOrNull(r.beat);
  return Object.freeze({
    cutoff: cutoff === null ? null : clamp(cutoff, CUTOFF.min, CUTOFF.max),
    chamber: chamber === null ? null : clamp(chamber, 0, 1),
    beat: beat === null ? 0 : clamp(beat, 0, 40),
    beatMode: BEAT_MODES.includes(r.beatMode) ? r.beatMode : 'binaural',
  });
}

export function createPlayerRuntimeState() {
  let authored = authoredSnapshot(null);
  let lastRecipe = null;
  let target = null;
  let applied = null;

  const loadValues = () => ({ level: PLAYER_LEVEL_DEFAULT, veil: 1, room: 1, beat: authored.beat, beatMode: authored.beatMode });

  function values() {
    return {
      level: applied.level,
      veil: applied.veil,
      room: applied.room,
      beat: applied.beat,
      beatMode: applied.beatMode,
      cutoff: authored.cutoff === null ? null : clamp(authored.cutoff * applied.veil, CUTOFF.min, CUTOFF.max),
      chamber: authored.chamber === null ? null : clamp(authored.chamber * applied.room, 0, 1),
      // Whether an edition lies under the faders at all (none before the first load).
      open: lastRecipe !== null && lastRecipe !== undefined,
    };
  }

  function snapshot() {
    return Object.freeze({
      authored, target: Object.freeze({ ...target }), applied: Object.freeze({ ...applied }), values: Object.freeze(values()),
    });
  }

  function reset(recipe) {
    if (recipe !== undefined) lastRecipe = recipe;
    authored = authoredSnapshot(lastRecipe);
    target = loadValues();
    applied = loadValues();
    return snapshot();
  }

  function setTarget(key, value) {
    if (key === 'beatMode') {
      if (!BEAT_MODES.includes(value)) return false;
      target.beatMode = value;
      applied.beatMode = value;
      return true;
    }
    // Only the layer's own keys: a built-in member name (constructor, __proto__) is no key.
    const limits = Object.hasOwn(PLAYER_RUNTIME_LIMITS, key) ? PLAYER_RUNTIME_LIMITS[key] : null;
    const n = finiteOrNull(value);
    if (!limits || n === null) return false;
    target[key] = clamp(n, limits.min, limits.max);
    if (key === 'beat') applied.beat = target.beat;
    return true;
  }

  function step(factor = 0.22) {
    const k = clamp(Number(factor) || 0.22, 0.01, 1);
    let settled = true;
    for (const key of EASED) {
      const distance = target[key] - applied[key];
      if (Math.abs(distance) <= SETTLE) applied[key] = target[key];
      else { applied[key] += distance * k; settled = false; }
    }
    applied.beat = target.beat;
    applied.beatMode = target.beatMode;
    return { settled, ...values() };
  }

  function snap() {
    applied = { ...target };
    return values();
  }

  reset(null);
  return Object.freeze({ reset, setTarget, step, snap, values, snapshot });
}

// Pushes the applied values to the engine in the fixed order; cutoff and chamber only when the
// edition has them.
export function pushToEngine(engine, v) {
  engine.setMasterLevel(v.level);
  if (Number.isFinite(v.cutoff)) engine.setCutoff(v.cutoff);
  if (Number.isFinite(v.chamber)) engine.setChamber(v.chamber);
  engine.setBeatMode(v.beatMode);
  engine.setBeat(v.beat);
}
