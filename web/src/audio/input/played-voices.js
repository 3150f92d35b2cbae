// The played voices: each note a real voice into playGain, so it passes the whole chain.
// Synth notes are three detuned oscillators; material notes wait for their anchor, and on its
// arrival sound only if nothing (a release, a retrigger, an instrument change) overtook them.
import { WAVE_MAKEUP } from '../constants.js';
import { waveMakeup } from '../curves.js';
import { getMaterial, resolve, trimGain } from '../material/material.js';
import { loadAnchor } from '../material/material-ops.js';
import { unitOrZero } from '../../util/numbers.js';

const isSynth = (id) => Object.hasOwn(WAVE_MAKEUP, id);

function voices(engine) {
  if (!engine._played) engine._played = new Map();
  return engine._played;
}

export function playedNoteOn(engine, id, note, velocity) {
  const nodes = engine.nodes;
  if (!nodes) return false;
  const key = String(id);
  const map = voices(engine);
  if (map.has(key)) playedNoteOff(engine, key);
  const midi = Number.isFinite(Number(note)) ? Number(note) : 0;
  const vel = unitOrZero(velocity);
  const freq = 440 * 2 ** ((midi - 69) / 12);
  if (!Number.isFinite(freq)) return false; // no such pitch may reach a node
  const inst = engine.playedInstrument;
  const ctx = engine.ctx;
  const now = ctx.currentTime;
  if (isSynth(inst)) {
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(0, now);
    gain.gain.linearRampToValueAtTime(0.22 * vel * waveMakeup(inst), now + 0.02);
    gain.connect(nodes.playGain);
    const detune = Number.isFinite(engine.detune) ? engine.detune : 0;
    const sources = [[0, 1], [detune, 0.35], [-detune, 0.35]].map(([cents, level]) => {
      const osc = ctx.createOscillator();
      osc.type = inst;
      osc.frequency.value = freq;
      osc.detune.value = cents;
      const g = ctx.createGain();
      g.gain.value = level;
      osc.connect(g);
      g.connect(gain);
      osc.start(now);
      return osc;
    });
    map.set(key, { kind: 'synth', sources, gain, freq, released: false });
    return true;
  }
  const voice = { kind: 'pending', sources: [], gain: null, freq, released: false, cancelled: false };
  map.set(key, voice);
  const generation = engine._generation;
  let material;
  let r;
  try {
    material = getMaterial(inst);
    r = resolve(material, freq);
  } catch (e) {
    map.delete(key);
    return false;
  }
  loadAnchor(engine, r.anchor).then((buf) => {
    if (voice.cancelled || engine._generation !== generation || map.get(key) !== voice) return;
    const t = ctx.currentTime;
    const src = ctx.createBufferSource();
    src.buffer = buf;
    src.playbackRate.value = r.rate;
    const struck = material.kind === 'struck';
    if (!struck) {
      src.loop = true;
      const loopSeconds = material.loopSeconds || material.loopSecondsDeferred || buf.duration;
      src.loopEnd = Math.min(loopSeconds, buf.duration);
    }
    const level = (struck ? 0.62 : 0.34) * vel * trimGain(r.trimDb);
    const gain = ctx.createGain();
    if (struck) {
      gain.gain.setValueAtTime(level, t);
    } else {
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(level, t + 0.035);
    }
    src.connect(gain);
    gain.connect(nodes.playGain);
    src.start(t);
    if (struck) {
      src.stop(t + buf.duration / r.rate + 0.1);
      src.onended = () => { if (map.get(key) === voice) map.delete(key); };
    }
    voice.kind = struck ? 'struck' : 'pad';
    voice.sources = [src];
    voice.gain = gain;
  }, (e) => {
    if (map.get(key) === voice) map.delete(key);
    try { engine._log(`PLAYED material failed ${material.id}: ${e && e.message}`); } catch {}
  });
  return true;
}

export function playedNoteOff(engine, id) {
  const map = voices(engine);
  const key = String(id);
  const v = map.get(key);
  if (!v) return false;
  map.delete(key);
  v.released = true;
  if (v.kind === 'pending') {
    v.cancelled = true;
    return true;
  }
  const tau = v.kind === 'struck' ? 0.35 : 0.16;
  const now = engine.ctx.currentTime;
  engine.params.cancel(v.gain.gain, now);
  engine.params.to(v.gain.gain, 0, now, tau, 'played.release');
  for (const s of v.sources) {
    try { s.stop(now + Math.max(0.3, 8 * tau)); } catch {}
  }
  return true;
}

export function releasePlayedVoices(engine) {
  for (const id of [...voices(engine).keys()]) playedNoteOff(engine, id);
}

export function playedFreqs(engine) {
  return [...voices(engine).values()].map((v) => v.freq);
}
