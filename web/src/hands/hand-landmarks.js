// The landmark kit's result is outside input: a frame is read once here, and a frame that is
// not up to two hands of 21 points a camera frame can hold is dropped whole, so no NaN ever
// reaches the grammar or an AudioParam (finite alone is not enough: ±1e308 overflows to NaN
// in the first distance taken).

const LANDMARK_COUNT = 21;
const MAX_HANDS = 2;

// Image-normalised: a fingertip may lie beyond the picture's edge, but not more than a whole
// frame beyond it; depth is on the scale of x.
const FRAME_REACH = Object.freeze({ min: -1, max: 2, depth: 2 });

const finite = Number.isFinite;
const inReach = (x, y, z) => x >= FRAME_REACH.min && x <= FRAME_REACH.max && y >= FRAME_REACH.min && y <= FRAME_REACH.max
  && Math.abs(z) <= FRAME_REACH.depth;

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
      if (!inReach(x, y, z)) return { drop: 'out-of-frame' };
      points[i] = { x, y, z };
    }
    hands.push(points);
  }
  return { hands };
}
