// The freeze looper: takes captured out of the live graph, stacked as independent looping
// layers on freezeBus. A capture taps a point before freezeBus, so running layers are never
// captured again. Windows are cut by context time and sample rate, never by block size.
//
// A layer keeps a timeline: phase 0 of its current rate falls at `startedAt`. Every player of
// it joins that timeline at an audio time chosen ahead of the clock (a live context renders a
// little ahead of the time the page reads), so what it plays there is where the timeline is.
// A change of tape pitch hands over from the old player to the new one with a short crossfade
// at one such time; changes that follow quickly wait for the one before to finish.
import { openTap, closeTap, closeTapAt, joinBlocks, TAP_LATE_MS } from './taps.js';
import { softenLoopBoundary } from './loop-boundary.js';
import { toFinite } from '../param-guard.js';
import { isOffline } from '../worklet-modules.js';
import { limitLabel } from './tape.js';
import { clamp } from '../../util/numbers.js';

const LOCK_REASON = 'AVAILABLE IN FREE - LOCK HOLDS TIME';
const FREEZE_MONITORS = Object.freeze(['over', 'frozen']);
const FREEZE_ROOMS = Object.freeze(['include', 'exclude']);
// A take never grows past this: a forgotten FREEZE closes itself instead of filling memory.
export const LOOP_CAPTURE_MAX_SECONDS = 300;
// How far ahead of a live context's clock a player starts or hands over: the platform renders
// ahead of the time the page reads, and the page may be busy for a moment between the two.
// An offline render is paused while the page acts, so there a player starts at the clock.
export const PLAYER_LEAD_SECONDS = 0.05;
// The tape pitch's hand-over from the old player to the new.
export const TAPE_CROSSFADE_SECONDS = 0.015;
// A free close waits for the frames up to the press (a bridged tap's come up to its lag late); a
// tap that stops delivering closes anyway.
const CLOSE_WAIT_MS = 3000 + TAP_LATE_MS;

const wrap01 = (x) => (Number.isFinite(x) ? x - Math.floor(x) : 0);

function callLooperHook(engine) {
  if (typeof engine.onLooperChange !== 'function') return;
  try { engine.onLooperChange(); } catch (e) { engine._warn('onLooperChange', `looper hook failed: ${e && e.message}`); }
}

function rememberBar(engine, barLen) {
  const bar = toFinite(barLen);
  if (bar !== null && bar > 0) engine._barLen = bar;
}

const nowOf = (engine) => (engine.ctx ? engine.ctx.currentTime : 0);
const tapeRate = (engine) => 2 ** (engine.freezeTapeSemitones / 12);
// The earliest audio time a player can be sure to meet.
export const aheadOf = (ctx) => ctx.currentTime + (isOffline(ctx) ? 0 : PLAYER_LEAD_SECONDS);

/** Frames a freeze take may hold at this rate: the engine's limit, never past the cap. */
function loopFrameLimit(limitSeconds, rate) {
  const s = Number.isFinite(limitSeconds) && limitSeconds > 0 ? Math.min(limitSeconds, LOOP_CAPTURE_MAX_SECONDS) : LOOP_CAPTURE_MAX_SECONDS;
  return Math.round(s * rate);
}

function loopNoticeFor(seconds) {
  return `FREEZE TAKE HELD AT THE ${limitLabel(seconds)} LIMIT`;
}

// The tapped node: the played bus, or the live instrument with or without its room.
function tapPointOf(nodes, source, room) {
  if (source === 'played') return nodes.playGain;
  return room === 'exclude' ? nodes.breathGain : nodes.liveBus;
}

// Start and stop times of a new capture, on the context clock.
function captureTimes({ now, bar, fixedBars, startDelay, lock, cycle }) {
  if (fixedBars && bar > 0) {
    const startAt = now + (startDelay === null || startDelay === undefined ? bar : startDelay);
    return { startAt, stopAt: startAt + fixedBars * bar };
  }
  if (lock && cycle) {
    const k = Math.ceil((now - cycle.origin) / cycle.length);
    const startAt = cycle.origin + Math.max(0, k) * cycle.length;
    return { startAt, stopAt: startAt + cycle.length };
  }
  if (lock) return { startAt: now + bar, stopAt: null };
  return { startAt: now, stopAt: null };
}

