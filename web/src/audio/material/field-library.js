// Field-library layers of the live engine: looping bank files stacked into the source bus.
// A layer's slot is claimed at the call, before its audio arrives, so the bench sees it as
// active at once and two adds of one id never load twice.
import { decodeCompatibleAudio } from './audio-asset.js';
import { toFinite } from '../param-guard.js';
import { clamp } from '../../util/numbers.js';

export const LAYER_SCALE = 0.7;

function layers(engine) {
  if (!engine._ambience) engine._ambience = new Map();
  return engine._ambience;
}

function levelOf(engine, op, v, fallback) {
  const n = toFinite(v);
  if (n === null) {
    engine._warn(op, `${op} used ${fallback} for a non-finite level: ${String(v)}`);
    return fallback;
  }
  return clamp(n);
}

export async function ambienceAdd(engine, id, url, level = 0.5) {
  const nodes = engine._build();
  const map = layers(engine);
  const lv = levelOf(engine, 'ambienceAdd', level, 0.5);
  if (map.has(id)) {
    ambienceSetLevel(engine, id, lv);
    return true;
  }
  const slot = { source: null, gain: null, level: lv, url, loading: true };
  map.set(id, slot);
  let buf;
  try {
    buf = await decodeCompatibleAudio(engine.ctx, url);
  } catch (e) {
    // A layer that cannot load stays claimed, listed and silent, marked as failed, until it
    // is removed (and may then be added again).
    if (map.get(id) === slot) {
      slot.loading = false;
      slot.failed = true;
      engine._warn(`ambienceAdd:${id}`, `the field layer ${id} did not load: ${e && e.message}`);
    }
    throw e;
  }
  if (map.get(id) !== slot) return false; // removed while loading
  const ctx = engine.ctx;
  const now = ctx.currentTime;
  const source = ctx.createBufferSource();
  source.buffer = buf;
  source.loop = true;
  const gain = ctx.createGain();
  gain.gain.value = 0;
  source.connect(gain);
  gain.connect(nodes.ambGain);
  source.start(now);
  engine.params.to(gain.gain, slot.level * LAYER_SCALE, now, 1.2, 'ambience.level');
  Object.assign(slot, { source, gain, loading: false });
  return true;
}

export function ambienceRemove(engine, id) {
  const map = layers(engine);
  const slot = map.get(id);
  if (!slot) return;
  map.delete(id);
  if (!slot.gain) return;
  const now = engine.ctx.currentTime;
  engine.params.to(slot.gain.gain, 0, now, 0.5, 'ambience.level');
  // Once faded out, the layer leaves the graph, and its decoded file goes with it.
  const { source, gain } = slot;
  source.onended = () => {
    try { source.disconnect(); gain.disconnect(); } catch {}
  };
  try { source.stop(now + 2.5); } catch {}
}

export function ambienceSetLevel(engine, id, v) {
  const slot = layers(engine).get(id);
  if (!slot) return;
  const n = toFinite(v);
  if (n === null) {
    engine._warn('ambienceSetLevel', `ambienceSetLevel ignored a non-finite level: ${String(v)}`);
    return;
  }
  slot.level = clamp(n);
  if (slot.gain) engine.params.to(slot.gain.gain, slot.level * LAYER_SCALE, engine.ctx.currentTime, 0.2, 'ambience.level');
}

export function ambienceClear(engine) {
  for (const id of [...layers(engine).keys()]) ambienceRemove(engine, id);
}

/** Every claimed layer, loading ones too; one that could not load carries `failed: true`. */
export function ambienceList(engine) {
  return [...layers(engine)].map(([id, s]) => ({ id, url: s.url, level: s.level, ...(s.failed ? { failed: true } : {}) }));
}
