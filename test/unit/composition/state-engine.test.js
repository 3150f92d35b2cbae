import test from 'node:test';
import assert from 'node:assert/strict';
import { StateEngine, NEUTRAL_BIAS } from '../../../web/src/composition/state-engine.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('modes cycle passive → adaptive → research → passive and ignore anything else', () => {
  const s = new StateEngine();
  assert.equal(s.on, false);
  assert.equal(s.cycleMode(), 'adaptive');
  assert.equal(s.adapting, true);
  assert.equal(s.cycleMode(), 'research');
  assert.equal(s.on, true);
  assert.equal(s.adapting, false);
  assert.equal(s.cycleMode(), 'passive');
  s.setMode('wild');
  assert.equal(s.mode, 'passive');
});

test('adaptive at full arousal and confidence softens, closes and lengthens; the target cycle follows the held rate', () => {
  const s = new StateEngine();
  s.setMode('adaptive');
  s.state.arousal = 1;
  s.confidence = 1;
  const b = s.bias();
  assert.ok(near(b.gain, 0.78) && near(b.cutoffMul, 0.65) && near(b.exhaleMul, 1.4));
  assert.equal(b.targetCycle, null);
  for (const [rate, cycle] of [[7, 10], [20, 6], [4, 12]]) {
    s.features.respiration = rate;
    s.features.respConfidence = 0.5;
    assert.ok(near(s.bias().targetCycle, cycle), `${rate}/min → ${s.bias().targetCycle}`);
  }
  s.features.respConfidence = 0.34;
  assert.equal(s.bias().targetCycle, null, 'an unsure respiration steers nothing');
});

test('a respiration pushed at confidence 0.29 keeps the held one; motion and light are smoothed by 0.3', () => {
  const s = new StateEngine();
  s.pushSensor({ motility: 1, lux: 1, warmth: -1, respiration: 12, respConfidence: 0.6 });
  assert.equal(s.features.respiration, 12);
  assert.ok(near(s.features.motility, 0.3) && near(s.features.lux, 0.65) && near(s.features.warmth, -0.3));
  s.pushSensor({ motility: NaN, respiration: 8, respConfidence: 0.29 });
  assert.equal(s.features.respiration, 12);
  assert.equal(s.features.respConfidence, 0.6);
  assert.ok(near(s.features.motility, 0.3), 'a non-finite feature is ignored');
  assert.equal(s.sensing, true);
  assert.ok(near(s.cameraConfidence, 0.24));
  s.sensorLost();
  assert.deepEqual([s.sensing, s.cameraConfidence, s.features.respiration, s.features.respConfidence], [false, 0, null, 0]);
});

test('research observes: neutral bias, indices in the readout, steer 0', () => {
  const s = new StateEngine();
  s.setMode('research');
  for (let i = 0; i < 30; i += 1) {
    s.pushSensor({ motility: 0.8, lux: 0.4, warmth: 0, respiration: 18, respConfidence: 0.8 });
    s.pushAudio({ amp: 0.6, coherence: 0.9, engaged: true });
    assert.deepEqual(s.update(0.5), NEUTRAL_BIAS);
  }
  const r = s.readout();
  assert.ok(r.arousal > 50 && r.confidence > 90, JSON.stringify(r));
  assert.equal(r.steer, 0);
  assert.ok(r.coherence > 0);
  assert.equal(new StateEngine().readout().coherence, null, 'coherence unknown until the field reports it');
  s.setMode('adaptive');
  const b = s.update(0.5);
  assert.ok(b.gain < 1 && b.cutoffMul < 1 && b.exhaleMul > 1 && b.targetCycle === 6);
  assert.equal(s.readout().steer, Math.round(s.state.arousal * s.confidence * 100));
});

test('depth, drift and confidence follow their laws', () => {
  const s = new StateEngine();
  s.pushAudio({ engaged: true });
  s.update(100);
  // Still, no camera: depth 0.5 + 0.3 × 0.3 + 0.2; confidence from the engaged field alone.
  assert.ok(near(s.state.depth, 0.79));
  assert.ok(near(s.confidence, 0.25));
  assert.equal(s.state.drift, 0);
  const swing = new StateEngine();
  for (let i = 0; i < 200; i += 1) {
    swing.features.motility = i % 2;
    swing.update(2);
  }
  assert.equal(swing.history.length, 120);
  // Arousal jumps between 0 and 0.5: a deviation of 0.25, tripled.
  assert.ok(near(swing.state.drift, 0.75));
});
