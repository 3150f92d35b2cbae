// The bed, the preview, the chamber placement, and the instrument, mode and input-level
// setters of the played and line-in operations. A recording that cannot serve as what it is
// placed as is refused (PlacementRefused) before anything changes.
import { shapeImpulse } from './chamber/chamber.js';
import { toFinite } from './param-guard.js';
import { extractPartials } from './material/sample.js';
import { PlacementRefused, sizeRefusal, refuseUnfit } from './material/placement.js';
import { softenLoopBoundary, overlapSeam } from './loop/loop-boundary.js';
import { aheadOf, TAPE_CROSSFADE_SECONDS } from './loop/looper.js';
import { clamp } from '../util/numbers.js';

const PLAY_MODE_IDS = Object.freeze(['solo', 'field', 'chords']);
const PLAYED_IDS = Object.freeze(['sine', 'triangle', 'sawtooth', 'square', 'prophet1', 'prophet1Strike', 'prophet2', 'steinway']);

// A recording's bytes decoded from a copy; a file over the size limit is refused undecoded.
async function decodeCopy(engine, bytes) {
  const tooLarge = sizeRefusal(bytes ? bytes.byteLength : 0);
  if (tooLarge) throw new PlacementRefused(tooLarge);
  engine._build();
  const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : new Uint8Array(bytes).buffer.slice(0);
  return engine.ctx.decodeAudioData(copy);
}

// The bed loops the recording it is given with the freeze loop's edge fade written into it, so
// its seam never clicks and no second whole copy is made of a long recording: a caller that
// keeps its recording (the bench's held capture) hands the bed a copy.
function seamless(_ctx, buf) {
  softenLoopBoundary(buf);
  return buf;
}

// A bed placed over a sounding one takes over with the tape pitch's crossfade; the first rises
// with bedGain. The loop starts past the copy's faded start and overlaps its end into it.
export function startBed(engine, buf, name) {
  refuseUnfit('bed', buf);
  engine._build();
  const ctx = engine.ctx;
  const n = engine.nodes;
  const at = aheadOf(ctx);
  for (const player of engine._bedPlayers) retireBed(engine, player, at + TAPE_CROSSFADE_SECONDS);
  const src = ctx.createBufferSource();
  src.buffer = seamless(ctx, buf);
  const seam = overlapSeam(src.buffer);
  src.loop = true;
  src.loopStart = seam.start / src.buffer.sampleRate;
  src.loopEnd = seam.end / src.buffer.sampleRate;
  const fade = ctx.createGain();
  src.connect(fade);
  fade.connect(n.bedGain);
  const player = { source: src, fade, fadeEnd: at + TAPE_CROSSFADE_SECONDS, stopAt: Infinity };
  engine.params.set(fade.gain, 0, at, 'bed.fade');
  engine.params.linear(fade.gain, 1, player.fadeEnd, 'bed.fade');
  src.onended = () => {
    src.disconnect();
    fade.disconnect();
    engine._bedPlayers = engine._bedPlayers.filter((p) => p !== player);
  };
  src.start(at, src.loopStart);
  engine._bedPlayers = [...engine._bedPlayers, player];
  engine._bed = src;
  engine.bedActive = true;
  engine.bedName = name;
  engine.params.to(n.bedGain.gain, engine.bedLevel * 0.8, ctx.currentTime, 0.4, 'bed');
  return buf;
}

// A bed player fades out over the crossfade ending at `end` and stops there, unless it stops
// sooner already. One still fading in finishes that first.
function retireBed(engine, player, end) {
  const X = TAPE_CROSSFADE_SECONDS;
  const from = Math.max(end - X, player.fadeEnd);
  if (player.stopAt <= from + X) return;
  if (Number.isFinite(player.stopAt)) engine.params.cancel(player.fade.gain, player.stopAt - X);
  engine.params.set(player.fade.gain, 1, from, 'bed.fade');
  engine.params.linear(player.fade.gain, 0, from + X, 'bed.fade');
  player.stopAt = from + X;
  try { player.source.stop(player.stopAt); } catch {}
}

export async function loadBed(engine, bytes, name) {
  const buf = await decodeCopy(engine, bytes);
  return startBed(engine, buf, name);
}

export function stopBed(engine) {
  engine.bedActive = false;
  engine.bedName = null;
  engine._bed = null;
  if (!engine.nodes) return;
  const now = engine.ctx.currentTime;
  engine.params.to(engine.nodes.bedGain.gain, 0, now, 0.3, 'bed');
  // What is left of the level 1200 ms on fades out before the source stops.
  for (const player of engine._bedPlayers) retireBed(engine, player, now + 1.2);
}

export function setBedLevel(engine, v) {
  engine.bedLevel = clamp(v, 0, 1);
  if (engine.bedActive && engine.nodes) {
    engine.params.to(engine.nodes.bedGain.gain, engine.bedLevel * 0.8, engine.ctx.currentTime, 0.15, 'bed');
  }
}

export function previewCapture(engine, buf, level) {
  if (!buf) return false;
  engine._build();
  stopPreview(engine);
  const src = engine.ctx.createBufferSource();
  src.buffer = buf;
  const g = engine.ctx.createGain();
  g.gain.value = clamp(toFinite(level) ?? 0.85, 0, 1);
  src.connect(g);
  g.connect(engine.nodes.master);
  const preview = { source: src, gain: g };
  src.onended = () => {
    if (engine._preview !== preview) return;
    src.disconnect(); g.disconnect();
    engine._preview = null;
  };
  engine._preview = preview;
  src.start();
  return true;
}

export function stopPreview(engine) {
  const pv = engine._preview;
  if (!pv) return;
  engine._preview = null;
  try { pv.source.stop(); } catch {}
  pv.source.disconnect();
  pv.gain.disconnect();
}

// A recorded tone becomes the "sculpt" wave; without a stable pitch the wave stays as it was.
export function waveFromBuffer(engine, buf) {
  refuseUnfit('wave', buf);
  engine._build();
  const fp = extractPartials(buf);
  if (!fp) return null;
  engine.setSculpt(fp.partials);
  return fp;
}

export async function waveFromRecording(engine, bytes) {
  return waveFromBuffer(engine, await decodeCopy(engine, bytes));
}

export function chamberFromBuffer(engine, buf) {
  refuseUnfit('chamber', buf);
  engine._build();
  engine.nodes.chamber.install(shapeImpulse(engine.ctx, buf));
  engine.chamberIR = 'custom';
}

export async function chamberFromRecording(engine, bytes) {
  const buf = await decodeCopy(engine, bytes);
  chamberFromBuffer(engine, buf);
}

export function setPlayedInstrument(engine, id) {
  if (!PLAYED_IDS.includes(id)) throw new Error(`unknown played instrument: ${id}`);
  engine.releasePlayedVoices();
  engine._generation += 1;
  engine.playedInstrument = id;
  return id;
}

export function setPlayMode(engine, mode) {
  if (!PLAY_MODE_IDS.includes(mode)) throw new Error(`unknown play mode: ${mode}`);
  engine.playMode = mode;
  engine._applyPlayRouting();
  return mode;
}

export function setInputLevel(engine, v) {
  engine.inputLevel = clamp(v, 0, 1.5);
  if (engine.inputOpen && engine.nodes) {
    engine.params.to(engine.nodes.inputGain.gain, engine.inputLevel, engine.ctx.currentTime, 0.1, 'inputLevel');
  }
}
