// What one hand's 21 landmarks say: palm, size, openness, pinch, finger extensions, a pose word,
// the strongest finger-to-thumb contact, and the two mudras read over the sorted hands.
// Pure: the same landmarks always give the same reading. Only x and y are read.
import { clamp } from '../util/numbers.js';

export const HAND_CONNECTIONS = Object.freeze([
  [0, 1], [1, 2], [2, 3], [3, 4], [0, 5], [5, 6], [6, 7], [7, 8], [5, 9], [9, 10], [10, 11],
  [11, 12], [9, 13], [13, 14], [14, 15], [15, 16], [13, 17], [17, 18], [18, 19], [19, 20], [0, 17],
].map((bone) => Object.freeze(bone)));

// Tips of thumb, index, middle, ring and pinky.
const TIPS = [4, 8, 12, 16, 20];
// The fingers a contact with the thumb is read on, in their order of precedence.
const CONTACT_FINGERS = Object.freeze([['index', 8], ['middle', 12], ['ring', 16], ['pinky', 20]]);

const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

// How close a fingertip is to the thumb tip, 1 within 0.16 hand sizes, 0 from 0.50 apart.
const contactOf = (gap, size) => clamp((0.50 - gap / size) / 0.34);

export function handMetrics(lm) {
  const px = (lm[0].x + lm[5].x + lm[9].x + lm[13].x + lm[17].x) / 5;
  const py = (lm[0].y + lm[5].y + lm[9].y + lm[13].y + lm[17].y) / 5;
  const size = dist(lm[9], lm[0]) + 1e-6;
  const palm = { x: px, y: py };
  const openness = (dist(lm[8], palm) + dist(lm[12], palm) + dist(lm[16], palm) + dist(lm[20], palm)) / 4 / size;
  const pinch = contactOf(dist(lm[4], lm[8]), size);
  return { px, py, sx: 1 - px, size, openness, pinch };
}

export function fingerExtensions(lm, m = handMetrics(lm)) {
  const palm = { x: m.px, y: m.py };
  return TIPS.map((tip) => dist(lm[tip], palm) / m.size);
}

export function classifyHandPose(ext) {
  const thumb = ext[0] > 0.95;
  const raised = [1, 2, 3, 4].map((i) => ext[i] > 1.05);
  const [index, middle, ring] = raised;
  if ([1, 2, 3, 4].every((i) => ext[i] > 0.80 && ext[i] <= 1.05)) return 'claw';
  const count = raised.filter(Boolean).length;
  if (count === 0) return thumb ? 'thumb' : 'fist';
  if (count === 1 && index) return thumb ? 'L' : 'point';
  if (count === 2 && index && middle) return 'peace';
  if (count === 3 && index && middle && ring) return 'three';
  if (count === 4) return 'open';
  return ['point', 'peace', 'three'][count - 1];
}

// The strongest finger-to-thumb contact of an observed hand. A fist reads no finger, so a
// closed hand never addresses anything.
export function strongestContact(hand) {
  if (!hand || !hand.lm || hand.pose === 'fist') return { finger: null, contact: 0 };
  const lm = hand.lm;
  const size = Number.isFinite(hand.m?.size) && hand.m.size > 0 ? hand.m.size : 0.16;
  let finger = null;
  let contact = 0;
  for (const [name, tip] of CONTACT_FINGERS) {
    const c = contactOf(dist(lm[4], lm[tip]), size);
    if (c > contact) { finger = name; contact = c; }
  }
  return { finger, contact };
}

// The observed record of one hand: landmarks, metrics, extensions and this frame's pose word.
export function observeHand(lm) {
  const m = handMetrics(lm);
  const ext = fingerExtensions(lm, m);
  return { lm, m, ext, pose: classifyHandPose(ext) };
}

const NO_MUDRA = Object.freeze({ code: null, confidence: 0, meaning: '' });

export function inferMudra(hands) {
  if (!hands || hands.length === 0) return { ...NO_MUDRA };
  const first = hands[0];
  const long = [2, 3, 4].filter((i) => first.ext[i] > 1.04).length;
  const focus = clamp((first.m.pinch - 0.58) / 0.30) * long / 3;
  if (focus > 0.58) return { code: 'M-01', confidence: focus, meaning: 'FOCUS' };
  if (hands.length >= 2) {
    const a = hands[0].m;
    const b = hands[1].m;
    const span = Math.hypot(a.sx - b.sx, a.py - b.py);
    const openness = clamp((Math.min(a.openness, b.openness) - 0.82) / 0.55);
    const union = clamp((0.23 - span) / 0.14) * openness;
    if (union > 0.55) return { code: 'M-02', confidence: union, meaning: 'UNION' };
  }
  return { ...NO_MUDRA };
}
