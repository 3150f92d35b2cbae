import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine, softClipCurve, wetGain } from '../../../web/src/audio/audio.js';
import { FakeAudioContext, targetOf, lastCall } from '../../support/fake-audio-context.js';

const near = (a, b) => Math.abs(a - b) < 1e-9;

function built() {
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx });
  engine.engage();
  return { engine, ctx, n: engine.nodes };
}

test('applyPerf does nothing before the build', () => {
  const engine = new AudioEngine({ createContext: () => { throw new Error('must not build'); } });
  engine.applyPerf({ gateDip: 1 });
  engine.applyPerf(null);
  assert.equal(engine.perf.cutoffMul, 1);
});

test('a step with gateDip 1 drops sum to 0.06 at once and recovers from 35 % of the step', () => {
  const { engine, ctx, n } = built();
  ctx.currentTime = 2;
  engine.applyPerf({ gateDip: 1 }, 0.4);
  const [cancel, dip, recover] = n.sum.gain.calls.slice(-3);
  assert.deepEqual(cancel, { method: 'cancelScheduledValues', args: [2] });
  assert.equal(dip.method, 'setValueAtTime');
  assert.ok(near(dip.args[0], 0.06) && dip.args[1] === 2);
  assert.deepEqual(recover, { method: 'setTargetAtTime', args: [1, 2 + 0.35 * 0.4, 0.04] });
  engine.applyPerf({ gateDip: 0.005 });
  assert.deepEqual(n.sum.gain.calls.slice(-2).map((c) => c.method), ['cancelScheduledValues', 'setTargetAtTime']);
  assert.deepEqual(lastCall(n.sum.gain).args, [1, 2, 0.04]);
});

test('steps are relative to the base values, and the release returns to the values of that moment', () => {
  const { engine, n } = built();
  engine.setEcho(0.5);
  engine.setChamber(0.5);
  engine.setShimmer(0.4);
  engine.applyPerf({ echoAdd: 0.3, chamberAdd: 0.3, shimmerAdd: 0.3, cutoffMul: 0.5 });
  assert.equal(targetOf(n.echoGain.gain), 0.6);
  assert.ok(near(targetOf(n.chamberGain.gain), wetGain(0.8)));
  assert.ok(near(targetOf(n.shimmerGain.gain), 0.7 * 0.085));
  assert.equal(lastCall(n.filter.frequency).args[2], 0.06);
  assert.ok(near(targetOf(n.filter.frequency), 2600 * 0.72 * 0.5));
  assert.deepEqual([engine.echo, engine.chamber, engine.shimmer, engine.cutoff], [0.5, 0.5, 0.4, 2600]);
  const dry = n.dryGain.gain.calls.length;
  engine.setEcho(0.1); // the operator moves meanwhile
  engine.applyPerf(null);
  assert.equal(n.dryGain.gain.calls.length, dry);
  assert.deepEqual(lastCall(n.echoGain.gain).args.slice(0, 1).concat(lastCall(n.echoGain.gain).args[2]), [0.1, 0.1]);
  assert.ok(near(targetOf(n.chamberGain.gain), wetGain(0.5)));
  assert.ok(near(targetOf(n.shimmerGain.gain), 0.4 * 0.085));
  assert.equal(lastCall(n.shimmerGain.gain).args[2], 0.2);
  assert.equal(engine.perf.cutoffMul, 1);
  assert.ok(near(targetOf(n.filter.frequency), 2600 * 0.72));
  assert.equal(lastCall(n.filter.frequency).args[2], 0.25);
  assert.deepEqual(lastCall(n.sum.gain).args, [1, 0, 0.05]);
});

test('a step installs a drive curve only when the drive moves by more than 0.02', () => {
  const { engine, n } = built();
  engine.setDrive(2.3);
  engine.applyPerf({ driveDelta: 0.5 });
  const stepCurve = n.shaper.curve;
  assert.deepEqual(stepCurve, softClipCurve(2.5));
  engine.applyPerf({ driveDelta: 0.19 }); // 2.49: within 0.02 of 2.5
  assert.equal(n.shaper.curve, stepCurve);
  engine.applyPerf({ driveDelta: 0 });
  assert.deepEqual(n.shaper.curve, softClipCurve(2.3));
  engine.applyPerf({ driveDelta: 0.4 });
  engine.applyPerf(null);
  assert.deepEqual(n.shaper.curve, softClipCurve(2.3));
  const released = n.shaper.curve;
  engine.applyPerf(null);
  assert.equal(n.shaper.curve, released);
});
