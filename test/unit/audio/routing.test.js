import { test } from 'node:test';
import assert from 'node:assert/strict';
import { routingTargets } from '../../../web/src/audio/routing.js';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { FakeAudioContext, targetOf, lastCall } from '../../support/fake-audio-context.js';

const MIX = { source: 'mix' };
const PLAYED = { source: 'played' };

// balance, playMode, monitor, layers, capture → field (also shimmer), played, live
const CASES = [
  [0, 'field', 'over', 0, null, 1, 1, 1],
  [-1, 'field', 'over', 0, null, 0, 1, 1],
  [-0.25, 'field', 'over', 0, null, 0.75, 1, 1],
  [1, 'field', 'over', 0, null, 1, 0, 1],
  [0.5, 'field', 'over', 0, null, 1, 0.5, 1],
  [0, 'solo', 'over', 0, null, 0, 1, 1],
  [-0.5, 'chords', 'over', 0, null, 0, 1, 1],
  [0, 'field', 'over', 2, null, 1, 1, 1],
  [0, 'field', 'frozen', 0, null, 1, 1, 1],
  [0, 'field', 'frozen', 1, null, 1, 1, 0],
  [0, 'field', 'frozen', 1, MIX, 1, 1, 1],
  [0, 'field', 'frozen', 1, PLAYED, 0, 1, 1],
  [0, 'field', 'over', 1, PLAYED, 1, 1, 1],
  [0.5, 'solo', 'frozen', 3, null, 0, 0.5, 0],
];

test('the routing law as one table', () => {
  for (const [balance, playMode, freezeMonitor, layerCount, capture, field, played, live] of CASES) {
    const got = routingTargets({ balance, playMode, playLevel: 1, freezeMonitor, layerCount, capture });
    assert.deepEqual(got, { field, played, live }, JSON.stringify({ balance, playMode, freezeMonitor, layerCount, capture }));
  }
});

test('the engine applies the law to the gates, cancelling first, τ 0.04', () => {
  for (const [balance, playMode, freezeMonitor, layerCount, capture, field, played, live] of CASES) {
    const engine = new AudioEngine({ createContext: () => new FakeAudioContext(), warn: () => {} });
    engine.engage();
    engine._layers = new Array(layerCount).fill({});
    engine._capture = capture;
    engine.setPlayLevel(0.8);
    engine.setPlayMode(playMode);
    engine.setFreezeMonitor(freezeMonitor);
    engine.setBalance(balance);
    const n = engine.nodes;
    const label = JSON.stringify({ balance, playMode, freezeMonitor, layerCount, capture });
    assert.equal(targetOf(n.fieldGate.gain), field, label);
    assert.equal(targetOf(n.shimmerGate.gain), field, label);
    assert.ok(Math.abs(targetOf(n.playGain.gain) - 0.8 * played) < 1e-12, label);
    assert.equal(targetOf(n.liveBus.gain), live, label);
    const calls = n.liveBus.gain.calls.slice(-2);
    assert.deepEqual(calls.map((c) => c.method), ['cancelScheduledValues', 'setTargetAtTime'], label);
    assert.equal(lastCall(n.fieldGate.gain).args[2], 0.04);
  }
});

test('balance and play level are clamped and returned', () => {
  const engine = new AudioEngine({ createContext: () => new FakeAudioContext() });
  assert.equal(engine.setBalance(-3), -1);
  assert.equal(engine.setPlayLevel(4), 1.5);
  assert.throws(() => engine.setPlayMode('duet'), /unknown play mode: duet/);
  assert.throws(() => engine.setFreezeMonitor('under'), /unknown freeze monitor: under/);
  engine.engage();
  assert.equal(engine.nodes.fieldGate.gain.value, 0);
  assert.equal(engine.nodes.playGain.gain.value, 1.5);
});
