// The ghost hands the tutor and the codex draw: three poses in a unit box (wrist at 0.50, 0.95)
// and the moves between them.
const P = (x, y) => Object.freeze({ x, y, z: 0 });
const OPEN = Object.freeze([
  P(0.50, 0.95), P(0.38, 0.85), P(0.30, 0.75), P(0.25, 0.66), P(0.21, 0.58),
  P(0.44, 0.62), P(0.43, 0.48), P(0.42, 0.38), P(0.42, 0.30),
  P(0.52, 0.60), P(0.53, 0.44), P(0.53, 0.33), P(0.53, 0.25),
  P(0.60, 0.62), P(0.62, 0.47), P(0.63, 0.37), P(0.63, 0.30),
  P(0.67, 0.66), P(0.70, 0.54), P(0.72, 0.46), P(0.73, 0.40),
]);
const FIST = Object.freeze([
  P(0.50, 0.95), P(0.39, 0.85), P(0.36, 0.76), P(0.43, 0.72), P(0.50, 0.71),
  P(0.44, 0.62), P(0.43, 0.55), P(0.45, 0.63), P(0.46, 0.67),
  P(0.52, 0.60), P(0.53, 0.53), P(0.54, 0.62), P(0.54, 0.67),
  P(0.60, 0.62), P(0.61, 0.56), P(0.61, 0.63), P(0.60, 0.68),
  P(0.67, 0.66), P(0.68, 0.61), P(0.67, 0.66), P(0.66, 0.68),
]);
const PINCH = Object.freeze([
  P(0.50, 0.95), P(0.38, 0.85), P(0.33, 0.74), P(0.36, 0.63), P(0.40, 0.56),
  P(0.44, 0.62), P(0.42, 0.52), P(0.40, 0.52), P(0.40, 0.55),
  P(0.52, 0.60), P(0.53, 0.45), P(0.53, 0.34), P(0.53, 0.26),
  P(0.60, 0.62), P(0.62, 0.48), P(0.63, 0.38), P(0.63, 0.31),
  P(0.67, 0.66), P(0.70, 0.55), P(0.72, 0.47), P(0.73, 0.41),
]);
export const GHOST_POSES = Object.freeze({ open: OPEN, fist: FIST, pinch: PINCH });

/** The open pose with the thumb and one fingertip (8, 12, 16 or 20) brought together. */
export function fingerPinchPose(tip) {
  const pose = OPEN.map((p) => ({ ...p }));
  const a = pose[4];
  const b = pose[tip];
  const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  const toward = (p, k) => ({ x: p.x + (mid.x - p.x) * k, y: p.y + (mid.y - p.y) * k, z: 0 });
  pose[4] = toward(a, 0.9);
  pose[tip] = toward(b, 0.9);
  pose[tip - 1] = toward(pose[tip - 1], 0.5);
  return pose;
}

export const lerpPose = (a, b, t) => a.map((p, i) => ({ x: p.x + (b[i].x - p.x) * t, y: p.y + (b[i].y - p.y) * t, z: 0 }));

/** The pose an étude teaches. */
export const etudePose = (e) => (e.name === 'FIST' ? FIST : e.name === 'PINCH' ? PINCH : OPEN);
