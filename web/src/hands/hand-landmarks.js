// The landmark kit's result is outside input: a frame is read once here, and a frame that is
// not up to two hands of 21 finite points is dropped whole, so no NaN ever reaches the grammar
// or an AudioParam.

export const LANDMARK_COUNT = 21;
export const MAX_HANDS = 2;

export const DROP_REASONS = Object.freeze(['not-a-list', 'too-many-hands', 'missing-point', 'non-finite']);

const finite = Number.isFinite;

// → { hands } with clean copies {x, y, z} of every point, or { drop } naming why.
// No result at all (null or undefined) is a frame without hands.
export function readLandmarkFrame(landmarks) {
  if (landmarks === null || landmarks === undefined) return { hands: [] };
  if (!Array.isArray(landmarks)) return { drop: 'not-a-list' };
  if (landmarks.length > MAX_HANDS) return { drop: 'too-many-hands' };
  const hands = [];
  for (const hand of landmarks) {
    if (!Array.isArray(hand) || hand.length !== LANDMARK_COUNT) return { drop: 'missing-point' };
    const points = new Array(LANDMARK_COUNT);
    for (let i = 0; i < LANDMARK_COUNT; i++) {
      const p = hand[i];
      if (p === null || typeof p !== 'object') return { drop: 'missing-point' };
      const { x, y } = p;
      const z = p.z === undefined ? 0 : p.z;
      if (!finite(x) || !finite(y) || !finite(z)) return { drop: 'non-finite' };
      points[i] = { x, y, z };
    }
    hands.push(points);
  }
  return { hands };
}
