// Cycle modulation and the ceremony bell. A step moves the chain relative to the operator's
// base values and never changes them, so a release returns to whatever the operator set since.
import { SHIMMER_SCALE } from './constants.js';
import { softClipCurve, wetGain } from './curves.js';
import { toFinite } from './param-guard.js';

const STEP_DEFAULTS = Object.freeze({ gateDip: 0, cutoffMul: 1, echoAdd: 0, chamberAdd: 0, driveDelta: 0, shimmerAdd: 0 });

export function cleanStep(engine, p) {
  const out = {};
  for (const [key, fallback] of Object.entries(STEP_DEFAULTS)) {
    if (p[key] === undefined || p[key] === null) { out[key] = fallback; continue; }
    const v = toFinite(p[key]);
    if (v === null) engine._warn(`applyPerf.${key}`, `applyPerf ignored a non-finite ${key}: ${String(p[key])}`);
    out[key] = v === null ? fallback : v;
  }
  return out;
}

export function applyStep(engine, step, stepDur) {
  const n = engine.nodes;
  const p = engine.params;
  const now = engine.ctx.currentTime;
  p.cancel(n.sum.gain, now);
  if (step.gateDip > 0.01) {
    p.set(n.sum.gain, Math.max(0.06, 1 - 0.94 * step.gateDip), now, 'perf.gate');
    p.to(n.sum.gain, 1, now + 0.35 * stepDur, 0.04, 'perf.gate');
  } else {
    p.to(n.sum.gain, 1, now, 0.04, 'perf.gate');
  }
  engine.perf.cutoffMul = step.cutoffMul;
  engine._applyFilter();
  p.to(n.echoGain.gain, Math.min(0.6, engine.echo + step.echoAdd), now, 0.06, 'perf.echo');
  p.to(n.chamberGain.gain, wetGain(Math.min(1, engine.chamber + step.chamberAdd)), now, 0.08, 'perf.chamber');
  p.to(n.shimmerGain.gain, Math.min(1, engine.shimmer + step.shimmerAdd) * SHIMMER_SCALE, now, 0.1, 'perf.shimmer');
  const d = Math.min(2.5, engine.drive + step.driveDelta);
  if (engine._perfDrive === null || Math.abs(d - engine._perfDrive) > 0.02) {
    n.shaper.curve = softClipCurve(d);
    engine._perfDrive = d;
  }
}

export function releaseStep(engine) {
  const n = engine.nodes;
  const p = engine.params;
  const now = engine.ctx.currentTime;
  engine.perf.cutoffMul = 1;
  engine._applyFilter();
  p.cancel(n.sum.gain, now);
  p.to(n.sum.gain, 1, now, 0.05, 'perf.gate');
  p.to(n.echoGain.gain, engine.echo, now, 0.1, 'perf.echo');
  p.to(n.chamberGain.gain, wetGain(engine.chamber), now, 0.1, 'perf.chamber');
  p.to(n.shimmerGain.gain, engine.shimmer * SHIMMER_SCALE, now, 0.2, 'perf.shimmer');
  if (engine._perfDrive !== null) {
    n.shaper.curve = softClipCurve(engine.drive);
    engine._perfDrive = null;
  }
}

const BELL_PARTIALS = Object.freeze([[1, 1], [2.01, 0.3], [3, 0.12]]);

// Joins at the limiter through the ceremony bus: heard at standby, unseen by the analyser.
export function ringBell(engine, freq, delay, level) {
  const ctx = engine.ctx;
  const t = ctx.currentTime + Math.max(0, delay);
  const env = ctx.createGain();
  env.gain.value = 0;
  env.connect(engine.nodes.ceremonyGain);
  engine.params.set(env.gain, 0, t, 'bell');
  engine.params.linear(env.gain, level, t + 0.02, 'bell');
  engine.params.exp(env.gain, 0.0001, t + 1.6, 'bell');
  let left = BELL_PARTIALS.length;
  for (const [mul, gain] of BELL_PARTIALS) {
    const osc = ctx.createOscillator();
    osc.frequency.value = freq * mul;
    const g = ctx.createGain();
    g.gain.value = gain;
    osc.connect(g);
    g.connect(env);
    osc.onended = () => {
      osc.disconnect(); g.disconnect();
      if (--left === 0) env.disconnect();
    };
    osc.start(t);
    osc.stop(t + 1.8);
  }
}
