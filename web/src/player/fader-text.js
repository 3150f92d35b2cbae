// What the Player's blade faders and beat section say: pure text from the listening layer's values.
import { PLAYER_RUNTIME_LIMITS } from './runtime-state.js';

export const BEAT_BANDS = Object.freeze([
  Object.freeze({ label: 'OFF', beat: 0 }),
  Object.freeze({ label: 'Δ 2.00', beat: 2 }),
  Object.freeze({ label: 'θ 6.00', beat: 6 }),
  Object.freeze({ label: 'SCHU 7.83', beat: 7.83 }),
  Object.freeze({ label: 'α 10.00', beat: 10 }),
  Object.freeze({ label: 'β 20.00', beat: 20 }),
  Object.freeze({ label: 'γ 40.00', beat: 40 }),
]);

export const BEAT_DELIVERIES = Object.freeze([
  Object.freeze({ label: 'BIN', mode: 'binaural', tooltip: 'one tone per ear — the beat made in the head; headphones required' }),
  Object.freeze({ label: 'MONO', mode: 'monaural', tooltip: 'both tones in the air — the beat is physical; speakers suffice' }),
  Object.freeze({ label: 'ISO', mode: 'isochronic', tooltip: 'one tone switched at the beat rate — strongest evoked response; no headphones needed' }),
]);

export function faderPosition(key, applied) {
  const { min, max } = PLAYER_RUNTIME_LIMITS[key];
  return Math.min(1, Math.max(0, (applied - min) / (max - min)));
}

function levelText(level) {
  return level <= 0.0001 ? '−∞ dB' : `${(20 * Math.log10(level)).toFixed(1)} dB`;
}

// With no edition open there is nothing for VEIL and ROOM to scale: they read a dash.
const NO_EDITION = '—';

function veilText(values) {
  if (values.open === false) return NO_EDITION;
  if (values.cutoff === null) return `${values.veil.toFixed(2)}×`;
  const hz = values.cutoff;
  return hz >= 1000 ? `${(hz / 1000).toFixed(1)}k Hz` : `${Math.round(hz)} Hz`;
}

function roomText(values) {
  if (values.open === false) return NO_EDITION;
  return values.chamber === null ? `${values.room.toFixed(2)}×` : values.chamber.toFixed(2);
}

export function faderValueText(key, values) {
  if (key === 'level') return levelText(values.level);
  if (key === 'veil') return veilText(values);
  return roomText(values);
}

export function atmosphereWord(position) {
  if (position < 0.15) return 'dormant';
  if (position < 0.35) return 'faint';
  if (position < 0.55) return 'present';
  if (position < 0.75) return 'vivid';
  if (position < 0.9) return 'intense';
  return 'saturated';
}

// The slider's accessible text: label, value text and atmosphere word.
export function faderAnnouncement(key, values) {
  const word = atmosphereWord(faderPosition(key, values[key]));
  return `${key.toUpperCase()} ${faderValueText(key, values)} · ${word}`;
}

export function activeBand(beat) {
  return BEAT_BANDS.find((b) => Math.abs(b.beat - beat) <= 0.005) ?? null;
}

export function beatNote(mode, beat) {
  if (mode === 'monaural') return 'both tones, both ears — the beat lives in the air';
  if (mode === 'isochronic') {
    return beat === 0 ? 'isochronic gate released · beat processing off' : 'the carrier gated at the beat rate — audible on any speaker';
  }
  return 'carrier R = carrier + beat · headphones required';
}

// A key press on a fader, from the current target; null leaves the key to the page.
export function faderKeyTarget(key, currentTarget, event) {
  const { min, max } = PLAYER_RUNTIME_LIMITS[key];
  const stepSize = (max - min) / (event.shiftKey ? 400 : 40);
  switch (event.key) {
    case 'ArrowLeft': case 'ArrowDown': return Math.max(min, currentTarget - stepSize);
    case 'ArrowRight': case 'ArrowUp': return Math.min(max, currentTarget + stepSize);
    case 'Home': return min;
    case 'End': return max;
    default: return null;
  }
}
