// Recorded-material operations of the live engine: the room impulse, the real pad standing in
// for the carrier, and the struck note. Loads are asynchronous; each guards against a later
// choice having replaced it while it loaded.
import { getImpulse } from '../chamber.js';
import { nearestAnchor } from '../material.js';
import { bankUrl, decodeCompatibleAudio } from '../audio-asset.js';
import { toFinite } from './param-guard.js';
import { voiceGainTarget } from './voices.js';

const clamp01 = (v) => Math.min(1, Math.max(0, v));

// The room the convolver holds: "synth" after the build, "custom" when a capture or file was
// placed by the looper's chamber operations, else the last room installed here.
function soundingRoom(engine) {
  if (engine.chamberIR === 'custom') return 'custom';
  return engine._irSounding || 'synth';
}

export async function setChamberIR(engine, id) {
  const sounding = soundingRoom(engine);
  engine.chamberIR = id;
  if (!engine.nodes) return id;
  let buf;
  try {
    buf = await getImpulse(engine.ctx, id);
  } catch (e) {
    // Keep what is really sounding, so a recipe never captures a room that failed to load.
    if (engine.chamberIR === id) engine.chamberIR = sounding;
    throw e;
  }
  if (engine.chamberIR !== id) return engine.chamberIR; // a later choice wins
  engine.nodes.convolver.buffer = buf;
  engine._irSounding = id;
  return id;
}

// Decoded anchors live as long as the engine; a failed load is not kept. The played voices
// share this cache; an engine made with a `fetcher` decodes through its own decoder.
export function loadAnchor(engine, anchorId) {
  if (!engine._anchorCache) engine._anchorCache = new Map();
  const cache = engine._anchorCache;
  if (!cache.has(anchorId)) {
    const url = bankUrl(`${anchorId}.ogg`);
    const p = engine._decoder ? engine._decoder.decode(engine.ctx, url) : decodeCompatibleAudio(engine.ctx, url);
    cache.set(anchorId, p);
    p.catch(() => { if (cache.get(anchorId) === p) cache.delete(anchorId); });
  }
  return cache.get(anchorId);
}

function releasePad(engine, now) {
  const pad = engine._pad;
  if (!pad) return;
  engine._pad = null;
  engine.params.to(pad.gain.gain, 0, now, 0.4, 'pad.level');
  try { pad.source.stop(now + 1.4); } catch {}
}

export async function setProphetReal(engine, on) {
  const nodes = engine._build();
  const flag = !!on;
  engine.prophetReal = flag;
  const token = (engine._padToken = (engine._padToken || 0) + 1);
  const p = engine.params;
  if (!flag) {
    const now = engine.ctx.currentTime;
    nodes.voiceNodes.forEach((stack, i) => p.to(stack.gain.gain, voiceGainTarget(engine.voices[i]), now, 0.4, 'voice.level'));
    releasePad(engine, now);
    return false;
  }
  const anchor = nearestAnchor('prophet1', engine.voices[0].freq);
  const buf = await loadAnchor(engine, anchor.id);
  if (!engine.prophetReal || engine._padToken !== token) return false; // turned off meanwhile
  const ctx = engine.ctx;
  const now = ctx.currentTime;
  if (engine._pad) {
    try { engine._pad.source.stop(now); } catch {}
    engine._pad = null;
  }
  const source = ctx.createBufferSource();
  source.buffer = buf;
  source.loop = true; // the whole decoded buffer, as sealed moments expect
  const rate = engine.voices[0].freq / anchor.freq;
  if (!p.set(source.playbackRate, rate, now, 'pad.rate')) source.playbackRate.value = 1;
  const gain = ctx.createGain();
  gain.gain.value = 0;
  source.connect(gain);
  gain.connect(nodes.bankGain);
  source.start(now);
  p.to(gain.gain, 0.5, now, 0.6, 'pad.level');
  nodes.voiceNodes.forEach((stack) => p.to(stack.gain.gain, 0, now, 0.4, 'voice.level'));
  engine._pad = { source, gain, anchor };
  return true;
}

export async function strike(engine, freq, level = 0.6) {
  const nodes = engine._build();
  const f = freq === undefined ? engine.voices[0].freq : toFinite(freq);
  const lv = toFinite(level);
  if (f === null || !(f > 0) || lv === null) {
    engine._warn('strike', `strike ignored a non-finite value: ${String(freq)}, ${String(level)}`);
    return false;
  }
  const anchor = nearestAnchor('prophet1Strike', f);
  const buf = await loadAnchor(engine, anchor.id);
  const ctx = engine.ctx;
  const now = ctx.currentTime;
  const rate = f / anchor.freq;
  const source = ctx.createBufferSource();
  source.buffer = buf;
  source.playbackRate.value = rate;
  const gain = ctx.createGain();
  gain.gain.value = clamp01(lv);
  source.connect(gain);
  gain.connect(nodes.bankGain);
  source.start(now);
  source.stop(now + buf.duration / rate + 0.1);
  return true;
}
