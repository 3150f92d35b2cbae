import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine, SUITE_LEVELS } from '../../../../web/src/audio/audio.js';
import { FakeAudioContext, targetOf, lastCall, clearCalls } from '../../../support/fake-audio-context.js';

function built() {
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  engine.engage();
  return { engine, ctx, pool: engine.nodes.suiteNodes };
}

const FIVE = [110, 138.59, 164.81, 220, 277.18];
const near = (a, b) => Math.abs(a - b) < 1e-9;

test('a three-note chord after five fades voices 3 and 4 with τ 0.8 × 0.6 s', () => {
  const { engine, pool } = built();
  engine.setSuiteChord(FIVE);
  engine.setSuiteChord([110, 146.83, 196]);
  assert.deepEqual(engine.suiteFreqs, [110, 146.83, 196]);
  for (const i of [3, 4]) {
    const [v, , tau] = lastCall(pool[i].gain.gain).args;
    assert.equal(v, 0);
    assert.ok(near(tau, 0.48));
  }
  const [level, , tau] = lastCall(pool[1].gain.gain).args;
  assert.equal(level, SUITE_LEVELS[1]);
  assert.ok(near(tau, 0.48));
  const freq = lastCall(pool[1].main[0].frequency).args;
  assert.equal(freq[0], 146.83);
  assert.ok(near(freq[2], 0.6));
  for (const o of pool[1].unison) assert.equal(targetOf(o.frequency), 146.83);
});

test('only the first five of seven frequencies sound', () => {
  const { engine, pool } = built();
  engine.setSuiteChord([...FIVE, 330, 440]);
  assert.deepEqual(engine.suiteFreqs, FIVE);
  assert.equal(targetOf(pool[4].main[0].frequency), 277.18);
});

test('a chord given before the build glides in with 0.4 s and no bloom, then is forgotten', () => {
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx });
  engine.setSuiteActive(true);
  engine.setSuiteChord([110, 165], 1.8, true);
  engine.engage();
  const pool = engine.nodes.suiteNodes;
  const [f, , tau] = lastCall(pool[0].main[0].frequency).args;
  assert.equal(f, 110);
  assert.ok(near(tau, 0.4 / 3));
  assert.ok(!pool[0].gain.gain.calls.some((c) => c.method === 'cancelScheduledValues'));
  assert.equal(targetOf(pool[2].gain.gain), 0);
  assert.equal(engine._pendingChord, null);
  assert.ok(near(targetOf(engine.nodes.suiteGain.gain), 0.95));
  assert.ok(near(targetOf(engine.nodes.bankGain.gain), 0.3));
});

test('bloom ducks the voices that move and lets a held tone ride through', () => {
  const { engine, ctx, pool } = built();
  engine.setSuiteChord([110, 165, 220]);
  ctx.currentTime = 10;
  clearCalls(...pool.map((p) => p.gain.gain), ...pool.map((p) => p.main[0].frequency));
  engine.setSuiteChord([110.4, 175, 220], 1.8, true);
  // voice 0 moved by 0.4 Hz: straight glide, no duck
  assert.deepEqual(pool[0].gain.gain.calls.map((c) => c.method), ['setTargetAtTime']);
  assert.equal(lastCall(pool[0].main[0].frequency).args[1], 10);
  // voice 1 moved: cancel, duck, move while quiet, come back in its turn
  const calls = pool[1].gain.gain.calls;
  assert.deepEqual(calls.map((c) => c.method), ['cancelScheduledValues', 'setTargetAtTime', 'setTargetAtTime']);
  assert.deepEqual(calls[1].args, [0.0006, 10, 0.09]);
  assert.equal(calls[2].args[0], SUITE_LEVELS[1]);
  assert.ok(near(calls[2].args[1], 10.7));
  assert.ok(near(calls[2].args[2], 0.6));
  const move = lastCall(pool[1].main[0].frequency).args;
  assert.deepEqual([move[0], move[2]], [175, 0.05]);
  assert.ok(near(move[1], 10.14));
});

test('suite off empties the chord at once and fades the pool', () => {
  const { engine, pool } = built();
  engine.setSuiteActive(true);
  engine.setSuiteChord(FIVE);
  engine.setSuiteActive(false);
  assert.deepEqual(engine.suiteFreqs, []);
  for (const st of pool) assert.deepEqual(lastCall(st.gain.gain).args.slice(0, 1), [0]);
  assert.equal(targetOf(engine.nodes.suiteGain.gain), 0);
  assert.equal(targetOf(engine.nodes.bankGain.gain), 1);
});

test('stems scale the buses under the suite duck', () => {
  const { engine } = built();
  engine.setSuiteActive(true);
  engine.setStemVolume('pedal', 0.5);
  assert.ok(near(targetOf(engine.nodes.bankGain.gain), 0.15));
  engine.setStemVolume('field', 0.5);
  assert.ok(near(targetOf(engine.nodes.suiteGain.gain), 0.475));
  engine.setBassNote(55);
  assert.ok(near(targetOf(engine.nodes.bassGain.gain), 0.22 * 0.85));
  assert.equal(targetOf(engine.nodes.bassOsc.frequency), 55);
  engine.setStemVolume('bass', 0.5);
  assert.ok(near(targetOf(engine.nodes.bassGain.gain), 0.11));
  engine.setBassNote(null);
  assert.equal(targetOf(engine.nodes.bassGain.gain), 0);
  engine.setStemVolume('choir', 1);
  assert.equal(engine.stems.choir, undefined);
});

test('spread pans the pool from −v to +v', () => {
  const { engine, pool } = built();
  engine.setSuiteSpread(2);
  assert.equal(engine.suiteSpread, 1);
  assert.deepEqual(pool.map((p) => targetOf(p.userPan.pan)), [-1, -0.5, 0, 0.5, 1]);
});

test('a figure note rises to its peak and falls with τ dur/3', () => {
  const { engine, ctx } = built();
  const count = ctx.created.length;
  engine.figureNote(440, 0.6, 0.72);
  const [osc, gain] = ctx.created.slice(count);
  assert.equal(osc.type, 'triangle');
  assert.equal(osc.stoppedAt, 1.0);
  assert.deepEqual(gain.gain.calls.map((c) => c.method), ['value', 'setValueAtTime', 'linearRampToValueAtTime', 'setTargetAtTime']);
  assert.ok(near(gain.gain.calls[2].args[0], 0.14 * 0.72 * 0.8));
  assert.ok(near(gain.gain.calls[3].args[2], 0.2));
  assert.ok(gain.outputs.includes(engine.nodes.figureGain));
});
