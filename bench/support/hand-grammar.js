// One grammar step (landmarks → engine calls) measured over a scripted session of posed hands:
// HOME and its hover, every station by swipes, coarse play, pinched shaping, a fist that marks
// and inscribes, two hands in SPACE and NODES, the HOME corner. Browser-safe, so node and
// Chromium run the same measurement.
import { HandProtocol } from '../../web/src/hands/hand-protocol.js';
import { framesOf } from '../../test/support/hand-fixture.js';

const at = (pose, sx, py, extra = {}) => ({ pose, palm: [sx, py], ...extra });
const move = (pose, from, to, seconds, extra) => ({
  hands: (k) => [at(pose, from[0] + (to[0] - from[0]) * k, from[1] + (to[1] - from[1]) * k, extra)], seconds,
});
const swipe = (y) => move('open', [0.3, y], [0.62, y], 0.15);

const SESSION = [
  move('open', [0.6, 0.8], [0.25, 0.36], 1),
  { hands: [at('open', 0.25, 0.36)], seconds: 0.8 },
  move('open', [0.3, 0.6], [0.5, 0.45], 1.2),
  move('open', [0.5, 0.45], [0.35, 0.55], 1, { touch: { finger: 'index', gap: 0.1 } }),
  { hands: [at('fist', 0.35, 0.55)], seconds: 1.8 },
  { hands: [at('open', 0.3, 0.6)], seconds: 0.3 },
  swipe(0.6),
  { hands: (k) => [at('open', 0.3 + 0.1 * k, 0.5), at('open', 0.7, 0.5 - 0.2 * k)], seconds: 1.2 },
  { hands: [at('open', 0.3, 0.6)], seconds: 0.3 },
  swipe(0.6),
  move('claw', [0.6, 0.3], [0.4, 0.7], 1),
  { hands: [at('open', 0.3, 0.6)], seconds: 0.3 },
  swipe(0.6),
  move('peace', [0.6, 0.3], [0.4, 0.7], 0.8),
  { hands: (k) => [at('fist', 0.2, 0.5), at('open', 0.6 + 0.2 * k, 0.5, { touch: { finger: 'index', gap: 0.1 } })], seconds: 1 },
  { hands: [at('open', 0.1, 0.1)], seconds: 1 },
  { hands: [], seconds: 0.5 },
];

export function sessionFrames(count) {
  const frames = [];
  let startMs = 1000;
  while (frames.length < count) {
    const lap = framesOf(SESSION, { startMs });
    frames.push(...lap);
    startMs = lap[lap.length - 1].atMs + 1000 / 30;
  }
  return frames.slice(0, count);
}

// An engine that takes every call and does nothing: the grammar's own cost.
export function idleEngine() {
  const noop = () => {};
  return {
    engaged: true, voices: [{ freq: 136.1, level: 0.5 }, { freq: 204.15, level: 0.22 }, { freq: 272.2, level: 0.14 }],
    cutoff: 2600, resonance: 0.8, drive: 1.15, chamber: 0.32, echo: 0.18, suiteSpread: 0.5, sculpt: [],
    setCutoff: noop, setResonance: noop, setDrive: noop, setChamber: noop, setEcho: noop, setSuiteSpread: noop,
    setSculpt: noop, setVoice: noop, setBeat: noop, setBeatMode: noop, strike: () => Promise.resolve(true),
  };
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const pick = (s, p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];

// Times every step; also 100-frame batches, for clocks too coarse to time one step.
export function measureGrammar({ engine, count = 10000, warmup = 600, now = () => performance.now() }) {
  const frames = sessionFrames(count + warmup);
  const p = new HandProtocol();
  p.bind(engine);
  for (let i = 0; i < warmup; i++) p.ingest(frames[i].landmarks, frames[i].atMs);
  const each = new Array(count);
  const batches = [];
  let batchStart = now();
  for (let i = 0; i < count; i++) {
    const f = frames[warmup + i];
    const t0 = now();
    p.ingest(f.landmarks, f.atMs);
    each[i] = now() - t0;
    if ((i + 1) % 100 === 0) { const t = now(); batches.push((t - batchStart) / 100); batchStart = t; }
  }
  const s = sorted(each);
  const b = sorted(batches);
  let tick = Infinity;
  for (let i = 0, last = now(); i < 2000; i++) { const t = now(); if (t > last) { tick = Math.min(tick, t - last); last = t; } }
  return {
    frames: count,
    median: pick(s, 0.5), p95: pick(s, 0.95), max: s[s.length - 1],
    mean: each.reduce((a, v) => a + v, 0) / count,
    batchMedian: pick(b, 0.5), tick,
    marks: p.marks.length, phrases: p.recorder.phrases.length,
  };
}
