// The sensing steps the protocol runs on every frame with hands, in order: observe, primary
// hand, pose stabilisation, mudra latch, the second hand's relation, smoothed signals and the
// motion accent. Each takes the protocol and updates its sensing fields.
import { observeHand, inferMudra } from './hand-pose.js';
import { clamp } from '../util/numbers.js';
import { timeAdjustedAlpha } from './hand-tracking-clock.js';

const POSE_HOLD = 0.18;
const RELATION_GRACE = 0.24;
const RELATION_SETTLE = 0.16;
const MUDRA_MIN_CONFIDENCE = 0.62;
const MUDRA_DURATION = Object.freeze({ 'M-01': 0.70, 'M-02': 0.90 });
const MUDRA_HOLD = 4;
const ACCENT_SPEED = 1.55;
const ACCENT_GAP = 0.42;
const ACCENT_LENGTH = 0.28;
const FIRST_READING_MS = 1000 / 30;

const planar = (a, b) => Math.hypot(a.sx - b.sx, a.py - b.py);

// A duration reached, with room for the float error of summed frame times.
export const progressOf = (elapsed, duration) => clamp((elapsed + 1e-9) / duration);

export function initialSensing() {
  return {
    pose: 'open',
    pendingPose: 'open',
    pendingSince: 0,
    primaryIndex: 0,
    anchor: null,
    signals: { pitch: 0.5, intensity: 0.35, span: 0.18 },
    lastPalm: null,
    signalTime: null,
    accent: { last: -Infinity, until: 0, played: false },
    relation: 'SOLO',
    relationHand: null,
    relationCandidate: null,
    relationCandidateSince: 0,
    secondSeenAt: -Infinity,
    relationGrace: false,
    bindRatio: null,
    mudra: { code: null, confidence: 0, meaning: '' },
    mudraCode: null,
    mudraStart: 0,
    mudraLatched: false,
    mudraProgress: 0,
    focusUntil: 0,
    unionUntil: 0,
  };
}

export function observe(p, hands) {
  p.observed = hands.map(observeHand).sort((a, b) => a.m.sx - b.m.sx);
  p.hands = p.observed.map((o) => o.lm);
}

export function choosePrimary(p) {
  const obs = p.observed;
  let index = obs.length - 1;
  if (obs.length > 1 && p.anchor) {
    let best = Infinity;
    obs.forEach((o, i) => {
      const d = planar(o.m, p.anchor);
      if (d < best) { best = d; index = i; }
    });
  }
  if (obs.length === 1) index = 0;
  p.primaryIndex = index;
  p.anchor = { sx: obs[index].m.sx, py: obs[index].m.py };
}

export function stabilisePose(p) {
  const word = p.primary.pose;
  if (word !== p.pendingPose) { p.pendingPose = word; p.pendingSince = p.now; }
  if (p.pendingPose !== p.pose && p.now - p.pendingSince + 1e-9 >= POSE_HOLD) p.pose = p.pendingPose;
}

export function latchMudra(p) {
  const read = inferMudra(p.observed);
  p.mudra = read;
  if (!read.code || read.confidence < MUDRA_MIN_CONFIDENCE) {
    p.mudraCode = null;
    p.mudraStart = 0;
    p.mudraLatched = false;
    p.mudraProgress = 0;
    return;
  }
  if (read.code !== p.mudraCode) {
    p.mudraCode = read.code;
    p.mudraStart = p.now;
    p.mudraLatched = false;
  }
  p.mudraProgress = progressOf(p.now - p.mudraStart, MUDRA_DURATION[read.code]);
  if (p.mudraProgress < 1 || p.mudraLatched) return;
  p.mudraLatched = true;
  if (read.code === 'M-01') {
    p.focusUntil = p.now + MUDRA_HOLD;
    p.intention = 'M-01 COMMITTED - FOCUS';
  } else {
    p.unionUntil = p.now + MUDRA_HOLD;
    p.intention = 'M-02 COMMITTED - UNION';
    if (p.phase === 'home') p.enterStation(1, 'M-02');
  }
}

function clearRelation(p) {
  p.relation = 'SOLO';
  p.relationHand = null;
  p.relationCandidate = null;
  p.relationGrace = false;
  p.bindRatio = null;
}

export function readRelation(p) {
  if (p.observed.length < 2) {
    if (p.relation !== 'SOLO' && p.now - p.secondSeenAt <= RELATION_GRACE) p.relationGrace = true;
    else clearRelation(p);
    return;
  }
  const other = p.observed.find((_, i) => i !== p.primaryIndex);
  p.relationHand = other;
  p.secondSeenAt = p.now;
  p.relationGrace = false;
  const word = other.pose === 'fist' ? 'BIND' : other.m.pinch > 0.6 ? 'COUNTERPOINT' : 'MIRROR';
  if (p.relation === 'SOLO') {
    p.relation = word;
    p.relationCandidate = null;
  } else if (word === p.relation) {
    p.relationCandidate = null;
  } else if (word !== p.relationCandidate) {
    p.relationCandidate = word;
    p.relationCandidateSince = p.now;
  } else if (p.now - p.relationCandidateSince + 1e-9 >= RELATION_SETTLE) {
    p.relation = word;
    p.relationCandidate = null;
  }
  if (p.relation !== 'BIND') p.bindRatio = null;
}

export function readSignals(p) {
  const m = p.primary.m;
  const elapsed = p.signalTime === null ? FIRST_READING_MS : (p.now - p.signalTime) * 1000;
  p.signalTime = p.now;
  const s = p.signals;
  s.pitch += (clamp(m.sx) - s.pitch) * timeAdjustedAlpha(0.22, elapsed);
  const size = Number.isFinite(m.size) ? m.size : 0.16;
  s.intensity += (clamp((size - 0.075) / 0.22) - s.intensity) * timeAdjustedAlpha(0.16, elapsed);
  if (p.observed.length >= 2) s.span = clamp(planar(p.observed[0].m, p.observed[1].m));
  else s.span += (0.18 - s.span) * timeAdjustedAlpha(0.12, elapsed);
}

export function readAccent(p) {
  const last = p.lastPalm;
  if (!last) return;
  const m = p.primary.m;
  const speed = planar(m, last) / Math.max(1 / 120, p.now - last.t);
  if (speed > ACCENT_SPEED && p.now - p.accent.last > ACCENT_GAP) {
    p.accent = { last: p.now, until: p.now + ACCENT_LENGTH, played: false };
  }
}

// What a frame without hands forgets; the signals, the stabilised pose and the mudra holds stay.
export function resetSensing(p) {
  p.anchor = null;
  p.lastPalm = null;
  p.signalTime = null;
  p.accent = { last: -Infinity, until: 0, played: false };
  clearRelation(p);
  p.relationCandidateSince = 0;
  p.secondSeenAt = -Infinity;
  p.mudra = { code: null, confidence: 0, meaning: '' };
  p.mudraCode = null;
  p.mudraStart = 0;
  p.mudraLatched = false;
  p.mudraProgress = 0;
  p.pendingSince = 0;
}
