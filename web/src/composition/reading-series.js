// The pure half of the camera reading: what one sample of the working image measures, the
// respiration found in the slow periodicity of the motion, and the reading vector of a take.
// No camera, no canvas: node tests feed it pixels and series directly.

export const WORK_W = 96;
export const WORK_H = 72;
export const SAMPLE_GAP_MS = 66;
export const MIN_SERIES = 60;
const MIN_VARIANCE = 1e-6;
const MIN_R = 0.25;
// A breath moves the image twice, in and out: the motion magnitude repeats every half breath.
const PEAKS_PER_BREATH = 2;
const BREATH_MIN_S = 2;
const BREATH_MAX_S = 10;
// A sub-multiple of the best lag whose correlation comes this close is the true motion period.
const NEAR_TIE = 0.5;
const SIGNED_TIE = 0.85;
// The light's centre moves by a few thousandths of the image height in a faint breath.
const SIGNED_MIN_VARIANCE = 1e-8;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/**
 * One sample of an RGBA image: its luma (into `luma`, 0..255), mean luma, mean warmth R − B,
 * the light's vertical centre `pos` (0 top .. 1 bottom) and, with the previous sample's luma,
 * the motion value (mean absolute luma difference) or null.
 */
export function measureSample(rgba, luma, prevLuma = null, width = WORK_W) {
  const n = luma.length;
  const rows = Math.max(1, Math.floor(n / width));
  let sumL = 0;
  let sumW = 0;
  let sumD = 0;
  let sumY = 0;
  for (let i = 0, p = 0; i < n; i += 1, p += 4) {
    const r = rgba[p];
    const b = rgba[p + 2];
    const l = 0.299 * r + 0.587 * rgba[p + 1] + 0.114 * b;
    luma[i] = l;
    sumL += l;
    sumW += r - b;
    sumY += l * Math.floor(i / width);
    if (prevLuma) sumD += Math.abs(luma[i] - prevLuma[i]);
  }
  const pos = sumL > 0 ? sumY / sumL / Math.max(1, rows - 1) : 0.5;
  return { meanLuma: sumL / n, meanWarmth: sumW / n, pos, diff: prevLuma ? sumD / n : null };
}

const none = (confidence) => ({ respiration: null, respConfidence: confidence });

// Detrended, centred series: each value minus the mean of its raw neighbours within `win`.
function detrend(values, win) {
  const n = values.length;
  const prefix = new Float64Array(n + 1);
  for (let i = 0; i < n; i += 1) prefix[i + 1] = prefix[i] + values[i];
  const s = new Float64Array(n);
  for (let i = 0; i < n; i += 1) {
    const lo = Math.max(0, i - win);
    const hi = Math.min(n, i + win);
    s[i] = values[i] - (prefix[hi] - prefix[lo]) / (hi - lo);
  }
  return s;
}

// The detrended, centred series and its autocorrelation at a lag (null when it is flat).
function correlator(raw, win, minVariance) {
  const n = raw.length;
  const s = detrend(raw, win);
  let mean = 0;
  for (let i = 0; i < n; i += 1) mean += s[i];
  mean /= n;
  let variance = 0;
  for (let i = 0; i < n; i += 1) {
    s[i] -= mean;
    variance += s[i] * s[i];
  }
  variance /= n;
  if (variance < minVariance) return null;
  return (lag) => {
    let sum = 0;
    const terms = n - lag;
    for (let i = 0; i < terms; i += 1) sum += s[i] * s[i + lag];
    return terms > 0 ? sum / (terms * variance) : -1;
  };
}

// A signed trace of the body (where the light sits, how much there is) repeats once a breath
// whatever the shares of inhale and exhale: its first strong autocorrelation peak is the breath.
function signedBreath(series, key, n, dt, win) {
  if (!series.every((e) => Number.isFinite(e[key]))) return null;
  const r = correlator(series.map((e) => e[key]), win, SIGNED_MIN_VARIANCE);
  if (!r) return null;
  const lo = Math.round(BREATH_MIN_S / dt);
  const hi = Math.min(Math.round(BREATH_MAX_S / dt), n - 10);
  const rs = [];
  let best = -1;
  for (let lag = lo; lag <= hi + 1; lag += 1) {
    rs[lag] = r(lag);
    if (lag <= hi && rs[lag] > best) best = rs[lag];
  }
  if (best < MIN_R) return { lag: -1, r: best };
  // Every multiple of the breath correlates too: the first peak that nearly ties is the breath.
  for (let lag = lo; lag <= hi; lag += 1) {
    const v = rs[lag];
    const peak = v >= (lag > lo ? rs[lag - 1] : -Infinity) && v >= rs[lag + 1];
    if (v >= SIGNED_TIE * best && (peak || lag === hi)) return { lag, r: v };
  }
  return { lag: -1, r: best };
}

/**
 * The breathing rate in a motion series [{t, diff, pos?, luma?}] (t in seconds from the
 * reading's start): {respiration (breaths a minute, one decimal, 6..30) or null, respConfidence}.
 * A found rate never carries a confidence under 0.25. Where the series carries the light's
 * vertical centre or mean luma, their period is the breath itself, so an inhale of a quarter
 * or three quarters of the breath reads as truly as an even one. The motion magnitude alone
 * repeats twice a breath only when inhale and exhale are alike: it is the fallback.
 */
