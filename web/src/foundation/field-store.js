// The single writer of the live field state. Intents arrive on `intent/param`; the store clamps,
// writes, announces `field/updated` and only then drives the engine, all inside the publish call.
import { bus, WRITERS } from './event-bus.js';
import { roundTo } from '../util/seeded.js';
import { BANK_HZ, clampVoiceHz } from '../audio/voices/voice-range.js';

export const WAVEFORMS = Object.freeze(['sine', 'triangle', 'sawtooth', 'square', 'harmonic', 'glass', 'vox', 'prophet', 'sculpt']);

export function blankField() {
  return {
    carrier: { freqHz: 136.10, amplitude: 0.5 },
    voices: [],
    breath: { phase: 'free', phasePos: 0, periodSec: 11, protocolId: null, measuredCurve: null, drift: 0 },
    spectrum: null,
    micSpectrum: null,
    coherence: null,
    chain: { filterHz: 2600, q: 0.8, drive: 1.15, chamberWet: 0.32, echo: 0.18, pitchShift: 0 },
    spatial: { positions: new Map(), spread: 0.5 },
    cycle: { running: false, steps: 16, lanes: [], chaos: { probability: 0, drift: 0, mutation: 0, entropy: 0 }, returnHomeAfter: null },
    orbital: { ratios: [], polarity: { enabled: false, poles: ['A', 'B'], coupling: 0 } },
    session: { id: null, startedAt: null, protocolId: null, marks: [], sealed: null },
  };
}

const hz = (v) => roundTo(v, 2);

/** address → {default, min, max} or {bool}, the state path it writes and the engine call. */
const PARAMS = new Map([
  ['carrier.freqHz', { def: 136.10, min: BANK_HZ.min, max: BANK_HZ.max, voiceHz: true, path: ['carrier', 'freqHz'], drive: (e, v) => e.setVoice(0, { freq: hz(v) }) }],
  ['carrier.amplitude', { def: 0.5, min: 0, max: 1, path: ['carrier', 'amplitude'], drive: (e, v) => e.setVoice(0, { level: v }) }],
  ['chain.filterHz', { def: 2600, min: 200, max: 8000, path: ['chain', 'filterHz'], drive: (e, v) => e.setCutoff(v) }],
  ['chain.q', { def: 0.8, min: 0.5, max: 10, path: ['chain', 'q'], drive: (e, v) => e.setResonance(v) }],
  ['chain.drive', { def: 1.15, min: 1, max: 2.5, path: ['chain', 'drive'], drive: (e, v) => e.setDrive(v) }],
  ['chain.chamberWet', { def: 0.32, min: 0, max: 1, path: ['chain', 'chamberWet'], drive: (e, v) => e.setChamber(v) }],
  ['chain.echo', { def: 0.18, min: 0, max: 0.6, path: ['chain', 'echo'], drive: (e, v) => e.setEcho(v) }],
  ['chain.pitchShift', { def: 0, min: -24, max: 24, path: ['chain', 'pitchShift'], drive: null }],
  ['spatial.spread', { def: 0.5, min: 0, max: 1, path: ['spatial', 'spread'], drive: (e, v) => e.setSuiteSpread(v) }],
  ['orbital.polarity.coupling', { def: 0, min: -1, max: 1, path: ['orbital', 'polarity', 'coupling'], drive: null, polarity: true }],
  ['orbital.polarity.enabled', { bool: true, path: ['orbital', 'polarity', 'enabled'], drive: null, polarity: true }],
]);

const VOICE_PARAMS = new Map([
  ['level', { def: 0, min: 0, max: 1, patch: (v) => ({ level: v }) }],
  ['pan', { def: 0, min: -1, max: 1, patch: (v) => ({ pan: v }) }],
  ['freqHz', { def: 136.10, min: BANK_HZ.min, max: BANK_HZ.max, voiceHz: true, patch: (v) => ({ freq: v }) }],
  ['muted', { bool: true, patch: (v) => ({ on: !v }) }],
  ['waveform', { wave: true, patch: (v) => ({ wave: v }) }],
]);

/** The platform's numeric conversion; anything not finite is "no value" (null). */
function toFinite(value) {
  if (typeof value === 'symbol') return null;
  let n;
  try { n = Number(value); } catch { return null; }
  return Number.isFinite(n) ? n : null;
}

// A voice's frequency is held to the voices' range under the engine's tune (`tune`): the bank's
// range moved by the transpose, as the engine sounds it.
function convert(entry, value, tune) {
  if (entry.bool) return Boolean(value);
  if (entry.wave) return WAVEFORMS.includes(value) ? value : 'sine';
  const n = toFinite(value);
  if (entry.voiceHz) return clampVoiceHz(n === null ? entry.def : n, tune);
  return Math.min(entry.max, Math.max(entry.min, n === null ? entry.def : n));
}

function writePath(state, path, value) {
  let node = state;
  for (let i = 0; i < path.length - 1; i += 1) node = node[path[i]];
  node[path[path.length - 1]] = value;
}

const POLE_PAN = 0.9;
const POLE_NUDGE = 0.004;
const clampUnit = (v) => Math.min(1, Math.max(-1, v));

