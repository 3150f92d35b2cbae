import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { PLAYER_LEAD_SECONDS, TAPE_CROSSFADE_SECONDS } from '../../../../web/src/audio/loop/looper.js';
import { FakeAudioContext, targetOf } from '../../../support/fake-audio-context.js';

const BLOCK = 4096;

// An engine on the fake context, and a clock that delivers whole blocks to the running taps.
// Every block carries its frame index since the tap began, so a window can be read back.
function rig({ sampleRate = 48000, offline = false, ...options } = {}) {
  const ctx = new FakeAudioContext({ sampleRate });
  // An offline render, paused (as at its suspensions) whenever the test acts.
  if (offline) ctx.startRendering = () => Promise.resolve();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {}, ...options });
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
    const { source, fade } = engine._layers[0].players[0];
    assert.equal(source.loop, true, label);
    assert.deepEqual(source.outputs, [fade], label);
    assert.ok(fade.outputs[0].outputs.includes(engine.nodes.freezeBus), `${label}: the layer plays into freezeBus`);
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
  assert.equal(first.players[0].source.startedAt, 10, 'the layer waits for the next cycle boundary (origin 2 + 2 × 4)');
  assert.equal(first.players[0].source.startOffset, 0);
  ctx.currentTime = 7.3;
  engine.looperArm();
  assert.deepEqual([engine._capture.startAt, engine._capture.stopAt], [10, 14]);
  assert.equal(engine.freezeArmed, true);
  until(() => !engine.looperRecording);
  assert.equal(engine._layers[1].buffer.length, 4 * 48000, 'exactly one cycle');
  assert.equal(engine._layers[1].startedAt % 4, 2, 'on the shared phase');
});

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;

// A rig with one free layer, taken from `from` to `to` seconds.
function withFreeLayer(from = 1, to = 2) {
  const r = rig();
  r.ctx.currentTime = from;
  r.engine.looperArm();
  r.until(() => r.ctx.currentTime >= to);
  r.engine.looperArm();
  return { ...r, layer: r.engine._layers[0] };
}
const callsOf = (param) => param.calls.map((c) => [c.method, ...c.args]);

test('tape pitch: the new player takes over at one audio time ahead of the clock, at the phase there, with a crossfade', () => {
  const X = TAPE_CROSSFADE_SECONDS;
  const { ctx, engine, layer } = withFreeLayer(1, 3);
  const d = layer.duration;
  assert.ok(near(layer.players[0].source.startedAt, ctx.currentTime + PLAYER_LEAD_SECONDS), 'a live layer starts a lead ahead of the clock');
  assert.equal(layer.players[0].source.startOffset, 0);
  assert.equal(layer.startedAt, layer.players[0].source.startedAt);
  // The hand-over falls a quarter into the loop.
  ctx.currentTime = layer.startedAt + d / 4 - PLAYER_LEAD_SECONDS;
  const at = ctx.currentTime + PLAYER_LEAD_SECONDS;
  let hooked = 0;
  engine.onLooperChange = () => { hooked++; };
  assert.deepEqual(engine.setFreezeTapeSemitones(3), { ok: true, semitones: 3, reason: null });
  assert.equal(hooked, 1);
  const [old, incoming] = layer.players;
  assert.ok(near(old.source.stoppedAt, at + X), 'the old player stops when its fade ends');
  // Every player's fade is made silent; the first one opens at its start.
  assert.deepEqual(callsOf(old.fade.gain), [['value', 0], ['setValueAtTime', 1, old.source.startedAt], ['setValueAtTime', 1, at], ['linearRampToValueAtTime', 0, at + X]]);
  assert.equal(incoming.source.startedAt, at);
  assert.ok(near(incoming.source.startOffset, d / 4), `it starts where the old one is at that time: ${incoming.source.startOffset}`);
  assert.deepEqual(callsOf(incoming.fade.gain), [['value', 0], ['setValueAtTime', 0, at], ['linearRampToValueAtTime', 1, at + X]]);
  assert.ok(near(incoming.source.playbackRate.value, 2 ** 0.25, 1e-12));
  ctx.currentTime = at;
  const info = engine.looperLayers()[0];
  assert.ok(near(info.phase, 0.25), `phase kept: ${info.phase}`);
  assert.ok(near(info.duration, d / 2 ** 0.25));
  ctx.currentTime = at - PLAYER_LEAD_SECONDS;

  // A change during the crossfade waits for it, then hands over from the new player only.
  engine.setFreezeTapeSemitones(5);
  const third = layer.players[2];
  assert.ok(near(third.source.startedAt, at + X), 'the next hand-over begins when the crossfade ends');
  assert.ok(near(old.source.stoppedAt, at + X), 'a player already fading is left alone');
  assert.ok(near(incoming.source.stoppedAt, at + 2 * X));
  const phaseThen = ((at + X - incoming.source.startedAt) * 2 ** 0.25 + d / 4) / d;
  assert.ok(near(third.source.startOffset, phaseThen * d), `${third.source.startOffset} against ${phaseThen * d}`);
  assert.deepEqual(engine.setFreezeTapeSemitones(5), { ok: true, semitones: 5, reason: null });
  assert.equal(hooked, 2, 'no change, no hook');

  engine.setFreezeMode('lock', 2);
  assert.equal(engine.freezeTapeSemitones, 0, 'lock returns the pitch to 0');
  assert.equal(layer.rate, 1);
  assert.equal(layer.players[layer.players.length - 1].source.playbackRate.value, 1);
  assert.deepEqual(engine.setFreezeTapeSemitones(5), { ok: false, semitones: 0, reason: 'AVAILABLE IN FREE - LOCK HOLDS TIME' });
});