// The first frame of a take's window: its quantized start, else the first frame caught.
const windowStart = ({ quantized, startAt }, tapStart, rate) => (quantized ? Math.max(0, Math.round((startAt - tapStart) * rate)) : 0);

// The frames of a take that become the layer: [from, to) of `frames` caught, at most `limit`.
function captureWindow({ quantized, startAt, stopAt, tapStart, rate, frames, limit = Infinity }) {
  const from = windowStart({ quantized, startAt }, tapStart, rate);
  const stop = stopAt === null ? frames : Math.round((stopAt - tapStart) * rate);
  const to = Math.min(frames, Math.max(0, stop), from + limit);
  return { from, to: Math.max(from, to) };
}

function startCapture(engine, { source, fixedBars = null, startDelay = null, lock = false }) {
  const nodes = engine._build();
  if (engine._capture) return false;
  const ctx = engine.ctx;
  const now = ctx.currentTime;
  const bar = engine._barLen;
  const times = captureTimes({ now, bar, fixedBars, startDelay, lock, cycle: engine._cycle });
  const cap = {
    source, fixedBars, lock, quantized: lock || !!fixedBars,
    startAt: times.startAt, stopAt: times.stopAt, channels: 2, sampleRate: ctx.sampleRate,
  };
  cap.limit = loopFrameLimit(engine.loopLimitSeconds, ctx.sampleRate);
  cap.tap = openTap(ctx, tapPointOf(nodes, source, engine.freezeRoom), (tap) => {
    if (engine._capture !== cap) return;
    // The take ends at its limit, to the frame: the window is cut there (captureWindow).
    if (tap.frames >= windowStart(cap, tap.start, tap.sampleRate) + cap.limit) {
      engine.looperNotice = loopNoticeFor(cap.limit / tap.sampleRate);
      stopCapture(engine);
      return;
    }
    if (cap.stopAt === null || ctx.currentTime < cap.stopAt) return;
    // Close only once the frames up to the stop have arrived, so the window is whole.
    if (tap.frames >= Math.round((cap.stopAt - tap.start) * tap.sampleRate)) stopCapture(engine);
  });
  cap.tapStart = cap.tap.start;
  engine._capture = cap;
  engine.looperNotice = null;
  engine._applyPlayRouting();
  return true;
}

// A player of the layer's buffer at its current rate, through a fade of its own into the
// layer's gain. The fade is made silent: nothing the player plays is heard before the fade
// opens at its start. It leaves the graph when it ends.
function newPlayer(engine, layer) {
  const ctx = engine.ctx;
  const source = ctx.createBufferSource();
  source.buffer = layer.buffer;
  source.loop = true;
  source.playbackRate.value = layer.rate;
  const fade = ctx.createGain();
  fade.gain.value = 0;
  source.connect(fade);
  fade.connect(layer.gain);
  const player = { source, fade };
  source.onended = () => dropPlayer(layer, player, false);
  layer.players.push(player);
  return player;
}

function dropPlayer(layer, player, stop = true) {
  if (stop) { try { player.source.stop(); } catch {} }
  player.source.disconnect();
  player.fade.disconnect();
  layer.players = layer.players.filter((p) => p !== player);
  if (layer.dropped && !layer.players.length) layer.gain.disconnect();
}

// A new player joins the layer's timeline at audio time `at` (or where the timeline begins, if
// later), at the phase the timeline has there. It fades in when it begins inside the buffer or
// takes over from another player; until the fade ends the layer takes no other hand-over.
function joinTimeline(engine, layer, at, takeOver = false) {
  const player = newPlayer(engine, layer);
  const begin = Math.max(at, layer.startedAt);
  const offset = wrap01((begin - layer.startedAt) / (layer.duration / layer.rate)) * layer.duration;
  layer.freeAt = 0;
  if (offset > 0 || takeOver) {
    engine.params.set(player.fade.gain, 0, begin, 'freeze.fade');
    engine.params.linear(player.fade.gain, 1, begin + TAPE_CROSSFADE_SECONDS, 'freeze.fade');
    layer.freeAt = begin + TAPE_CROSSFADE_SECONDS;
  } else {
    // The take's own first sample is 0 (its edge fade): it opens at once.
    engine.params.set(player.fade.gain, 1, begin, 'freeze.fade');
  }
  player.source.start(begin, offset);
  return player;
}

