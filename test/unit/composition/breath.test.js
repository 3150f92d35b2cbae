import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BreathClock, BREATH_PLANS } from '../../../web/src/composition/breath.js';
import { suiteById } from '../../../web/src/composition/suites.js';

const near = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} ≉ ${b}`);

test('the default 4 / 0 / 6 clock at rest and through one cycle', () => {
  const clock = new BreathClock();
  assert.deepEqual([clock.t, clock.value, clock.phase, clock.cyclePhase, clock.total()], [0, 0, 'EX', 0, 10]);
  const cases = [
    // t, phase, value, cyclePhase
    [1, 'IN', 0.15625, 0.1],
    [2, 'IN', 0.5, 0.2],
    [4, 'EX', 1, 0.4],
    [7, 'EX', 0.5, 0.7],
    [9, 'EX', (1 / 36) * (3 - 1 / 3), 0.9],
  ];
  for (const [t, phase, value, cyclePhase] of cases) {
    clock.t = 0;
    clock.update(t);
    assert.equal(clock.phase, phase, `t=${t}`);
    near(clock.value, value);
    near(clock.cyclePhase, cyclePhase);
  }
  near(clock.value, 0.074, 0.0005);
  clock.update(1.5); // past 10 s: wraps
  near(clock.t, 0.5);
  near(clock.cyclePhase, 0.05);
  assert.equal(clock.phase, 'IN');
});

test('a hold sits at the top', () => {
  const clock = new BreathClock();
  clock.setRatio(4, 4, 4);
  clock.update(6);
  assert.equal(clock.phase, 'HOLD');
  assert.equal(clock.value, 1);
  clock.update(2);
  assert.equal(clock.phase, 'EX');
});

test('setRatio keeps the position in seconds, wrapped into the new cycle', () => {
  const clock = new BreathClock();
  clock.update(9.5);
  clock.setRatio(4, 7, 8);
  near(clock.t, 9.5);
  clock.update(0);
  assert.equal(clock.phase, 'HOLD');
  const other = new BreathClock();
  other.update(9.5);
  other.setRatio(4, 0, 4);
  near(other.t, 1.5);
});

test('breath plans', () => {
  assert.deepEqual(BREATH_PLANS.map((p) => p.id), ['coherence', 'long-exhale', 'box', 'vortex', 'retention']);
  assert.deepEqual(BREATH_PLANS.map((p) => p.breath), [
    { inhale: 5.5, hold: 0, exhale: 5.5 },
    { inhale: 4, hold: 0, exhale: 8 },
    { inhale: 4, hold: 4, exhale: 4 },
    { inhale: 1.6, hold: 0, exhale: 1.6 },
    { inhale: 1.8, hold: 0, exhale: 1.8 },
  ]);
  assert.deepEqual(BREATH_PLANS.filter((p) => p.caution).map((p) => p.id), ['vortex', 'retention']);
  for (const plan of BREATH_PLANS) {
    assert.ok(suiteById(plan.field.suiteId), plan.id);
    for (const key of ['name', 'pattern', 'tier', 'line', 'source']) assert.ok(plan[key].length > 0, `${plan.id} ${key}`);
  }
  assert.equal(BREATH_PLANS[2].field.carrier, 146.83);
  assert.ok(Object.isFrozen(BREATH_PLANS[0].field));
});