test('tape pitch on a locked layer still waiting for its boundary changes its player, which starts there', () => {
  const { ctx, engine, until } = rig();
  engine.setFreezeMode('lock', 1);
  ctx.currentTime = 0;
  engine.looperArm(); // starts at 1
  until(() => ctx.currentTime >= 1.5);
  engine.looperArm(); // stops at 2
  until(() => !engine.looperRecording);
  const layer = engine._layers[0];
  assert.equal(layer.startedAt, 3, 'the first locked layer waits a cycle');
  engine.setFreezeMode('free');
  engine.setFreezeTapeSemitones(-12);
  assert.equal(layer.players.length, 1, 'the waiting player is gone');
  const { source, fade } = layer.players[0];
  assert.deepEqual([source.startedAt, source.startOffset, source.playbackRate.value], [3, 0, 0.5]);
  assert.deepEqual(callsOf(fade.gain), [['value', 0], ['setValueAtTime', 1, 3]], 'no crossfade for a layer not yet sounding: silent until it opens at its start');
  assert.equal(layer.startedAt, 3);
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

// A layer taken away is never cut dead: its gain fades out over the hand-over's time from a
// lead ahead of the clock, and its players stop when the fade ends.
test('undo and clear fade a sounding layer out, then stop it', () => {
  const X = TAPE_CROSSFADE_SECONDS;
  for (const take of ['undo', 'clear']) {
    const { ctx, engine, layer } = withFreeLayer();
    const [player] = layer.players;
    ctx.currentTime += 1;
    const at = ctx.currentTime + PLAYER_LEAD_SECONDS;
    if (take === 'undo') engine.looperUndo(); else engine.looperClear();
    assert.equal(engine.looperCount, 0, take);
    const calls = callsOf(layer.gain.gain).filter(([method]) => method !== 'value');
    assert.deepEqual(calls.map((c) => c.slice(0, 2)), [['setValueAtTime', 1], ['linearRampToValueAtTime', 0]], take);
    assert.ok(near(calls[0][2], at) && near(calls[1][2], at + X), `${take}: the fade runs ${calls[0][2]}..${calls[1][2]}`);
    assert.ok(near(player.source.stoppedAt, at + X), `${take}: the player stops when the fade ends`);
  }
});

// TAPE PITCH spans a full octave each way, and nothing past it.
test('tape pitch is clamped to -12..12 semitones, whole ones, at their rates', () => {
  const { ctx, engine, layer } = withFreeLayer();
  for (const [asked, semitones] of [[12, 12], [20, 12], [-12, -12], [-30, -12], [11.6, 12], [-0.4, 0], [Number.NaN, 0], [7, 7]]) {
    ctx.currentTime += 1;
    assert.equal(engine.setFreezeTapeSemitones(asked).semitones, semitones, `asked ${asked}`);
    assert.ok(near(layer.rate, 2 ** (semitones / 12), 1e-12), `asked ${asked}: rate ${layer.rate}`);
  }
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

// Both lengths LOOP PLAYED offers, each with its own bar and start: the take is exactly the bars.
test('LOOP PLAYED takes 4 and 8 bars to the frame and refuses any other count', () => {
  for (const [barLen, bars, delay, startAt] of [[2, 4, 0.5, 1.5], [0.5, 8, undefined, 1.5], [1.25, 8, 0, 1]]) {
    const label = `${bars} bars of ${barLen} s`;
    const { ctx, engine, until } = rig();
    for (const other of [0, 3, 6, 16, '8']) assert.equal(engine.looperArmPlayed(barLen, other), false, `${other} bars`);
    ctx.currentTime = 1;
    assert.equal(engine.looperArmPlayed(barLen, bars, delay), true, label);
    assert.deepEqual([engine._capture.startAt, engine._capture.stopAt], [startAt, startAt + bars * barLen], label);
    until(() => !engine.looperRecording);
    const layer = engine._layers[0];
    assert.equal(layer.buffer.length, bars * barLen * 48000, label);
    assert.equal(layer.bars, bars, label);
    assert.equal(layer.source, 'played', label);
  }
});

// The cap ends a take to the frame, wherever the block that crosses it falls.
test('a forgotten capture closes itself at its limit, to the frame, and keeps what it caught', () => {
  for (const [mode, limit] of [['free', 3], ['lock', 3], ['free', 2.5]]) {
    const label = `${mode} ${limit} s`;
    const { ctx, engine, until } = rig({ loopLimitSeconds: limit });
    engine.setFreezeMode(mode, 0.5);
    ctx.currentTime = 1;
    engine.looperArm(0.5);
    until(() => !engine.looperRecording);
    assert.equal(engine.looperCount, 1, label);
    const buf = engine._layers[0].buffer;
    assert.equal(buf.length, Math.round(limit * 48000), label);
    const from = mode === 'lock' ? 0.5 * 48000 : 0;
    assert.equal(buf.getChannelData(0)[buf.length - 500], from + buf.length - 500, `${label}: the window is the take's first frames`);
    assert.equal(engine.looperNotice, `FREEZE TAKE HELD AT THE ${limit} S LIMIT`, label);
  }
  const { engine } = rig({ loopLimitSeconds: 1e9 });
  assert.equal(engine.loopLimitSeconds, 1e9);
  engine.looperArm();
  assert.equal(engine._capture.limit, 300 * 48000, 'never past five minutes');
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

// Offline, a press falls at a pause of the render; the unfinished block is read at once, so a
// press in the render's last block (whose block never arrives) keeps every frame too.
test('offline, a free press keeps every frame up to it at once', () => {
  for (const seconds of [2.0107, 1.0, 0.05]) {
    const { ctx, engine, until } = rig({ offline: true });
    ctx.currentTime = 1;
    engine.looperArm();
    until(() => ctx.currentTime + 4096 / 48000 > 1 + seconds);
    ctx.currentTime = 1 + seconds;
    const press = Math.round(seconds * 48000);
    const caught = engine._capture.tap.frames;
    // The analysers hold the latest frames: each sample is its frame since the tap opened.
    ctx.analyserFill = (i) => press - 8192 + i;
    engine.looperArm();
    assert.equal(engine.looperCount, 1, `${seconds} s: closed at the press`);
    const buf = engine._layers[0].buffer;
    assert.equal(buf.length, press, `${seconds} s`);
    assert.equal(buf.getChannelData(0)[press - 500], press - 500, `${seconds} s: the tail is the press's own frames (before the edge fade)`);
    if (caught) assert.equal(buf.getChannelData(0)[caught - 1], caught - 1, `${seconds} s: the blocks before it`);
    assert.ok(engine._layers[0].players[0].source.startedAt === ctx.currentTime, 'offline, a layer starts at the clock');
  }
});
