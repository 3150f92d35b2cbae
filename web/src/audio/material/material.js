// The material registry: recorded instruments as sets of pitched anchors, and the law that picks
// an anchor and a playback rate for a wanted pitch. Pure: the live engine and the offline
// renderer ask it the same question.

const anchor = (id, freq, trimDb) => Object.freeze(trimDb === undefined ? { id, freq } : { id, freq, trimDb });

const PAD_ORIGIN = 'synthesised · ULMA · analogue-style pad model';

export const MATERIALS = Object.freeze({
  prophet1: Object.freeze({
    id: 'prophet1', label: 'PROPHET I', kind: 'pad', tuning: 'declared', origin: PAD_ORIGIN,
    note: 'detuned saw and pulse voices through a ladder low-pass; 60 s loops',
    // The real-pad carrier loops the whole decoded buffer, so the length is only advisory here.
    loopSecondsDeferred: 60,
    anchors: Object.freeze([
      anchor('prophet_sub', 32.70), anchor('prophet_grave', 65.41), anchor('prophet_bas', 130.81),
      anchor('prophet_haut', 261.63), anchor('prophet_aigu', 523.25),
    ]),
  }),
  prophet1Strike: Object.freeze({
    id: 'prophet1Strike', label: 'PROPHET I · STRIKE', kind: 'struck', tuning: 'declared', origin: PAD_ORIGIN,
    note: 'the same voices, plucked: one take per anchor, never looped',
    anchors: Object.freeze([
      anchor('prophet_strike_sub', 32.70), anchor('prophet_strike_grave', 65.41),
      anchor('prophet_strike_med', 130.81), anchor('prophet_strike_aigu', 523.25),
    ]),
  }),
  prophet2: Object.freeze({
    id: 'prophet2', label: 'PROPHET II', kind: 'pad', tuning: 'measured', origin: PAD_ORIGIN,
    note: 'a second, brighter pad voice; 60 s loops',
    loopSeconds: 60,
    anchors: Object.freeze([
      anchor('prophet2_sub', 32.70), anchor('prophet2_basse', 65.46), anchor('prophet2_basmed', 130.83),
      anchor('prophet2_hautmed', 261.80), anchor('prophet2_aigu', 523.88),
    ]),
  }),
  steinway: Object.freeze({
    id: 'steinway', label: 'STEINWAY', kind: 'struck', tuning: 'measured',
    origin: 'synthesised · ULMA · additive piano model',
    note: 'stretched partials, paired strings and a two-stage decay',
    anchors: Object.freeze([
      anchor('steinway_c2', 65.65, -1.9), anchor('steinway_c3', 131.19, -2.2),
      anchor('steinway_c4', 262.46, 0), anchor('steinway_c5', 524.30, 2.2),
    ]),
  }),
});

export const MATERIAL_IDS = Object.freeze(Object.keys(MATERIALS));

export function getMaterial(material) {
  const m = typeof material === 'string' ? (Object.hasOwn(MATERIALS, material) ? MATERIALS[material] : null) : material;
  if (!m || !Array.isArray(m.anchors) || m.anchors.length === 0) {
    const id = typeof material === 'string' ? material : material && material.id;
    throw new Error(`unknown material: ${id}`);
  }
  return m;
}

// Ties go to the lower anchor: shifting a sample down keeps more of the instrument's body.
export function nearestAnchor(material, hz) {
  const m = getMaterial(material);
  let best = m.anchors[0];
  let bestDist = Math.abs(Math.log2(hz / best.freq));
  for (const a of m.anchors.slice(1)) {
    const d = Math.abs(Math.log2(hz / a.freq));
    if (d < bestDist - 1e-12) {
      best = a;
      bestDist = d;
    }
  }
  return best;
}

export function stretchSemitones(material, hz) {
  return 12 * Math.log2(hz / nearestAnchor(material, hz).freq);
}

export function resolve(material, hz) {
  const m = getMaterial(material);
  const a = nearestAnchor(m, hz);
  return {
    material: m.id,
    anchor: a.id,
    file: `${a.id}.ogg`,
    rate: hz / a.freq,
    trimDb: a.trimDb || 0,
    loop: m.kind === 'pad',
    loopSeconds: m.loopSeconds || 0,
    stretchSemitones: 12 * Math.log2(hz / a.freq),
  };
}

export function trimGain(db) {
  return 10 ** (db / 20);
}
