import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { IdleBranches, SETTLE_SECONDS } from '../../../web/src/audio/idle-branches.js';
import { FakeAudioContext } from '../../support/fake-audio-context.js';

class FakeOfflineContext extends FakeAudioContext {
  startRendering() { return Promise.resolve(null); }
}

function engaged(Ctx = FakeAudioContext) {
  const ctx = new Ctx();
  const warnings = [];
  const engine = new AudioEngine({ createContext: () => ctx, warn: (m) => warnings.push(m) });
  engine.engage();
  return { engine, ctx, n: engine.nodes, warnings };
}

const asleep = (engine) => Object.fromEntries(engine.idleBranches().map((b) => [b.name, b.asleep]));
const linked = (from, to) => from.outputs.includes(to);
const at = (ctx, engine, t) => { ctx.currentTime = t; engine.update(); };

test('the branches of a live engine, and which start asleep', () => {
  const { engine, n } = engaged();
  assert.deepEqual(engine.idleBranches().map((b) => b.name), ['suite', 'bass', 'shimmer', 'voice B', 'voice C', 'beat gate']);
  engine.update();
  // Never raised since the build: the suite, the bass, voice C (off) and the isochronic gate
  // leave at once; voice B sounds; the carrier's own sound is never a branch.
  assert.deepEqual(asleep(engine), { suite: true, bass: true, shimmer: true, 'voice B': false, 'voice C': true, 'beat gate': true });
  assert.ok(!n.voiceNodes[0].gate.depth.outputs.includes(n.voiceNodes[0].gate.gate.gain));
  assert.ok(!linked(n.suiteGain, n.synthBus));
  assert.ok(!linked(n.voiceNodes[2].userPan, n.bankGain));
  assert.ok(linked(n.voiceNodes[0].userPan, n.bankGain));
  assert.ok(linked(n.voiceNodes[1].userPan, n.bankGain));
});

// Each case leaves one branch at rest at a zero target from time 10, then checks it at times.
const SETTLE_CASES = [
  { name: 'suite', rest: (e) => { e.setSuiteActive(true); e.setSuiteActive(false); } },
  { name: 'bass', rest: (e) => { e.setBassNote(55); e.setBassNote(null); } },
  { name: 'shimmer', rest: (e) => { e.setShimmer(0.5); e.setShimmer(0); } },
  { name: 'voice B', rest: (e) => e.setVoice(1, { on: false }) },
  { name: 'shimmer', label: 'a cycle step adding shimmer, then its release', rest: (e) => { e.applyPerf({ shimmerAdd: 0.4 }); e.applyPerf(null); } },
  { name: 'suite', label: 'the field stem', rest: (e) => { e.setSuiteActive(true); e.setStemVolume('field', 0); } },
];

for (const c of SETTLE_CASES) {
  test(`${c.label || c.name}: sleeps only ${SETTLE_SECONDS} s after its last zero target`, () => {
    const { engine, ctx } = engaged();
    at(ctx, engine, 10);
    c.rest(engine);
    for (const [t, expected] of [[10, false], [10 + SETTLE_SECONDS - 0.01, false], [10 + SETTLE_SECONDS, true], [40, true]]) {
      at(ctx, engine, t);
      assert.equal(asleep(engine)[c.name], expected, `at ${t} s`);
    }
  });
}

