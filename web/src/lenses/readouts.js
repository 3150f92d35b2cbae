// The numbers the lenses print: short, rounded forms shared by the shaping lenses, so a
// value set unrounded elsewhere (a fader, a recipe) never prints as a long fraction.

/** A cutoff in hertz: thousands with one decimal and "k" from 1 kHz up, else whole hertz. */
export function cutoffText(hz) {
  if (!Number.isFinite(hz)) return '—';
  const whole = Math.round(hz);
  return Math.abs(whole) >= 1000 ? `${(hz / 1000).toFixed(1)}k` : String(whole);
}

/** A frequency in hertz with two decimals. */
export function hzText(hz) {
  return Number.isFinite(hz) ? hz.toFixed(2) : '—';
}

/** A pan as a side and its magnitude: "C" inside the dead band, else L0.25 or R1.00. */
export function panText(pan, deadBand = 0.005, { leadingZero = true } = {}) {
  if (!Number.isFinite(pan) || Math.abs(pan) < deadBand) return 'C';
  const mag = Math.abs(pan).toFixed(2);
  return `${pan < 0 ? 'L' : 'R'}${leadingZero ? mag : mag.replace(/^0(?=\.)/, '')}`;
}
