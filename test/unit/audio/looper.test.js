import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { LOOP_CAPTURE_MAX_SECONDS } from '../../../web/src/audio/looper.js';
import { FakeAudioContext, targetOf } from '../../support/fake-audio-context.js';

const BLOCK = 4096;

// An engine on the fake context, and a clock that delivers whole blocks to the running taps.
// Every block carries its frame index since the tap began, so a window can be read back.
function rig({ sampleRate = 48000 } = {}) {
  const ctx = new FakeAudioContext({ sampleRate });
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  engine.engage();
  const counts = new Map();
  const blocks = (n = 1) => {
    for (let b = 0; b < n; b++) {
      ctx.currentTime += BLOCK / sampleRate;
      for (const p of ctx.nodesOf('scriptProcessor')) {
        if (!p.onaudioprocess) continue;
        const k = counts.get(p) || 0;
        counts.set(p, k + 1);
        p.deliver(Float32Array.from({ length: BLOCK }, (_, i) => k * BLOCK + i));
      }
    }
  };
  const until = (pred, limit = 10000) => { for (let i = 0; i < limit && !pred(); i++) blocks(1); };
  const tapped = () => {
    const live = ctx.nodesOf('scriptProcessor').filter((p) => p.onaudioprocess);
    const p = live[live.length - 1];
    return ctx.created.find((n) => n.outputs.includes(p));
  };
  return { ctx, engine, blocks, until, tapped };
}

// mode × monitor × room → the tapped node, the gates while capturing and after, the window.
// Presses at t=1 and t=2.2 (in blocks) with a 0.5 s bar; lock without a cycle arms 1.5, and the
// second press asks to stop at 2.5: a window of frames 24000..72000 after the tap began.
const LAWS = [
  ['free', 'over', 'include', 'liveBus', 1, 1, 'all'],
  ['free', 'over', 'exclude', 'breathGain', 1, 1, 'all'],
  ['free', 'frozen', 'include', 'liveBus', 1, 0, 'all'],
  ['free', 'frozen', 'exclude', 'breathGain', 1, 0, 'all'],
  ['lock', 'over', 'include', 'liveBus', 1, 1, [24000, 72000]],
  ['lock', 'over', 'exclude', 'breathGain', 1, 1, [24000, 72000]],
  ['lock', 'frozen', 'include', 'liveBus', 1, 0, [24000, 72000]],
  ['lock', 'frozen', 'exclude', 'breathGain', 1, 0, [24000, 72000]],
];

test('the looper laws as one table: tapped node, gates, window', () => {
  for (const [mode, monitor, room, node, liveDuring, liveAfter, window] of LAWS) {
    const label = `${mode}/${monitor}/${room}`;
    const { ctx, engine, until, tapped } = rig();
    engine.setFreezeMode(mode, 0.5);
    engine.setFreezeMonitor(monitor);
    engine.setFreezeRoom(room);
    ctx.currentTime = 1;
    engine.looperArm(0.5);
    assert.equal(tapped(), engine.nodes[node], label);
    assert.equal(engine.looperRecording, true, label);
    assert.equal(engine.freezeArmed, mode === 'lock', label);
    assert.equal(targetOf(engine.nodes.liveBus.gain), liveDuring, label);
    assert.equal(targetOf(engine.nodes.fieldGate.gain), 1, label);
    until(() => ctx.currentTime >= 2.2);
    const caught = Math.round((ctx.currentTime - 1) * 48000);
    assert.equal(engine.looperArm(0.5), mode === 'free' ? 1 : 0, label);
    if (mode === 'lock') {
      assert.equal(engine.freezePendingStop, true, label);
      assert.equal(engine._capture.stopAt, 2.5, label);
      until(() => !engine.looperRecording);
    }
    assert.equal(engine.looperCount, 1, label);
    const [from, to] = window === 'all' ? [0, caught] : window;
    const buf = engine._layers[0].buffer;
    assert.equal(buf.length, to - from, label);
    const mid = Math.floor(buf.length / 2);
    assert.equal(buf.getChannelData(0)[mid], from + mid, `${label}: the window starts where the law says`);
    assert.equal(buf.getChannelData(1)[0], 0, `${label}: loop edge faded`);
    assert.equal(targetOf(engine.nodes.liveBus.gain), liveAfter, label);
    assert.equal(ctx.nodesOf('scriptProcessor').every((p) => !p.onaudioprocess), true, `${label}: the tap is detached`);
    const player = engine._layers[0].player;
    assert.equal(player.loop, true, label);
    assert.ok(player.outputs[0].outputs.includes(engine.nodes.freezeBus), `${label}: the layer plays into freezeBus`);
  }
});

