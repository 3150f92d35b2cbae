// Partial extraction: a recorded tone as a harmonic fingerprint (up to 16 partials) for the
// "sculpt" wave. Autocorrelation finds the period in the middle of the recording; one averaged
// period is taken apart with a direct DFT. Anything without a clear single pitch gives null.

// The shortest recording that has a fingerprint: its middle half second is read.
export const MIN_TONE_SECONDS = 0.6;

const round = (v, places) => Math.round(v * 10 ** places) / 10 ** places;

function findPeriod(x, start, W, R) {
  const minLag = Math.floor(R / 1000);
  const maxLag = Math.min(Math.floor(R / 50), W - 2);
  const span = Math.min(W - maxLag, Math.floor(0.25 * R));
  if (maxLag <= minLag || span <= 0) return null;
  let r0 = 0;
  for (let i = 0; i < span; i++) r0 += x[start + i] * x[start + i];
  if (r0 < 1e-9) return null;
  const corr = new Float32Array(maxLag + 2);
  let best = 0;
  let bestVal = -Infinity;
  for (let lag = minLag; lag <= maxLag; lag++) {
    let s = 0;
    for (let i = 0; i < span; i++) s += x[start + i] * x[start + i + lag];
    corr[lag] = s / r0;
    if (corr[lag] > bestVal) {
      bestVal = corr[lag];
      best = lag;
    }
  }
  if (best === 0 || best <= minLag + 2 || best >= maxLag - 2 || corr[best] < 0.5) return null;
  // A strong peak at a fraction of the lag is the true period (the first peak can be an octave low).
  for (const divisor of [4, 3, 2]) {
    const c = Math.round(best / divisor);
    if (c <= minLag + 2) continue;
    if (corr[c] >= corr[c - 1] && corr[c] >= corr[c + 1] && corr[c] > 0.97 * corr[best]) {
      best = c;
      break;
    }
  }
  return best;
}

function harmonics(cycle, p, n) {
  const mags = [];
  for (let k = 1; k <= n; k++) {
    let re = 0;
    let im = 0;
    for (let i = 0; i < p; i++) {
      const a = (2 * Math.PI * k * i) / p;
      re += cycle[i] * Math.cos(a);
      im -= cycle[i] * Math.sin(a);
    }
    mags.push(Math.hypot(re, im));
  }
  return mags;
}

const normalised = (list) => {
  const top = Math.max(1e-9, ...list);
  return list.map((v) => v / top);
};

export function extractPartials(buffer, nPartials = 16) {
  if (!buffer || typeof buffer.getChannelData !== 'function') return null;
  const R = buffer.sampleRate;
  const x = buffer.getChannelData(0);
  if (x.length < MIN_TONE_SECONDS * R) return null;
  const start = Math.floor(x.length / 2);
  const W = Math.min(Math.floor(0.5 * R), x.length - start - 1);
  let ms = 0;
  for (let i = 0; i < W; i++) ms += x[start + i] * x[start + i];
  if (W <= 0 || ms / W < 1e-7) return null;
  const p = findPeriod(x, start, W, R);
  if (!p) return null;
  const cycles = Math.min(8, Math.floor(W / p) - 1);
  if (cycles < 2) return null;
  const cycle = new Float32Array(p);
  for (let k = 0; k < cycles; k++) for (let i = 0; i < p; i++) cycle[i] += x[start + k * p + i];
  for (let i = 0; i < p; i++) cycle[i] /= cycles;
  let partials = normalised(harmonics(cycle, p, nPartials));
  let freq = R / p;
  // Only even harmonics present: the period was twice the fundamental's.
  for (let fold = 0; fold < 2; fold++) {
    const odd = partials.filter((_, i) => i % 2 === 0);
    const even = partials.filter((_, i) => i % 2 === 1);
    if (even.length === 0 || !(Math.max(...odd) < 0.06 * Math.max(...even))) break;
    partials = normalised(even);
    freq *= 2;
  }
  return { partials: partials.map((v) => round(v, 3)), freq: round(freq, 2) };
}
