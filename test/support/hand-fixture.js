// Poses a 21-point hand as the landmark kit reports it, and plays a sequence of poses at a frame
// rate. Browser-safe (no node imports), so the Chromium bench uses it too.
//
// A hand is described where the operator sees it (the display is a mirror):
//   palm       [sx, py] the palm centre in the mirrored unit square (default [0.5, 0.5])
//   size       wrist to middle-finger base, in image units (default 0.16)
//   rotation   radians, turning the hand in the image plane (default 0: fingers up)
//   handedness 'right' (default) or 'left': which side the thumb is on
//   flex       [thumb, index, middle, ring, pinky], 0 stretched … 1 folded (default all 0)
//   touch      { finger: 'index' | 'middle' | 'ring' | 'pinky', gap }: the thumb tip is put
//              `gap` hand sizes from that fingertip (a contact of (0.50 − gap)/0.34)
// or by a named pose: hand('fist', { palm: [0.3, 0.4] }).

export const FINGERS = Object.freeze(['thumb', 'index', 'middle', 'ring', 'pinky']);
const TIP = { index: 8, middle: 12, ring: 16, pinky: 20 };

// Flexions that read as each pose word with this geometry.
export const POSES = Object.freeze({
  open: [0, 0, 0, 0, 0],
  fist: [1, 1, 1, 1, 1],
  thumb: [0, 1, 1, 1, 1],
  point: [1, 0, 1, 1, 1],
  L: [0, 0, 1, 1, 1],
  peace: [1, 0, 0, 1, 1],
  three: [1, 0, 0, 0, 1],
  claw: [1, 0.82, 0.8, 0.75, 0.7],
  horns: [1, 0, 1, 1, 0],
});

// Hand-local geometry in units of the wrist-to-middle-base length, u across (toward the little
// finger), v along the hand toward the fingers. Bases: index, middle, ring, pinky.
const BASES = [[-0.30, 0.95], [0, 1], [0.25, 0.95], [0.45, 0.85]];
// Finger directions (splayed) and lengths of the three segments.
const DIRS = [[-0.22, 1], [0, 1], [0.18, 1], [0.38, 1]];
const SEGMENTS = [[0.62, 0.40, 0.33], [0.68, 0.44, 0.36], [0.62, 0.40, 0.33], [0.50, 0.32, 0.28]];
// Folding shortens a finger as the camera sees it (the tip tucks over the knuckles).
const FOLD = 0.62;
// The thumb: base, stretched tip and folded tip.
const THUMB_BASE = [-0.28, 0.22];
const THUMB_OUT = [-1.05, 0.88];
const THUMB_IN = [-0.12, 0.52];

const norm = ([u, v]) => { const l = Math.hypot(u, v); return [u / l, v / l]; };

function localHand(flex, touch) {
  const pts = new Array(21);
  pts[0] = [0, 0];
  for (let f = 0; f < 4; f++) {
    const base = BASES[f];
    const [du, dv] = norm(DIRS[f]);
    const k = 1 - FOLD * Math.min(1, Math.max(0, flex[f + 1] ?? 0));
    let u = base[0];
    let v = base[1];
    const first = 5 + 4 * f;
    pts[first] = [u, v];
    for (let s = 0; s < 3; s++) {
      u += du * SEGMENTS[f][s] * k;
      v += dv * SEGMENTS[f][s] * k;
      pts[first + 1 + s] = [u, v];
    }
  }
  const t = Math.min(1, Math.max(0, flex[0] ?? 0));
  let tip = [THUMB_OUT[0] + (THUMB_IN[0] - THUMB_OUT[0]) * t, THUMB_OUT[1] + (THUMB_IN[1] - THUMB_OUT[1]) * t];
  if (touch && TIP[touch.finger]) {
    const target = pts[TIP[touch.finger]];
    const gap = touch.gap ?? 0;
    // From the thumb's side of the fingertip, toward the thumb base.
    const [au, av] = norm([THUMB_BASE[0] - target[0], THUMB_BASE[1] - target[1]]);
    tip = [target[0] + au * gap, target[1] + av * gap];
  }
  pts[1] = THUMB_BASE;
  for (let s = 2; s <= 4; s++) {
    const k = (s - 1) / 3;
    pts[s] = [THUMB_BASE[0] + (tip[0] - THUMB_BASE[0]) * k, THUMB_BASE[1] + (tip[1] - THUMB_BASE[1]) * k];
  }
  return pts;
}

// The palm centre in local units: the mean of the wrist and the four bases.
const CENTRE = [0, 1, 2, 3].reduce((a, f) => [a[0] + BASES[f][0] / 5, a[1] + BASES[f][1] / 5], [0, 0]);

export function poseHand(spec = {}) {
  const { palm = [0.5, 0.5], size = 0.16, rotation = 0, handedness = 'right', touch = null } = spec;
  const flex = spec.flex ?? (spec.pose ? POSES[spec.pose] : POSES.open);
  if (!flex) throw new Error(`unknown pose ${spec.pose}`);
  const local = localHand(flex, touch);
  // The camera sees the hand unmirrored: a right hand's thumb is on the operator's left as
  // displayed, which in image x is the right.
  const side = handedness === 'left' ? -1 : 1;
  const cos = Math.cos(rotation);
  const sin = Math.sin(rotation);
  const cx = 1 - palm[0];
  const cy = palm[1];
  return local.map(([u, v]) => {
    const lu = (u - CENTRE[0]) * side;
    const lv = v - CENTRE[1];
    // Image: x grows to the camera's right, y downward; fingers point up (−y) at rotation 0.
    const ix = -lu;
    const iy = -lv;
    return {
      x: cx + (ix * cos - iy * sin) * size,
      y: cy + (ix * sin + iy * cos) * size,
      z: 0,
    };
  });
}

// A named pose with options, or a full spec.
export function hand(pose, options = {}) {
  return poseHand(typeof pose === 'string' ? { ...options, pose } : pose);
}

// Frames of a sequence of steps, each { hands, seconds } where hands is a list of hand specs
// (or landmark lists) or a function k → that list, k running 0…1 over the step. Frames are
// 1000/fps ms apart from startMs; times are whole-number-safe sums, not accumulated floats.
export function framesOf(steps, { fps = 30, startMs = 1000 } = {}) {
  const frames = [];
  const dt = 1000 / fps;
  let n = 0;
  for (const step of steps) {
    const count = Math.max(1, Math.round(step.seconds * fps));
    for (let i = 0; i < count; i++) {
      const k = count === 1 ? 1 : i / (count - 1);
      const list = typeof step.hands === 'function' ? step.hands(k) : step.hands;
      const landmarks = (list || []).map((h) => (Array.isArray(h) ? h : poseHand(h)));
      frames.push({ atMs: startMs + n * dt, landmarks, step: step.label ?? null });
      n++;
    }
  }
  return frames;
}

// Feeds a sequence to a protocol; `onFrame(protocol, frame)` sees the state after each frame.
export function play(protocol, steps, options = {}, onFrame = null) {
  const frames = framesOf(steps, options);
  for (const f of frames) {
    protocol.ingest(f.landmarks, f.atMs, options.aspect ?? 1);
    if (onFrame) onFrame(protocol, f);
  }
  return frames.length ? frames[frames.length - 1].atMs : options.startMs ?? 1000;
}
