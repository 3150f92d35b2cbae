// The bench's arithmetic: steps, scales and readout texts. Pure, so node tests cover it.

const FREQ_MIN = 30;
const FREQ_CEILING = 880;
const FREQ_STEP = 0.5;
const CUTOFF_MIN = 200;
const CUTOFF_SPAN = 40; // 200 Hz × 40 = 8000 Hz

const round2 = (x) => Math.round(x * 100) / 100;

/**
 * One "+" (dir 1) or "−" (dir −1) on a voice frequency. The ceiling is the bank's 880 Hz or
 * the voice's own frequency when a preset put it higher, so "+" never lowers and "−" never
 * raises.
 */
export function stepFrequency(current, dir) {
  const cur = Number(current);
  if (!Number.isFinite(cur)) return FREQ_MIN;
  const next = Math.min(Math.max(FREQ_MIN, round2(cur + FREQ_STEP * dir)), Math.max(FREQ_CEILING, cur));
  return dir > 0 ? Math.max(next, cur) : Math.min(next, cur);
}

/** The CUTOFF slider's position (0..100) of a cutoff in Hz. */
export function cutoffPosition(hz) {
  const c = Math.max(CUTOFF_MIN, Number(hz) || CUTOFF_MIN);
  return (Math.log(c / CUTOFF_MIN) / Math.log(CUTOFF_SPAN)) * 100;
}

/** The cutoff in Hz at a CUTOFF slider position. */
export function cutoffAt(position) {
  return Math.round(CUTOFF_MIN * CUTOFF_SPAN ** (Number(position) / 100));
}

export function cutoffText(hz) {
  const n = Number(hz);
  return n < 1000 ? String(Math.round(n)) : `${(n / 1000).toFixed(1)}k`;
}

export function panText(pan) {
  const p = Number(pan) || 0;
  if (Math.abs(p) < 0.005) return 'C';
  return `${p < 0 ? 'L' : 'R'}${Math.abs(p).toFixed(2)}`;
}

export const signedSemitones = (n) => `${n > 0 ? '+' : ''}${n} ST`;

/** A beat band is lit when the engine's rate, to two decimals, is the band's rate. */
export const beatLit = (engineRate, bandRate) => round2(Number(engineRate) || 0) === bandRate;

export const echoLit = (seconds, ms) => Math.round(Number(seconds) * 1000) === ms;

const pad2 = (n) => String(n).padStart(2, '0');

/** The hour and minute of an ISO time, in the local time zone; empty when it does not parse. */
function localHourMinute(iso) {
  if (typeof iso !== 'string') return '';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '';
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** The séance reading line of the bench. */
export function seanceReadingLine(v) {
  if (!v || typeof v !== 'object') return 'UNREAD — the séance will use the neutral vector';
  const resp = v.respiration === null || v.respiration === undefined ? 'RESP unresolved' : `RESP ${v.respiration}/min`;
  // A reading without a time of its own says READ alone, with no gap where the time would be.
  const at = localHourMinute(v.takenAt);
  return `READ${at ? ` ${at}` : ''} · MOT ${Number(v.motility).toFixed(2)} · LUX ${Number(v.lux).toFixed(2)} · ${resp}`;
}

/** The input meter's bar (percent), colour key and text for an rms level. */
export function meterReading(rms) {
  const r = Number(rms) || 0;
  return {
    width: Math.min(100, r * 300),
    hot: r > 0.5,
    text: r > 0.0001 ? `${Math.round(20 * Math.log10(r))} dB` : '—',
  };
}
