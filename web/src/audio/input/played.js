// The played instruments and the one entry for every note source. `PlayController` keeps each
// physical key's notes together as a group, so a release always takes its whole chord along,
// and relieves voice pressure a whole group at a time, oldest first.
import { clamp, unitOrZero } from '../../util/numbers.js';

export const PLAY_MODES = Object.freeze({ SOLO: 'solo', FIELD: 'field', CHORDS: 'chords' });
const MODE_IDS = Object.freeze(Object.values(PLAY_MODES));

const row = (id, label, short, kind, note) => Object.freeze({ id, label, short, kind, note });

// The material rows' notes say what our bank files are: generated models.
export const PLAYED = Object.freeze([
  row('sine', 'SINE', 'SIN', 'synth', 'the bare tone - no harmonics above the fundamental'),
  row('triangle', 'TRIANGLE', 'TRI', 'synth', 'odd harmonics, steeply rolled off - soft but present'),
  row('sawtooth', 'SAW', 'SAW', 'synth', 'every harmonic - the brightest of the four'),
  row('square', 'SQUARE', 'SQR', 'synth', 'odd harmonics, hollow - reads as a woodwind'),
  row('prophet1', 'PROPHET I', 'P I', 'material', 'our synthesised analogue-style pad model - warm, reedy and narrow'),
  row('prophet2', 'PROPHET II', 'P II', 'material', 'five looping anchors of our synthesised brighter pad - bright, wide and singing'),
  row('steinway', 'STEINWAY', 'STW', 'material', 'four struck anchors of our additive piano model - attack and natural tail'),
]);

const byId = (id) => PLAYED.find((r) => r.id === id) || null;
const LOOP_LENGTH_REASON = 'loop length must be 4 or 8 bars';

export function current(audio) {
  const found = audio ? byId(audio.playedInstrument) : null;
  if (found) return found;
  if (audio && audio.prophetReal && audio._pad) return byId('prophet1');
  const wave = audio && Array.isArray(audio.voices) && audio.voices[0] ? audio.voices[0].wave : null;
  const synth = PLAYED.find((r) => r.kind === 'synth' && r.id === wave);
  return synth || byId('sine');
}

export function currentMode(audio) {
  return audio && MODE_IDS.includes(audio.playMode) ? audio.playMode : PLAY_MODES.FIELD;
}

export function set(audio, id) {
  if (!byId(id)) return { ok: false, id: null, reason: 'unknown instrument' };
  if (!audio) return { ok: false, id, reason: 'no engine' };
  audio.setPlayedInstrument(id);
  return { ok: true, id, reason: null };
}

export function setMode(audio, mode) {
  if (!MODE_IDS.includes(mode)) return { ok: false, mode: null, reason: 'unknown play mode' };
  if (!audio) return { ok: false, mode, reason: 'no engine' };
  audio.setPlayMode(mode);
  return { ok: true, mode, reason: null };
}

export function readoutFor(inst, mode, compact = false) {
  if (!inst) return '—';
  const label = compact ? inst.short : inst.label;
  const tail = mode === PLAY_MODES.SOLO ? 'SOLO' : mode === PLAY_MODES.CHORDS ? 'CHORDS' : compact ? 'FIELD' : 'WITH FIELD';
  return `${label} · ${tail}`;
}

export function validateLoopPlayed(clockMode, bars) {
  if (clockMode !== 'bpm') return { ok: false, bars, reason: 'CLOCK PULSE TO LOOP PLAYED' };
  if (bars !== 4 && bars !== 8) return { ok: false, bars: null, reason: LOOP_LENGTH_REASON };
  return { ok: true, bars, reason: null };
}

// Outside input: a value that is no finite number takes the low end.
const clampInt = (v, lo, hi) => {
  const n = Math.round(Number(v));
  return Number.isFinite(n) ? clamp(n, lo, hi) : lo;
};

export class PlayController {
  constructor(audio, { chordOffsets = () => [0], armPlayedLoop = null, voiceCeiling = 24 } = {}) {
    this.audio = audio;
    this.chordOffsets = typeof chordOffsets === 'function' ? chordOffsets : () => [0];
    this.armPlayedLoop = typeof armPlayedLoop === 'function' ? armPlayedLoop : null;
    const ceiling = Math.round(Number(voiceCeiling));
    this.voiceCeiling = Number.isFinite(ceiling) ? Math.max(1, ceiling) : 24;
    this.groups = new Map();
    this.serial = 0;
    this.selectedLoopBars = 4;
  }

  current() { return current(this.audio); }
  mode() { return currentMode(this.audio); }

  setInstrument(id) {
    this.releaseAll();
    return set(this.audio, id);
  }

  setMode(mode) {
    this.releaseAll();
    return setMode(this.audio, mode);
  }

  loopBars(bars) {
    if (bars !== 4 && bars !== 8) return { ok: false, bars: null, reason: LOOP_LENGTH_REASON };
    this.selectedLoopBars = bars;
    return { ok: true, bars, reason: null };
  }

  armLoop() {
    if (!this.armPlayedLoop) return { ok: false, bars: this.selectedLoopBars, reason: 'loop capture unavailable' };
    return this.armPlayedLoop(this.selectedLoopBars);
  }

  _offsets() {
    if (this.mode() !== PLAY_MODES.CHORDS) return [0];
    let raw;
    try { raw = this.chordOffsets(); } catch { raw = null; }
    const list = (Array.isArray(raw) ? raw : []).map(Number).filter(Number.isFinite).map(Math.round);
    const unique = [...new Set(list)];
    return unique.length ? unique : [0];
  }

  _heldVoices() {
    let n = 0;
    for (const g of this.groups.values()) n += g.voices.length;
    return n;
  }

  noteOn(owner, note, velocity = 0.8) {
    const audio = this.audio;
    if (!audio || typeof audio.playedNoteOn !== 'function') return { ok: false, reason: 'played voice engine unavailable', voices: [] };
    const key = String(owner);
    this.noteOff(key);
    const offsets = this._offsets();
    while (this.groups.size && this._heldVoices() + offsets.length > this.voiceCeiling) {
      this.noteOff(this.groups.keys().next().value);
    }
    const base = clampInt(note, 0, 127);
    const vel = unitOrZero(velocity);
    const voices = offsets.slice(0, this.voiceCeiling).map((offset, i) => {
      this.serial += 1;
      const voiceId = `${key}:${this.serial}:${i}`;
      const midi = clampInt(Number(note) + offset, 0, 127);
      audio.playedNoteOn(voiceId, midi, vel);
      return { voiceId, midi, offset };
    });
    this.groups.set(key, { note: base, voices });
    return { ok: true, reason: null, voices };
  }

  noteOff(owner) {
    const key = String(owner);
    const group = this.groups.get(key);
    if (!group) return false;
    this.groups.delete(key);
    for (const v of group.voices) this.audio.playedNoteOff(v.voiceId);
    return true;
  }

  releaseAll() {
    for (const key of [...this.groups.keys()]) this.noteOff(key);
    if (this.audio && typeof this.audio.releasePlayedVoices === 'function') this.audio.releasePlayedVoices();
  }
}