export function estimateRespiration(series) {
  const n = Array.isArray(series) ? series.length : 0;
  if (n < MIN_SERIES) return none(0);
  const dt = Number(series[n - 1].t) / n;
  if (!(dt > 0) || !Number.isFinite(dt)) return none(0);
  const win = Math.max(3, Math.round(1.2 / dt));
  // Detrending over a whole breath keeps the slow signed trace; 1.2 s would erase it.
  const signedWin = Math.max(3, Math.round(BREATH_MAX_S / dt));
  let signed = null;
  for (const key of ['pos', 'luma']) {
    const found = signedBreath(series, key, n, dt, signedWin);
    if (found && found.lag > 0 && (!signed || found.r > signed.r)) signed = found;
  }
  if (signed) {
    const rate = clamp(Math.round(600 / (signed.lag * dt)) / 10, 60 / BREATH_MAX_S, 60 / BREATH_MIN_S);
    return { respiration: rate, respConfidence: clamp(signed.r, 0, 1) };
  }

  const raw = series.map((e) => (Number.isFinite(e.diff) ? e.diff : 0));
  const r = correlator(raw, win, MIN_VARIANCE);
  if (!r) return none(0);
  const lo = Math.max(1, Math.round(BREATH_MIN_S / PEAKS_PER_BREATH / dt));
  const hi = Math.min(Math.round(BREATH_MAX_S / PEAKS_PER_BREATH / dt), n - 10);
  const rs = new Map();
  let bestLag = -1;
  let best = -1;
  for (let lag = lo; lag <= hi; lag += 1) {
    const v = r(lag);
    rs.set(lag, v);
    if (v > best) {
      best = v;
      bestLag = lag;
    }
  }
  if (bestLag < 0 || best < MIN_R) return none(Math.max(0, best));

  // The best lag may be a multiple of the motion period (every multiple correlates as well):
  // the shortest sub-multiple that is itself a peak and nearly ties it is the period itself.
  const at = (l) => (rs.has(l) ? rs.get(l) : r(l));
  const isPeak = (l) => at(l) >= at(l - 1) && at(l) >= at(l + 1);
  let lag = bestLag;
  let rLag = best;
  for (let k = Math.floor(bestLag / lo); k >= 2; k -= 1) {
    const centre = bestLag / k;
    const reach = Math.max(1, Math.round(0.1 * centre));
    let found = -1;
    for (let c = Math.max(lo, Math.round(centre) - reach); c <= Math.round(centre) + reach; c += 1) {
      if (rs.has(c) && isPeak(c) && (found < 0 || rs.get(c) > rs.get(found))) found = c;
    }
    if (found > 0 && rs.get(found) >= NEAR_TIE * best && rs.get(found) >= MIN_R) {
      lag = found;
      rLag = rs.get(found);
      break;
    }
  }
  // The breath lag: the best correlation near twice the motion period, within the breath range.
  const bLo = Math.round(BREATH_MIN_S / dt);
  const bHi = Math.min(Math.round(BREATH_MAX_S / dt), n - 10);
  const twice = PEAKS_PER_BREATH * lag;
  const reach = Math.max(1, Math.round(0.1 * twice));
  let breathLag = twice;
  let rBreath = -Infinity;
  for (let l = Math.max(bLo, twice - reach); l <= Math.min(bHi, twice + reach); l += 1) {
    const v = r(l);
    if (v > rBreath) {
      rBreath = v;
      breathLag = l;
    }
  }
  const confidence = Number.isFinite(rBreath) ? rBreath : rLag;
  if (!(confidence >= MIN_R)) return none(Number.isFinite(confidence) ? Math.max(0, confidence) : 0);
  const rate = clamp(Math.round(600 / (breathLag * dt)) / 10, 60 / BREATH_MAX_S, 60 / BREATH_MIN_S);
  return { respiration: rate, respConfidence: clamp(confidence, 0, 1) };
}

const meanOf = (values) => values.reduce((a, b) => a + b, 0) / (values.length || 1);

/**
 * The reading vector of a take: samples [{meanLuma, meanWarmth}], the motion series
 * [{t, diff}] and the end time of the take (a Date).
 */
export function readingVector(samples, motion, end) {
  const resp = estimateRespiration(motion);
  return {
    motility: Math.min(1, meanOf(motion.map((m) => m.diff)) / 10),
    lux: meanOf(samples.map((s) => s.meanLuma)) / 255,
    warmth: clamp(meanOf(samples.map((s) => s.meanWarmth)) / 48, -1, 1),
    respiration: resp.respiration,
    respConfidence: resp.respConfidence,
    hour: end.getHours() + end.getMinutes() / 60,
    takenAt: end.toISOString(),
  };
}

/** The features a stream emits from its trailing series and its latest sample. */
export function streamFeatures(series, latest) {
  const t0 = series.length ? series[0].t : 0;
  const rebased = series.map((e) => ({ ...e, t: e.t - t0 }));
  const resp = estimateRespiration(rebased);
  return {
    motility: Math.min(1, meanOf(series.map((e) => e.diff)) / 10),
    lux: latest.meanLuma / 255,
    warmth: clamp(latest.meanWarmth / 48, -1, 1),
    respiration: resp.respiration,
    respConfidence: resp.respConfidence,
  };
}
