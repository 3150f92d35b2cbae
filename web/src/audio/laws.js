// The laws the engine re-applies after a change: the filter aperture, the routing of the
// played bus, the master ramp, and the state chosen before the build.
import { APERTURE, CUTOFF_FLOOR_HZ } from './constants.js';
import { routingTargets, routingStateOf } from './routing.js';
import { applySuiteRamp, glideChord } from './voices/suite-pool.js';

// cutoff × breath aperture × cycle multiplier × adaptive multiplier, never below 80 Hz; a
// cycle step pressing the aperture moves fast, everything else settles.
export function applyFilter(engine) {
  if (!engine.nodes) return;
  const cutoff = engine._sane('cutoff', engine.cutoff, 2600);
  const hz = Math.max(CUTOFF_FLOOR_HZ,
    cutoff * (APERTURE.floor + APERTURE.span * engine.breath) * engine.perf.cutoffMul * engine.adaptiveCutoffMul);
  const tau = engine.perf.cutoffMul < 1 ? 0.06 : 0.25;
  engine.params.to(engine.nodes.filter.frequency, hz, engine.ctx.currentTime, tau, 'filter');
}

export function applyPlayRouting(engine) {
  const n = engine.nodes;
  if (!n) return;
  const t = routingTargets(routingStateOf(engine));
  const now = engine.ctx.currentTime;
  for (const [param, value] of [[n.fieldGate.gain, t.field], [n.shimmerGate.gain, t.field], [n.playGain.gain, t.played], [n.liveBus.gain, t.live]]) {
    engine.params.cancel(param, now);
    engine.params.to(param, value, now, 0.04, 'routing');
  }
}

export function rampMaster(engine, target, ramp) {
  const gain = engine.nodes.master.gain;
  const now = engine.ctx.currentTime;
  engine.params.cancel(gain, now);
  engine.params.to(gain, target, now, ramp, 'master');
}

// State chosen before the build that the node values alone do not carry, in this order.
export function honourPending(engine) {
  const guard = (promise, what) => Promise.resolve(promise)
    .catch((e) => engine._warn(`build:${what}`, `${what} failed at build: ${e && e.message}`));
  if (engine.chamberIR !== 'synth') guard(engine.setChamberIR(engine.chamberIR), 'setChamberIR');
  if (engine.shimmer !== 0) engine.setShimmer(engine.shimmer);
  if (engine.adaptiveGain !== 1) engine.setAdaptiveGain(engine.adaptiveGain);
  if (engine.beatMode !== 'binaural') engine.setBeatMode(engine.beatMode);
  if (engine.suiteActive) applySuiteRamp(engine);
  if (engine._pendingChord) {
    glideChord(engine, [], engine._pendingChord, 0.4, false);
    engine._pendingChord = null;
  }
  if (engine.beat !== 0) engine.setBeat(engine.beat);
  if (engine.prophetReal) guard(engine.setProphetReal(true), 'setProphetReal');
}