function stopCapture(engine) {
  const cap = engine._capture;
  if (!cap) return engine._layers.length;
  engine._capture = null;
  if (cap.waiting) clearTimeout(cap.waiting);
  const tap = cap.tap;
  closeTap(tap);
  const done = () => {
    engine._applyPlayRouting();
    callLooperHook(engine);
    return engine._layers.length;
  };
  if (!tap.frames) return done();
  const w = captureWindow({ ...cap, tapStart: tap.start, rate: tap.sampleRate, frames: tap.frames });
  const buffer = joinBlocks(engine.ctx, tap, w.from, w.to);
  tap.blocks = [[], []];
  if (!buffer) return done();
  softenLoopBoundary(buffer);

  const ctx = engine.ctx;
  const now = ctx.currentTime;
  const ahead = aheadOf(ctx);
  const gain = ctx.createGain();
  gain.gain.value = 1;
  gain.connect(engine.nodes.freezeBus);
  const layer = { players: [], gain, buffer, startedAt: ahead, duration: buffer.duration, rate: tapeRate(engine), source: cap.source, bars: cap.fixedBars, freeAt: 0 };
  if (cap.lock) {
    if (!engine._cycle) engine._cycle = { length: layer.duration, origin: cap.startAt };
    const c = engine._cycle;
    const k = Math.ceil((now - c.origin) / c.length);
    layer.startedAt = c.origin + Math.max(0, k) * c.length;
    if (engine._barLen > 0) layer.bars = Math.max(1, Math.round(layer.duration / engine._barLen));
  } else if (cap.fixedBars) {
    // It plays as though it had started exactly at the stop.
    layer.startedAt = cap.stopAt;
  }
  joinTimeline(engine, layer, ahead);
  engine._layers.push(layer);
  return done();
}

// A layer taken away fades out over the hand-over's time, then stops; its gain leaves the
// graph with its last player.
function dropLayer(engine, layer) {
  const at = aheadOf(engine.ctx);
  const end = at + TAPE_CROSSFADE_SECONDS;
  layer.dropped = true;
  engine.params.set(layer.gain.gain, 1, at, 'freeze.fade');
  engine.params.linear(layer.gain.gain, 0, end, 'freeze.fade');
  for (const player of layer.players.slice()) {
    try { player.source.stop(end); } catch { dropPlayer(layer, player); }
  }
  if (!layer.players.length) layer.gain.disconnect();
}

// --- operations ------------------------------------------------------------------------

export function looperArm(engine, barLen) {
  rememberBar(engine, barLen);
  const locked = engine.freezeMode === 'lock' && engine._barLen > 0;
  const cap = engine._capture;
  if (cap) {
    if (!locked) return closeAtPress(engine, cap);
    if (cap.stopAt === null) {
      const bar = engine._barLen;
      const bars = Math.max(1, Math.ceil((engine.ctx.currentTime - cap.startAt) / bar));
      cap.stopAt = cap.startAt + bars * bar;
      callLooperHook(engine);
    }
    return engine._layers.length;
  }
  if (startCapture(engine, { source: 'mix', lock: locked })) callLooperHook(engine);
  return engine._layers.length;
}

// A free press ends the take at the press itself: the frames still on their way (the tap's
// unfinished block) are waited for, so the loop is as long as the time between the presses.
function closeAtPress(engine, cap) {
  if (cap.stopAt !== null) return engine._layers.length;
  cap.stopAt = engine.ctx.currentTime;
  const tap = cap.tap;
  if (closeTapAt(tap, Math.round((cap.stopAt - tap.start) * tap.sampleRate))) return stopCapture(engine);
  cap.waiting = setTimeout(() => { if (engine._capture === cap) stopCapture(engine); }, CLOSE_WAIT_MS);
  callLooperHook(engine);
  return engine._layers.length;
}

export function looperArmPlayed(engine, barLen, bars, startDelay) {
  const bar = toFinite(barLen);
  if (bar === null || !(bar > 0) || (bars !== 4 && bars !== 8) || engine._capture) return false;
  engine._barLen = bar;
  const d = toFinite(startDelay);
  const delay = d === null ? bar : Math.max(0, d);
  if (!startCapture(engine, { source: 'played', fixedBars: bars, startDelay: delay })) return false;
  callLooperHook(engine);
  return true;
}

