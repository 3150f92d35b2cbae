// The carrier's beat: binaural (one tone per ear), monaural (both tones in both ears) and
// isochronic (one tone gated at the beat rate by a rounded square).
import { BEAT_MAX } from '../constants.js';
import { toFinite } from '../param-guard.js';

const BEAT_EARS = Object.freeze({
  binaural: Object.freeze({ pL: -1, pR: 1, gL: 0.5, gR: 0.5 }),
  monaural: Object.freeze({ pL: 0, pR: 0, gL: 0.5, gR: 0.5 }),
  isochronic: Object.freeze({ pL: 0, pR: 0, gL: 1, gR: 0 }),
});

// Anything that is not a number is 0; then 0..BEAT_MAX.
export function coerceBeat(b) {
  const n = toFinite(b);
  return n === null ? 0 : Math.min(BEAT_MAX, Math.max(0, n));
}

function gateFor(mode, beat) {
  return mode === 'isochronic' && beat > 0 ? { base: 0.5, depth: 0.5 } : { base: 1, depth: 0 };
}

// The right ear's offset above the carrier; in isochronic mode the right tone is silent anyway.
export function beatOffset(engine) { return engine.beatMode === 'isochronic' ? 0 : engine.beat; }

function applyGate(engine, now) {
  const gate = engine.nodes.voiceNodes[0].gate;
  const { base, depth } = gateFor(engine.beatMode, engine.beat);
  engine.params.to(gate.gate.gain, base, now, 0.1, 'gate');
  engine.params.to(gate.depth.gain, depth, now, 0.1, 'gate.depth');
}

export function applyBeat(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  const carrier = n.voiceNodes[0];
  const f = engine._sane('voice.freq', engine.voices[0].freq, 136.1);
  engine.params.to(carrier.main[1].frequency, f + beatOffset(engine), now, 0.15, 'beat');
  engine.params.to(carrier.gate.lfo.frequency, Math.max(0.5, engine.beat), now, 0.1, 'beat.gate');
  if (engine.beatMode === 'isochronic') applyGate(engine, now);
}

export function applyBeatMode(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  const ears = n.voiceNodes[0].beatEars;
  const set = BEAT_EARS[engine.beatMode];
  for (const key of ['pL', 'pR']) engine.params.to(ears[key].pan, set[key], now, 0.1, 'beat.pan');
  for (const key of ['gL', 'gR']) engine.params.to(ears[key].gain, set[key], now, 0.1, 'beat.ear');
  applyGate(engine, now);
}
