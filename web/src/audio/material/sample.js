// Partial extraction: a recorded tone as a harmonic fingerprint (up to 16 partials) for the
// "sculpt" wave. Autocorrelation finds the period in the middle of the recording, to a
// fraction of a sample; the partials are measured over whole periods of it. Anything without a
// clear single pitch gives null.

// The shortest recording that has a fingerprint: its middle half second is read.
export const MIN_TONE_SECONDS = 0.6;
// A peak of the correlation this close to the best is as good a period: the best can be a
// multiple of a period that is not a whole number of samples, whose whole-sample lags all
// miss it a little.
const PEAK_SHARE = 0.95;
// Periods averaged into the measure of the partials.
const MAX_CYCLES = 8;

const round = (v, places) => Math.round(v * 10 ** places) / 10 ** places;

/**
 * Whether `frames` at `rate` reach `seconds`, within one frame: a file of exactly the limit
 * made at another rate decodes a frame short of it.
 */
export function lastsAtLeast(frames, rate, seconds) {
  return frames >= seconds * rate - 1;
}

// The vertex of the parabola through a peak and its neighbours: {lag, value}.
function vertex(corr, lag) {
  const a = corr[lag - 1];
  const b = corr[lag];
  const c = corr[lag + 1];
  const d = a - 2 * b + c;
  const shift = d < 0 ? Math.max(-0.5, Math.min(0.5, (0.5 * (a - c)) / d)) : 0;
  return { lag: lag + shift, value: b - 0.25 * (a - c) * shift };
}

const isPeak = (corr, lag) => corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1];

// The correlation at `lag` under a Hann taper: the window's edges weigh nothing, so a peak's
// two sides are measured alike and its vertex is not pulled to one of them.
function taperedCorr(x, start, span, lag) {
  let s = 0;
  for (let i = 0; i < span; i++) s += (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / span)) * x[start + i] * x[start + i + lag];
  return s;
}

// The fractional lag of the peak at whole lag `lag`, from its tapered neighbours.
function peakLag(x, start, span, lag) {
  const c = [lag - 1, lag, lag + 1].map((l) => taperedCorr(x, start, span, l));
  return vertex(c, 1).lag - 1 + lag;
}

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
  // Lags below the search are measured too, only to tell a pitch above it.
  for (let lag = 1; lag <= maxLag; lag++) {
    let s = 0;
    for (let i = 0; i < span; i++) s += x[start + i] * x[start + i + lag];
    corr[lag] = s / r0;
    if (lag >= minLag && corr[lag] > bestVal) {
      bestVal = corr[lag];
      best = lag;
    }
  }
  if (best === 0 || best <= minLag + 2 || best >= maxLag - 2 || corr[best] < 0.5) return null;
  // The period: the shortest lag whose peak is about as high as the best one's, below the
  // search too (a pitch above it, whose best lag is a multiple of its period).
  // It lies past the correlation's fall from lag 0: a low tone's correlation stays near 1 over
  // the first lags, where a rounding bump would pass for a peak.
  const top = vertex(corr, best).value;
  let fallen = 1;
  while (fallen < best && corr[fallen] >= PEAK_SHARE * top) fallen++;
  let first = best;
  for (let lag = Math.max(2, fallen); lag < best; lag++) {
    if (isPeak(corr, lag) && vertex(corr, lag).value >= PEAK_SHARE * top) {
      first = lag;
      break;
    }
  }
  // To a fraction of a sample: the farthest multiple of it the search holds, divided back.
  const p = vertex(corr, first).lag;
  for (let k = Math.floor((maxLag - 2) / p); k > 1; k--) {
    let lag = Math.round(k * p);
    while (lag > minLag && lag < maxLag && !isPeak(corr, lag)) lag += corr[lag + 1] > corr[lag] ? 1 : -1;
    if (Math.abs(lag - k * p) <= 2 && lag > minLag && lag < maxLag) return peakLag(x, start, span, lag) / k;
  }
  return p;
}

// The magnitudes of harmonics 1..n of period p (in samples, fractional) over `cycles` whole
// periods from x[start], each as the mean of one period's DFT.
function harmonics(x, start, p, cycles, n) {
  const len = Math.round(cycles * p);
  const mags = [];
  for (let k = 1; k <= n; k++) {
    let re = 0;
    let im = 0;
    const w = (2 * Math.PI * k) / p;
    // A harmonic past the Nyquist frequency is not in the recording.
    if (2 * k >= p) {
      mags.push(0);
      continue;
    }
    for (let i = 0; i < len; i++) {
      re += x[start + i] * Math.cos(w * i);
      im -= x[start + i] * Math.sin(w * i);
    }
    mags.push(Math.hypot(re, im) / cycles);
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
  if (!lastsAtLeast(x.length, R, MIN_TONE_SECONDS)) return null;
  const start = Math.floor(x.length / 2);
  const W = Math.min(Math.floor(0.5 * R), x.length - start - 1);
  let ms = 0;
  for (let i = 0; i < W; i++) ms += x[start + i] * x[start + i];
  if (W <= 0 || ms / W < 1e-7) return null;
  const p = findPeriod(x, start, W, R);
  if (!p) return null;
  const cycles = Math.min(MAX_CYCLES, Math.floor(W / p) - 1);
  if (cycles < 2) return null;
  let partials = normalised(harmonics(x, start, p, cycles, nPartials));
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