test('a locked layer defines the cycle; the next locked press captures exactly one cycle from its next boundary', () => {
  const { ctx, engine, until } = rig();
  engine.setFreezeMode('lock', 2);
  assert.equal(engine.freezeCycleBars, null);
  ctx.currentTime = 0;
  engine.looperArm();
  assert.equal(engine._capture.startAt, 2);
  until(() => ctx.currentTime >= 5);
  engine.looperArm();
  assert.equal(engine._capture.stopAt, 6);
  until(() => !engine.looperRecording);
  assert.equal(engine.freezeCycleBars, 2);
  const first = engine._layers[0];
  assert.equal(first.buffer.length, 4 * 48000);
  assert.equal(first.player.startedAt, 10, 'the layer waits for the next cycle boundary (origin 2 + 2 × 4)');
  ctx.currentTime = 7.3;
  engine.looperArm();
  assert.deepEqual([engine._capture.startAt, engine._capture.stopAt], [10, 14]);
  assert.equal(engine.freezeArmed, true);
  until(() => !engine.looperRecording);
  assert.equal(engine._layers[1].buffer.length, 4 * 48000, 'exactly one cycle');
  assert.equal(engine._layers[1].startedAt % 4, 2, 'on the shared phase');
});

test('tape pitch: refused in lock with its reason, restarts every free layer at its phase', () => {
  const { ctx, engine, until } = rig();
  ctx.currentTime = 1;
  engine.looperArm();
  until(() => ctx.currentTime >= 3);
  engine.looperArm();
  const layer = engine._layers[0];
  const d = layer.duration;
  ctx.currentTime += d / 4;
  const old = layer.player;
  let hooked = 0;
  engine.onLooperChange = () => { hooked++; };
  assert.deepEqual(engine.setFreezeTapeSemitones(3), { ok: true, semitones: 3, reason: null });
  assert.equal(hooked, 1);
  assert.notEqual(layer.player, old);
  assert.ok(old.stoppedAt !== null);
  assert.ok(Math.abs(layer.player.playbackRate.value - 2 ** 0.25) < 1e-12);
  const info = engine.looperLayers()[0];
  assert.ok(Math.abs(info.phase - 0.25) < 1e-9, `phase kept: ${info.phase}`);
  assert.ok(Math.abs(info.duration - d / 2 ** 0.25) < 1e-9);
  assert.deepEqual(engine.setFreezeTapeSemitones(3), { ok: true, semitones: 3, reason: null });
  assert.equal(hooked, 1, 'no change, no hook');
  engine.setFreezeMode('lock', 2);
  assert.equal(engine.freezeTapeSemitones, 0, 'lock returns the pitch to 0');
  assert.equal(layer.rate, 1);
  assert.deepEqual(engine.setFreezeTapeSemitones(5), { ok: false, semitones: 0, reason: 'AVAILABLE IN FREE - LOCK HOLDS TIME' });
});

