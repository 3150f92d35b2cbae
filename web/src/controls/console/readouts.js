// What the console's blocks and drawers say, as plain functions of engine values. A block's
// readout is a list of forms, fullest first; the console shows the fullest one that fits.
import { readoutFor } from '../../audio/input/played.js';

const INTERVAL_NAMES = Object.freeze([
  'UNISON', 'MINOR 2ND', 'MAJOR 2ND', 'MINOR 3RD', 'MAJOR 3RD', 'FOURTH',
  'TRITONE', 'FIFTH', 'MINOR 6TH', 'MAJOR 6TH', 'MINOR 7TH', 'MAJOR 7TH',
]);

const finite = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/** A whole number with "+" before positive values. */
export const signed = (n) => (n > 0 ? `+${n}` : `${n}`);

/** The interval of s semitones: FIFTH, 1·OCTAVE, FIFTH +1·8, −FOURTH. */
export function intervalName(s) {
  const n = Math.trunc(finite(s));
  const a = Math.abs(n);
  const base = INTERVAL_NAMES[a % 12];
  const k = Math.floor(a / 12);
  let name = base;
  if (k > 0) name = a % 12 === 0 ? `${k}·OCTAVE` : `${base} +${k}·8`;
  return n < 0 ? `−${name}` : name;
}

/** The TUNE drawer's own numbers, read from the engine's master tune. */
export function tuneParts(masterTune) {
  const t = finite(masterTune);
  const semitones = Math.trunc(t);
  const cents = Math.round((t - semitones) * 100);
  return { semitones: semitones === 0 ? 0 : semitones, cents: cents === 0 ? 0 : cents };
}

/** INTERVAL, RATIO and DEST of the TUNE drawer. */
export function tuneReadouts(semitones, cents, carrierHz) {
  const total = semitones + cents / 100;
  return {
    interval: intervalName(semitones),
    ratio: (2 ** (total / 12)).toFixed(4),
    dest: `${finite(carrierHz).toFixed(2)} Hz`,
  };
}

/** The transpose part of the TUNE block: +0 ST, -3 ST. */
export function transposeText(masterTune) {
  const n = Math.round(finite(masterTune));
  return n >= 0 ? `+${n} ST` : `${n} ST`;
}

export function playedForms(inst, mode) {
  return [readoutFor(inst, mode), readoutFor(inst, mode, true)];
}

export function pulseForms({ clockMode, bpm, click }) {
  const m = click ? ' · ♩' : '';
  if (clockMode === 'bpm') {
    const t = Math.round(finite(bpm, 100));
    return [`${t} BPM${m}`, `${t}${m}`, `${t}`];
  }
  return m ? [`FREE${m}`, 'FREE'] : ['FREE'];
}

/** The balance as the MIX drawer and block name it. */
export function balanceWord(balance) {
  const b = Math.round(finite(balance) * 100);
  if (b === 0) return 'CENTER';
  return b > 0 ? `FIELD ${b}` : `VOICE ${-b}`;
}

export function mixForms({ balance, masterLevel }) {
  const word = balanceWord(balance);
  const o = Math.round(finite(masterLevel, 1) * 100);
  return [`${word} · OUT ${o}%`, `${word} · ${o}%`, word];
}

/**
 * The looper as the CAPTURE block reads it. `engine` holds the looper's state
 * (looperRecording, looperCount, freezeMode, freezeCycleBars, freezeMonitor); `taping` is the
 * page's TAPE state; `printing`: a SAVE or STEMS print is under way.
 */
export function captureState(engine, taping = false, printing = false) {
  const e = engine || {};
  return {
    capturing: Boolean(e.looperRecording),
    layers: Math.max(0, Math.trunc(finite(e.looperCount))),
    lock: e.freezeMode === 'lock',
    bars: Number.isFinite(e.freezeCycleBars) && e.freezeCycleBars > 0 ? e.freezeCycleBars : null,
    frozenOnly: e.freezeMonitor === 'frozen',
    taping: Boolean(taping),
    printing: Boolean(printing),
  };
}

export function captureForms(s) {
  if (s.capturing) return ['RECORDING', 'REC'];
  if (s.layers > 0) {
    const law = s.lock ? (s.bars ? `LOCK ${s.bars}B` : 'LOCK') : 'FREE';
    const listen = s.frozenOnly ? 'SOLO' : 'OVER';
    return [`${s.layers} FROZEN · ${listen} · ${law}`, `${s.layers}F · ${listen}`];
  }
  if (s.taping) return ['REC'];
  return s.printing ? ['PRINTING…'] : ['READY'];
}

/** The spelled-out freeze state in the CAPTURE drawer. */
export function freezeStateText(s) {
  if (s.capturing) return 'CAPTURING';
  if (s.layers === 0) return 'NO LAYERS';
  return `${s.layers} FROZEN`;
}

/** The collapsed-cycle bar's fill from the oldest layer's phase, or null without layers. */
export function cycleFill(layers) {
  const oldest = Array.isArray(layers) ? layers[0] : null;
  if (!oldest) return null;
  const phase = Math.min(1, Math.max(0, finite(oldest.phase)));
  return `${(phase * 100).toFixed(1)}%`;
}
