// The freeze looper: takes captured out of the live graph, stacked as independent looping
// layers on freezeBus. A capture taps a point before freezeBus, so running layers are never
// captured again. Windows are cut by context time and sample rate, never by block size.
import { openTap, closeTap, joinBlocks } from './taps.js';
import { softenLoopBoundary } from './loop-boundary.js';
import { toFinite } from './param-guard.js';

export const LOCK_REASON = 'AVAILABLE IN FREE - LOCK HOLDS TIME';
export const FREEZE_MONITORS = Object.freeze(['over', 'frozen']);
export const FREEZE_ROOMS = Object.freeze(['include', 'exclude']);
// A take never grows past this: a forgotten FREEZE closes itself instead of filling memory.
export const LOOP_CAPTURE_MAX_SECONDS = 300;
// A free close waits for the frames up to the press; a tap that stops delivering closes anyway.
export const CLOSE_WAIT_MS = 3000;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const wrap01 = (x) => (Number.isFinite(x) ? x - Math.floor(x) : 0);

export function callLooperHook(engine) {
  if (typeof engine.onLooperChange !== 'function') return;
  try { engine.onLooperChange(); } catch (e) { engine._warn('onLooperChange', `looper hook failed: ${e && e.message}`); }
}

function rememberBar(engine, barLen) {
  const bar = toFinite(barLen);
  if (bar !== null && bar > 0) engine._barLen = bar;
}

const nowOf = (engine) => (engine.ctx ? engine.ctx.currentTime : 0);
const tapeRate = (engine) => 2 ** (engine.freezeTapeSemitones / 12);

// The tapped node: the played bus, or the live instrument with or without its room.
export function tapPointOf(nodes, source, room) {
  if (source === 'played') return nodes.playGain;
  return room === 'exclude' ? nodes.breathGain : nodes.liveBus;
}

// Start and stop times of a new capture, on the context clock.
export function captureTimes({ now, bar, fixedBars, startDelay, lock, cycle }) {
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

// The frames of a take that become the layer: [from, to) of `frames` caught.
export function captureWindow({ quantized, startAt, stopAt, tapStart, rate, frames }) {
  if (!quantized) return { from: 0, to: stopAt === null ? frames : Math.min(frames, Math.max(0, Math.round((stopAt - tapStart) * rate))) };
  const from = Math.max(0, Math.round((startAt - tapStart) * rate));
  const to = stopAt === null ? frames : Math.min(frames, Math.round((stopAt - tapStart) * rate));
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
  const maxFrames = Math.ceil(LOOP_CAPTURE_MAX_SECONDS * ctx.sampleRate);
  cap.tap = openTap(ctx, tapPointOf(nodes, source, engine.freezeRoom), (tap) => {
    if (engine._capture !== cap) return;
    if (tap.frames >= maxFrames) {
      engine.looperNotice = `FREEZE TAKE HELD AT THE ${LOOP_CAPTURE_MAX_SECONDS / 60} MIN LIMIT`;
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

function newPlayer(engine, layer, rate) {
  const src = engine.ctx.createBufferSource();
  src.buffer = layer.buffer;
  src.loop = true;
  src.playbackRate.value = rate;
  src.connect(layer.gain);
  return src;
}

export function stopCapture(engine) {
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
  const rate = tapeRate(engine);
  const gain = ctx.createGain();
  gain.gain.value = 1;
  gain.connect(engine.nodes.freezeBus);
  const layer = { player: null, gain, buffer, startedAt: now, duration: buffer.duration, rate, source: cap.source, bars: cap.fixedBars };
  layer.player = newPlayer(engine, layer, rate);
  if (cap.lock) {
    if (!engine._cycle) engine._cycle = { length: layer.duration, origin: cap.startAt };
    const c = engine._cycle;
    const k = Math.ceil((now - c.origin) / c.length);
    const at = c.origin + Math.max(0, k) * c.length;
    layer.startedAt = at;
    layer.player.start(Math.max(now, at));
    if (engine._barLen > 0) layer.bars = Math.max(1, Math.round(layer.duration / engine._barLen));
  } else if (cap.fixedBars) {
    const late = Math.max(0, now - cap.stopAt);
    layer.player.start(now, (late * rate) % layer.duration);
    layer.startedAt = cap.stopAt;
  } else {
    layer.player.start(now);
  }
  engine._layers.push(layer);
  return done();
}

function dropLayer(engine, layer) {
  try { layer.player.stop(); } catch {}
  layer.player.disconnect();
  layer.gain.disconnect();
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
  if (tap.frames >= Math.round((cap.stopAt - tap.start) * tap.sampleRate)) return stopCapture(engine);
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

function applyTapeSemitones(engine, semis) {
  const n = clamp(Math.round(toFinite(semis) ?? 0), -12, 12);
  if (n === engine.freezeTapeSemitones) return n;
  if (engine.nodes) {
    const now = engine.ctx.currentTime;
    const r = 2 ** (n / 12);
    for (const layer of engine._layers) {
      const phase = wrap01((now - layer.startedAt) / (layer.duration / layer.rate));
      try { layer.player.stop(); } catch {}
      layer.player.disconnect();
      layer.player = newPlayer(engine, layer, r);
      layer.player.start(now, phase * layer.duration);
      layer.startedAt = now - (phase * layer.duration) / r;
      layer.rate = r;
    }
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