export class FieldStore {
  constructor({ eventBus = bus, console: log = globalThis.console } = {}) {
    this.eventBus = eventBus;
    this.log = log;
    this.state = blankField();
    this.audio = null;
    // The pole frequencies the coupling works from: captured when coupling starts, restored when
    // it ends, so moving the slider never compounds onto the carrier.
    this.poleBase = null;
  }

  bindAudio(audio) {
    this.audio = audio;
    this.syncFromAudio();
    return this;
  }

  announce(changed) {
    this.eventBus.publish('field/updated', { changed, state: this.state }, WRITERS.A);
  }

  warn(text, ...rest) {
    this.log?.warn?.(text, ...rest);
    return false;
  }

  applyIntent(intent) {
    if (!intent || typeof intent !== 'object' || typeof intent.target !== 'string') {
      return this.warn('[store] malformed intent', intent);
    }
    const { target, param, value } = intent;
    if (target.startsWith('voice:')) return this.applyVoiceIntent(target.slice(6), param, value);
    const address = `${target}.${param}`;
    const entry = PARAMS.get(address);
    if (!entry) return this.warn(`[store] unknown intent param "${address}" — rejected`);
    const v = convert(entry, value, this.audio?.masterTune);
    writePath(this.state, entry.path, v);
    this.announce(address);
    if (this.audio && entry.drive) entry.drive(this.audio, v);
    if (entry.polarity) this.polarityStep();
    return true;
  }

  applyVoiceIntent(id, param, value) {
    const entry = typeof param === 'string' ? VOICE_PARAMS.get(param) : undefined;
    if (!entry) return this.warn(`[store] unknown voice param "${param}" — rejected`);
    const index = this.voiceIndex(id);
    if (index < 0) return this.warn(`[store] unknown voice "${id}" — rejected`);
    const v = convert(entry, value, this.audio?.masterTune);
    if (!this.state.voices[index]) this.state.voices[index] = { id };
    this.state.voices[index][param] = v;
    this.announce(`voice:${id}.${param}`);
    this.audio.setVoice(index, entry.patch(v));
    return true;
  }

  voiceIndex(id) {
    const voices = this.audio?.voices;
    if (!Array.isArray(voices)) return -1;
    return voices.findIndex((voice) => voice && voice.id === id);
  }

  polarityStep() {
    const polarity = this.state.orbital.polarity;
    const ia = this.voiceIndex('A');
    const ib = this.voiceIndex('B');
    if (ia < 0 || ib < 0) return;
    const audio = this.audio;
    if (!polarity.enabled) {
      const base = this.poleBase;
      this.poleBase = null;
      audio.setVoice(ia, base && audio.voices[ia].freq === base.setA ? { pan: 0, freq: base.a } : { pan: 0 });
      audio.setVoice(ib, base && audio.voices[ib].freq === base.setB ? { pan: 0, freq: base.b } : { pan: 0 });
      return;
    }
    const c = polarity.coupling;
    const fa = audio.voices[ia].freq;
    const fb = audio.voices[ib].freq;
    let base = this.poleBase;
    // A pole moved by someone else since our last nudge: its new frequency is the new base.
    if (!base) base = { a: fa, b: fb, setA: fa, setB: fb };
    if (fa !== base.setA) base.a = fa;
    if (fb !== base.setB) base.b = fb;
    const na = c === 0 ? base.a : hz(base.a * (1 - POLE_NUDGE * c));
    const nb = c === 0 ? base.b : hz(base.b * (1 + POLE_NUDGE * c));
    audio.setVoice(ia, { pan: clampUnit(POLE_PAN * c), freq: na });
    audio.setVoice(ib, { pan: clampUnit(-POLE_PAN * c), freq: nb });
    // Read back what the engine holds, so the next step can tell our nudge from a real change.
    base.setA = audio.voices[ia].freq;
    base.setB = audio.voices[ib].freq;
    this.poleBase = base;
    this.state.orbital.polarity = { ...polarity, poles: [...polarity.poles] };
    this.announce('orbital.polarity');
  }

  syncFromAudio() {
    const audio = this.audio;
    if (!audio) return;
    const num = (v, keep) => (typeof v === 'number' && Number.isFinite(v) ? v : keep);
    const voices = Array.isArray(audio.voices) ? audio.voices : [];
    const s = this.state;
    const v0 = voices[0];
    s.carrier.freqHz = num(v0?.freq, s.carrier.freqHz);
    s.carrier.amplitude = num(v0?.level, s.carrier.amplitude);
    s.voices = voices.map((v) => ({
      id: v.id, freqHz: v.freq, ratio: null, level: v.level, pan: v.pan, spread: 0, muted: !v.on, waveform: v.wave,
    }));
    s.chain = {
      filterHz: num(audio.cutoff, s.chain.filterHz),
      q: num(audio.resonance, s.chain.q),
      drive: num(audio.drive, s.chain.drive),
      chamberWet: num(audio.chamber, s.chain.chamberWet),
      echo: num(audio.echo, s.chain.echo),
      pitchShift: s.chain.pitchShift,
    };
    s.spatial.spread = num(audio.suiteSpread, s.spatial.spread);
    this.announce('sync');
  }
}
