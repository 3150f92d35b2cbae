// Recorded-material operations of the live engine: the room impulse, the real pad standing in
// for the carrier, and the struck note. Loads are asynchronous; each guards against a later
// choice having replaced it while it loaded.
import { getImpulse } from '../chamber/chamber-rooms.js';
import { nearestAnchor } from './material.js';
import { bankUrl, decodeCompatibleAudio } from './audio-asset.js';
import { toFinite } from '../param-guard.js';
import { voiceGainTarget } from '../voices/voices.js';
import { clamp } from '../../util/numbers.js';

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
  engine.nodes.chamber.install(buf);
  engine._irSounding = id;
  return id;
}

// A decoded anchor is kept while a pad or a struck note holds it, and for a while after (the
// next strike near the same pitch does not decode again); then it is let go. A failed load
// is not kept. An engine made with a `fetcher` decodes through its own decoder.
export const ANCHOR_KEEP_MS = 30000;

function anchorEntry(engine, anchorId) {
  if (!engine._anchorCache) engine._anchorCache = new Map();
  const cache = engine._anchorCache;
  let entry = cache.get(anchorId);
  if (!entry) {
    const url = bankUrl(`${anchorId}.ogg`);
    const buffer = engine._decoder ? engine._decoder.decode(engine.ctx, url) : decodeCompatibleAudio(engine.ctx, url);
    entry = { buffer, holders: 0, timer: null };
    cache.set(anchorId, entry);
    const failed = entry;
    entry.buffer.catch(() => { if (cache.get(anchorId) === failed) cache.delete(anchorId); });
  }
  return entry;
}

// {buffer (a promise), release()}: release once the sound that used it has ended.
function holdAnchor(engine, anchorId) {
  const entry = anchorEntry(engine, anchorId);
  entry.holders += 1;
  clearTimeout(entry.timer);
  entry.timer = null;
  let held = true;
  return {
    buffer: entry.buffer,
    release() {
      if (!held) return;
      held = false;
      entry.holders -= 1;
      if (entry.holders > 0) return;
      entry.timer = setTimeout(() => {
        if (entry.holders === 0 && engine._anchorCache.get(anchorId) === entry) engine._anchorCache.delete(anchorId);
      }, ANCHOR_KEEP_MS);
      entry.timer.unref?.();
    },
  };
}

/** The decoded anchor for a played note: held while it decodes, then kept for a while. */
export function loadAnchor(engine, anchorId) {
  const hold = holdAnchor(engine, anchorId);
  hold.buffer.then(() => hold.release(), () => hold.release());
  return hold.buffer;
}

// The held anchor's buffer; a failed decode lets go of the hold before it is reported.
async function heldBuffer(hold) {
  try {
    return await hold.buffer;
  } catch (e) {
    hold.release();
    throw e;
  }
}

// A finished one-shot leaves the graph and lets go of what it held.
function whenEnded(source, gain, hold) {
  source.onended = () => {
    try { source.disconnect(); gain.disconnect(); } catch {}
    hold.release();
  };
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
  const hold = holdAnchor(engine, anchor.id);
  const buf = await heldBuffer(hold);
  if (!engine.prophetReal || engine._padToken !== token) { // turned off meanwhile
    hold.release();
    return false;
  }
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
  whenEnded(source, gain, hold);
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
  const hold = holdAnchor(engine, anchor.id);
  const buf = await heldBuffer(hold);
  const ctx = engine.ctx;
  const now = ctx.currentTime;
  const rate = f / anchor.freq;
  const source = ctx.createBufferSource();
  source.buffer = buf;
  source.playbackRate.value = rate;
  const gain = ctx.createGain();
  gain.gain.value = clamp(lv);
  source.connect(gain);
  gain.connect(nodes.bankGain);
  source.start(now);
  source.stop(now + buf.duration / rate + 0.1);
  whenEnded(source, gain, hold);
  return true;
}
