// The five-voice suite pool (glide and bloom, never a strike), the pedal duck of the bank,
// the bass, figure notes, stem levels and the metronome tick.
import { SUITE_LEVELS, POOL_SIZE } from '../constants.js';
import { applyWave } from './waves.js';
import { waveMakeup } from '../curves.js';
import { stackOscillators } from './stack.js';

// The schedule of one chord change, as data: per pool voice either a fade-out, a glide, or a
// bloom (duck, move while quiet, come back in turn). `now` is the context time.
function planChord(previous, chord, glide, bloom, now) {
  const k = Math.max(0.05, glide / 3);
  const plan = [];
  for (let i = 0; i < POOL_SIZE; i++) {
    if (i >= chord.length) {
      plan.push({ i, kind: 'fade', gain: [{ value: 0, at: now, tau: 0.8 * k }] });
      continue;
    }
    const f = chord[i];
    const prev = previous[i] === undefined ? 0 : previous[i];
    const changed = Math.abs(prev - f) > 0.5;
    if (bloom && changed) {
      plan.push({
        i, kind: 'bloom', cancel: true,
        gain: [{ value: 0.0006, at: now, tau: 0.09 }, { value: SUITE_LEVELS[i], at: now + 0.2 + 0.5 * i, tau: Math.max(0.5, k) }],
        freq: { value: f, at: now + 0.14, tau: 0.05 },
      });
    } else {
      plan.push({
        i, kind: 'glide',
        gain: [{ value: SUITE_LEVELS[i], at: now, tau: 0.8 * k }],
        freq: { value: f, at: now, tau: k },
      });
    }
  }
  return plan;
}

export function glideChord(engine, previous, chord, glide, bloom) {
  const n = engine.nodes;
  const p = engine.params;
  const now = engine.ctx.currentTime;
  for (const step of planChord(previous, chord, glide, bloom, now)) {
    const st = n.suiteNodes[step.i];
    if (step.cancel) p.cancel(st.gain.gain, now);
    if (step.freq) {
      for (const o of stackOscillators(st)) p.to(o.frequency, step.freq.value, step.freq.at, step.freq.tau, 'suite.freq');
    }
    for (const g of step.gain) p.to(st.gain.gain, g.value, g.at, g.tau, 'suite.level');
  }
}

function bankTarget(engine) { return (engine.suiteActive ? 0.3 : 1) * engine.stems.pedal; }
function poolTarget(engine) { return (engine.suiteActive ? 0.95 : 0) * engine.stems.field; }
function bassTarget(engine) { return (engine.bassFreq ? 0.22 : 0) * engine.stems.bass; }

export function applySuiteRamp(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  engine.params.to(n.suiteGain.gain, poolTarget(engine), now, 0.8, 'suiteGain');
  engine.params.to(n.bankGain.gain, bankTarget(engine), now, 0.8, 'bankGain');
  if (!engine.suiteActive) {
    for (const st of n.suiteNodes) engine.params.to(st.gain.gain, 0, now, 0.5, 'suite.level');
  }
}

export function applySuiteSpread(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  n.suiteNodes.forEach((st, i) => {
    engine.params.to(st.userPan.pan, engine.suiteSpread * ((i / 4) * 2 - 1), now, 0.15, 'suite.pan');
  });
}

export function applySuiteWave(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  for (const st of n.suiteNodes) {
    for (const o of stackOscillators(st)) applyWave(o, engine.suiteWave, engine._waves);
    st.wave = engine.suiteWave;
    engine.params.to(st.makeup.gain, waveMakeup(engine.suiteWave), now, 0.05, 'suite.makeup');
  }
}

export function applyBass(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  if (engine.bassFreq) engine.params.to(n.bassOsc.frequency, engine.bassFreq, now, 0.3, 'bass.freq');
  engine.params.to(n.bassGain.gain, bassTarget(engine), now, 0.5, 'bassGain');
}

export function applyStem(engine, name) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  const p = engine.params;
  if (name === 'pedal') p.to(n.bankGain.gain, bankTarget(engine), now, 0.2, 'stem.pedal');
  else if (name === 'field') p.to(n.suiteGain.gain, poolTarget(engine), now, 0.2, 'stem.field');
  else if (name === 'bass') p.to(n.bassGain.gain, bassTarget(engine), now, 0.2, 'stem.bass');
}

function oneShot(engine, type, freq, dest, start, stop) {
  const ctx = engine.ctx;
  const osc = ctx.createOscillator();
  osc.type = type;
  osc.frequency.value = freq;
  const g = ctx.createGain();
  g.gain.value = 0;
  osc.connect(g);
  g.connect(dest);
  osc.onended = () => { osc.disconnect(); g.disconnect(); };
  osc.start(start);
  osc.stop(stop);
  return g;
}

export function playFigureNote(engine, freq, dur, level) {
  const now = engine.ctx.currentTime;
  const peak = 0.14 * level * engine.stems.figure;
  const g = oneShot(engine, 'triangle', freq, engine.nodes.figureGain, now, now + dur + 0.4);
  engine.params.set(g.gain, 0, now, 'figure');
  engine.params.linear(g.gain, peak, now + 0.03, 'figure');
  engine.params.to(g.gain, 0, now + 0.05, dur / 3, 'figure');
}

// Straight into master, after the breath gain: the tick keeps laboratory time.
export function playClick(engine, accent) {
  const now = engine.ctx.currentTime;
  const peak = (accent ? 0.26 : 0.16) * engine.clickLevel;
  const g = oneShot(engine, 'sine', accent ? 1780 : 1320, engine.nodes.master, now, now + 0.07);
  engine.params.set(g.gain, 0, now, 'click');
  engine.params.linear(g.gain, Math.max(0.0002, peak), now + 0.004, 'click');
  engine.params.exp(g.gain, 0.0001, now + 0.05, 'click');
}
