// The bed, the preview, the chamber placement, and the instrument, mode and input-level
// setters of the played and line-in operations. A recording that cannot serve as what it is
// placed as is refused (PlacementRefused) before anything changes.
import { shapeImpulse } from './chamber/chamber.js';
import { toFinite } from './param-guard.js';
import { extractPartials } from './material/sample.js';
import { PlacementRefused, sizeRefusal, refuseUnfit } from './material/placement.js';
import { softenLoopBoundary } from './loop/loop-boundary.js';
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

export function startBed(engine, buf, name) {
  refuseUnfit('bed', buf);
  engine._build();
  stopBedSource(engine, 0);
  const n = engine.nodes;
  const src = engine.ctx.createBufferSource();
  src.buffer = seamless(engine.ctx, buf);
  src.loop = true;
  src.connect(n.bedGain);
  src.start();
  engine._bed = src;
  engine.bedActive = true;
  engine.bedName = name;
  engine.params.to(n.bedGain.gain, engine.bedLevel * 0.8, engine.ctx.currentTime, 0.4, 'bed');
  return buf;
}

function stopBedSource(engine, afterMs) {
  const src = engine._bed;
  if (!src) return;
  engine._bed = null;
  const stop = () => { try { src.stop(); } catch {} src.disconnect(); };
  if (afterMs > 0) setTimeout(stop, afterMs); else stop();
}

export async function loadBed(engine, bytes, name) {
  const buf = await decodeCopy(engine, bytes);
  return startBed(engine, buf, name);
}

export function stopBed(engine) {
  engine.bedActive = false;
  engine.bedName = null;
  if (engine.nodes) engine.params.to(engine.nodes.bedGain.gain, 0, engine.ctx.currentTime, 0.3, 'bed');
  stopBedSource(engine, 1200);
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