export function looperClear(engine) {
  for (const layer of engine._layers) dropLayer(engine, layer);
  engine._layers = [];
  if (engine._capture) {
    closeTap(engine._capture.tap);
    if (engine._capture.waiting) clearTimeout(engine._capture.waiting);
    engine._capture = null;
  }
  engine._cycle = null;
  engine._applyPlayRouting();
  callLooperHook(engine);
}

export function looperUndo(engine) {
  if (!engine._layers.length) return 0;
  dropLayer(engine, engine._layers.pop());
  if (!engine._layers.length) engine._cycle = null;
  engine._applyPlayRouting();
  callLooperHook(engine);
  return engine._layers.length;
}

export function freezeCycleBars(engine) {
  const c = engine._cycle;
  const bar = engine._barLen;
  if (!c || !(bar > 0)) return null;
  return Math.max(1, Math.round(c.length / bar));
}

export function freezeArmed(engine) {
  return !!engine._capture && engine._capture.startAt > nowOf(engine);
}

export function freezePendingStop(engine) {
  return !!engine._capture && engine._capture.stopAt !== null;
}

export function looperLayers(engine) {
  const now = nowOf(engine);
  return engine._layers.map((l) => {
    const duration = l.duration / l.rate;
    return { duration, phase: wrap01((now - l.startedAt) / duration), rate: l.rate };
  });
}

export function setFreezeMode(engine, mode, barLen) {
  if (mode === 'lock') applyTapeSemitones(engine, 0);
  engine.freezeMode = mode === 'lock' ? 'lock' : 'free';
  rememberBar(engine, barLen);
  return engine.freezeMode;
}

// The hand-over to rate r at audio time `at`: the new player takes the sounding one's phase
// there and fades in while that one fades out and stops; the timeline then follows the new
// rate. A layer whose timeline has not begun yet (a locked layer waiting for its boundary)
// just changes its player.
function changeRate(engine, layer, r, at) {
  const sounding = layer.players[layer.players.length - 1];
  if (at <= layer.startedAt || !sounding) {
    for (const player of layer.players.slice()) dropPlayer(layer, player);
    layer.rate = r;
    joinTimeline(engine, layer, at);
    return;
  }
  const phase = wrap01((at - layer.startedAt) / (layer.duration / layer.rate));
  layer.startedAt = at - (phase * layer.duration) / r;
  layer.rate = r;
  joinTimeline(engine, layer, at, true);
  const end = at + TAPE_CROSSFADE_SECONDS;
  engine.params.set(sounding.fade.gain, 1, at, 'freeze.fade');
  engine.params.linear(sounding.fade.gain, 0, end, 'freeze.fade');
  try { sounding.source.stop(end); } catch {}
}

function applyTapeSemitones(engine, semis) {
  const n = clamp(Math.round(toFinite(semis) ?? 0), -12, 12) || 0;
  if (n === engine.freezeTapeSemitones) return n;
  if (engine.nodes) {
    const r = 2 ** (n / 12);
    const ahead = aheadOf(engine.ctx);
    // One audio time for every layer: the latest any of them is still busy with a hand-over.
    const at = engine._layers.reduce((t, layer) => Math.max(t, layer.freeAt), ahead);
    for (const layer of engine._layers) changeRate(engine, layer, r, at);
  }
  engine.freezeTapeSemitones = n;
  callLooperHook(engine);
  return n;
}

export function setFreezeTapeSemitones(engine, semis) {
  if (engine.freezeMode === 'lock') return { ok: false, semitones: engine.freezeTapeSemitones, reason: LOCK_REASON };
  return { ok: true, semitones: applyTapeSemitones(engine, semis), reason: null };
}

export function setFreezeLevel(engine, v) {
  engine.freezeLevel = clamp(v, 0, 1.5);
  if (engine.nodes) engine.params.to(engine.nodes.freezeBus.gain, engine.freezeLevel, engine.ctx.currentTime, 0.05, 'freezeLevel');
  return engine.freezeLevel;
}

export function setFreezeMonitor(engine, mode) {
  if (!FREEZE_MONITORS.includes(mode)) throw new Error(`unknown freeze monitor: ${mode}`);
  engine.freezeMonitor = mode;
  engine._applyPlayRouting();
  return mode;
}

export function setFreezeRoom(engine, mode) {
  if (!FREEZE_ROOMS.includes(mode)) throw new Error(`unknown freeze room mode: ${mode}`);
  engine.freezeRoom = mode;
  return mode;
}