test('undo and clear forget the cycle; undo with no layer answers 0 and calls no hook', () => {
  const { ctx, engine, until } = rig();
  let hooked = 0;
  engine.onLooperChange = () => { hooked++; };
  assert.equal(engine.looperUndo(), 0);
  assert.equal(hooked, 0);
  engine.setFreezeMode('lock', 1);
  for (let i = 0; i < 2; i++) {
    engine.looperArm();
    until(() => ctx.currentTime > engine._capture.startAt + 0.5);
    if (!engine.freezePendingStop) engine.looperArm();
    until(() => !engine.looperRecording);
  }
  assert.equal(engine.looperCount, 2);
  assert.equal(engine.freezeCycleBars, 1);
  assert.equal(engine.looperUndo(), 1);
  assert.equal(engine.freezeCycleBars, 1, 'a layer remains: the cycle holds');
  assert.equal(engine.looperUndo(), 0);
  assert.equal(engine.freezeCycleBars, null);
  engine.looperArm();
  until(() => ctx.currentTime > engine._capture.startAt + 0.5);
  engine.looperArm();
  until(() => !engine.looperRecording);
  engine.looperArm(); // a capture waiting for the next boundary
  const before = hooked;
  engine.looperClear();
  assert.equal(hooked, before + 1);
  assert.deepEqual([engine.looperCount, engine.looperRecording, engine.freezeCycleBars], [0, false, null]);
  assert.ok(ctx.nodesOf('scriptProcessor').every((p) => !p.onaudioprocess), 'the abandoned tap is detached');
});

test('LOOP PLAYED: exactly 4 or 8 bars of the played bus, and the frozen monitor closes the field meanwhile', () => {
  const { ctx, engine, until, tapped } = rig();
  assert.equal(engine.looperArmPlayed(2, 6), false);
  assert.equal(engine.looperArmPlayed(0, 4), false);
  engine.setFreezeMonitor('frozen');
  ctx.currentTime = 1;
  assert.equal(engine.looperArmPlayed(2, 4, 0.5), true);
  assert.equal(engine.looperArmPlayed(2, 4), false, 'one capture at a time');
  assert.equal(tapped(), engine.nodes.playGain);
  assert.deepEqual([engine._capture.startAt, engine._capture.stopAt], [1.5, 9.5]);
  assert.equal(engine.looperCaptureSource, 'played');
  assert.equal(targetOf(engine.nodes.fieldGate.gain), 0);
  until(() => !engine.looperRecording);
  const layer = engine._layers[0];
  assert.equal(layer.buffer.length, 8 * 48000);
  assert.equal(layer.startedAt, 9.5);
  assert.equal(layer.bars, 4);
  assert.equal(targetOf(engine.nodes.fieldGate.gain), 1);
  assert.equal(targetOf(engine.nodes.liveBus.gain), 0, 'frozen monitor with a layer');
});

test('a forgotten free capture closes itself at the length cap and keeps what it caught', () => {
  const rate = 4096;
  const { engine, until } = rig({ sampleRate: rate });
  engine.looperArm();
  until(() => !engine.looperRecording);
  assert.equal(engine.looperCount, 1);
  assert.equal(engine._layers[0].buffer.length, LOOP_CAPTURE_MAX_SECONDS * rate);
  assert.match(engine.looperNotice, /LIMIT/);
});

// The page's clock runs ahead of the frames delivered: a free press waits for the tap's
// unfinished block, so the loop is exactly as long as the time between the presses.
test('a free loop is as long as the time between its presses', () => {
  for (const [seconds, ahead] of [[2.502, 0.031], [1.0, 0.08], [3.0, 0.001]]) {
    const { ctx, engine, blocks, until } = rig();
    let hooked = 0;
    engine.onLooperChange = () => { hooked++; };
    ctx.currentTime = 1;
    engine.looperArm();
    until(() => ctx.currentTime + 4096 / 48000 > 1 + seconds);
    ctx.currentTime = 1 + seconds + ahead;
    const press = ctx.currentTime;
    engine.looperArm();
    assert.equal(engine.looperCount, 0, `${seconds} s: closing`);
    assert.equal(engine.freezePendingStop, true);
    assert.equal(engine.looperArm(), 0, 'a press while closing is left alone');
    blocks(2);
    assert.equal(engine.looperCount, 1, `${seconds} s`);
    assert.equal(engine.looperRecording, false);
    assert.equal(engine._layers[0].buffer.length, Math.round((press - 1) * 48000), `${seconds} s + ${ahead}`);
    assert.ok(hooked >= 2);
  }
});