// Each case raises a sleeping branch: it must be linked again when the level's first
// non-zero schedule is placed, not a frame later.
const WAKE_CASES = [
  { name: 'suite', from: (n) => n.suiteGain, to: (n) => n.synthBus, level: (n) => n.suiteGain.gain, raise: (e) => e.setSuiteActive(true) },
  { name: 'bass', from: (n) => n.bassGain, to: (n) => n.synthBus, level: (n) => n.bassGain.gain, raise: (e) => e.setBassNote(82.4) },
  { name: 'shimmer', from: (n) => n.shimmerGain, to: (n) => n.shimmerShelf, level: (n) => n.shimmerGain.gain, raise: (e) => e.setShimmer(0.3) },
  { name: 'shimmer', label: 'a cycle step', from: (n) => n.shimmerGain, to: (n) => n.shimmerShelf, level: (n) => n.shimmerGain.gain, raise: (e) => e.applyPerf({ shimmerAdd: 0.5 }) },
  { name: 'shimmer', label: 'a bloom (cancel, 0 now, the level later)', from: (n) => n.shimmerGain, to: (n) => n.shimmerShelf, level: (n) => n.shimmerGain.gain, raise: (e) => e.bloomShimmer(0.6, 14, 14) },
  { name: 'voice C', from: (n) => n.voiceNodes[2].userPan, to: (n) => n.bankGain, level: (n) => n.voiceNodes[2].gain.gain, raise: (e) => e.setVoice(2, { on: true }) },
  {
    name: 'beat gate', label: 'an isochronic beat', from: (n) => n.voiceNodes[0].gate.depth, to: (n) => n.voiceNodes[0].gate.gate.gain,
    level: (n) => n.voiceNodes[0].gate.depth.gain, raise: (e) => { e.setBeatMode('isochronic'); e.setBeat(6); },
  },
];

for (const c of WAKE_CASES) {
  test(`${c.label || c.name}: a non-zero schedule links the branch before the ramp is placed`, () => {
    const { engine, ctx, n } = engaged();
    at(ctx, engine, 30);
    assert.equal(asleep(engine)[c.name], true);
    const from = c.from(n);
    const to = c.to(n);
    const level = c.level(n);
    const seen = [];
    for (const method of ['setTargetAtTime', 'setValueAtTime', 'linearRampToValueAtTime']) {
      const original = level[method].bind(level);
      level[method] = (v, ...rest) => { if (v !== 0) seen.push(linked(from, to)); return original(v, ...rest); };
    }
    c.raise(engine);
    assert.ok(seen.length > 0 && seen.every(Boolean), 'linked when the non-zero value was scheduled');
    assert.equal(asleep(engine)[c.name], false);
    // Raised, it stays in however long it sounds.
    at(ctx, engine, 300);
    assert.equal(asleep(engine)[c.name], false);
  });
}

// A glide behind a sleeping connection would wait for it and be heard late: each of these
// wakes the branch until the glide has arrived (15 of its time constants), level still 0.
const GLIDE_CASES = [
  { name: 'voice C', label: 'voice C retuned while off', tau: 0.08, move: (e) => e.setVoice(2, { freq: 500 }) },
  { name: 'shimmer', label: 'the carrier retuned under a silent shimmer', tau: 0.12, move: (e) => e.setVoice(0, { freq: 150 }) },
  { name: 'suite', label: 'a chord while the field stem is 0', tau: 0.6, move: (e) => e.setSuiteChord([110, 165, 220]) },
  { name: 'bass', label: 'the detune of every stack (not the bass)', tau: null, move: (e) => e.setDetune(12) },
];

for (const c of GLIDE_CASES) {
  test(`${c.label}: awake while the glide runs, asleep after`, () => {
    const { engine, ctx } = engaged();
    if (c.name === 'suite') { engine.setStemVolume('field', 0); engine.setSuiteActive(true); }
    at(ctx, engine, 40);
    assert.equal(asleep(engine)[c.name], true);
    c.move(engine);
    if (c.tau === null) {
      assert.equal(asleep(engine)[c.name], true, 'nothing behind this connection moved');
      return;
    }
    assert.equal(asleep(engine)[c.name], false);
    at(ctx, engine, 40 + 15 * c.tau - 0.01);
    assert.equal(asleep(engine)[c.name], false);
    at(ctx, engine, 40 + 15 * c.tau + 0.01);
    assert.equal(asleep(engine)[c.name], true);
  });
}

test('a cancel holds a branch awake until its next schedule; a later non-zero event outlasts an earlier zero', () => {
  const { engine, ctx, n } = engaged();
  at(ctx, engine, 20);
  engine.setShimmer(0.4);
  engine.setShimmer(0);
  engine.params.cancel(n.shimmerGain.gain, 20);
  at(ctx, engine, 100);
  assert.equal(asleep(engine).shimmer, false, 'the cancel left the timeline unknown');
  engine.setShimmer(0);
  at(ctx, engine, 100 + SETTLE_SECONDS);
  assert.equal(asleep(engine).shimmer, true);
  // A bloom to 0.6 lands at 134 s; a plain 0 placed at 120 s comes earlier and changes nothing.
  engine.bloomShimmer(0.6, 14, 14);
  engine.params.to(n.shimmerGain.gain, 0, 120, 0.5);
  at(ctx, engine, 200);
  assert.equal(asleep(engine).shimmer, false);
});

test('a suite that starts while asleep sounds through the pool again, stacks and all', () => {
  const { engine, ctx, n } = engaged();
  at(ctx, engine, 30);
  engine.setSuiteActive(true);
  engine.setSuiteChord([110, 165, 220]);
  assert.ok(linked(n.suiteGain, n.synthBus));
  for (const st of n.suiteNodes) assert.ok(linked(st.userPan, n.suiteGain), 'the stacks themselves never leave');
});

test('an offline context keeps every branch in the graph', () => {
  const { engine, ctx, n } = engaged(FakeOfflineContext);
  assert.equal(engine.params.observer, null);
  at(ctx, engine, 100);
  assert.deepEqual(engine.idleBranches(), []);
  assert.ok(linked(n.suiteGain, n.synthBus));
  assert.ok(linked(n.bassGain, n.synthBus));
  assert.ok(linked(n.shimmerGain, n.shimmerShelf));
  assert.ok(linked(n.voiceNodes[2].userPan, n.bankGain));
});

function branchWith({ disconnect, connect } = {}) {
  const ctx = new FakeAudioContext();
  const from = ctx.createGain();
  const to = ctx.createGain();
  from.gain.value = 0;
  from.connect(to);
  if (disconnect) from.disconnect = disconnect;
  if (connect) from.connect = connect;
  const warnings = [];
  const idle = new IdleBranches(() => ctx.currentTime, (key, message) => warnings.push(message));
  idle.add({ name: 'b', from, to, level: from.gain });
  return { ctx, from, to, idle, warnings };
}

test('a disconnect that throws leaves the branch awake for good, with one warning', () => {
  let tries = 0;
  const { idle, from, to, warnings } = branchWith({ disconnect: () => { tries++; throw new Error('InvalidAccessError'); } });
  idle.tick();
  idle.tick();
  assert.deepEqual(idle.view(), [{ name: 'b', asleep: false }]);
  assert.equal(tries, 1);
  assert.ok(linked(from, to));
  assert.equal(warnings.length, 1);
});

test('a reconnection that throws is tried again while the level is up', () => {
  const { idle, from, ctx } = branchWith();
  idle.tick();
  assert.equal(idle.view()[0].asleep, true);
  const connect = from.connect.bind(from);
  let fail = true;
  from.connect = (dest) => { if (fail) throw new Error('InvalidStateError'); return connect(dest); };
  idle.touch(from.gain, 0.5, ctx.currentTime, 0.1);
  assert.equal(idle.view()[0].asleep, true, 'not linked: not claimed awake');
  fail = false;
  idle.tick();
  assert.equal(idle.view()[0].asleep, false);
});

test('waking and sleeping twice change the graph once', () => {
  const { idle, from, to, ctx } = branchWith();
  idle.tick();
  idle.tick();
  assert.equal(from.outputs.length, 0);
  idle.touch(from.gain, 0.2, 0, 0.1);
  idle.touch(from.gain, 0.3, 0, 0.1);
  assert.deepEqual(from.outputs, [to]);
  idle.touch(from.gain, 0, 1, 0.1);
  ctx.currentTime = 1 + SETTLE_SECONDS;
  idle.tick();
  idle.tick();
  assert.equal(from.outputs.length, 0);
});
