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

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/**
 * One sample of an RGBA image: its luma (into `luma`, 0..255), mean luma, mean warmth R − B and,
 * with the previous sample's luma, the motion value (mean absolute luma difference) or null.
 */
export function measureSample(rgba, luma, prevLuma = null) {
  const n = luma.length;
  let sumL = 0;
  let sumW = 0;
  let sumD = 0;
  for (let i = 0, p = 0; i < n; i += 1, p += 4) {
    const r = rgba[p];
    const b = rgba[p + 2];
    const l = 0.299 * r + 0.587 * rgba[p + 1] + 0.114 * b;
    luma[i] = l;
    sumL += l;
    sumW += r - b;
    if (prevLuma) sumD += Math.abs(luma[i] - prevLuma[i]);
  }
  return { meanLuma: sumL / n, meanWarmth: sumW / n, diff: prevLuma ? sumD / n : null };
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

/**
 * The breathing rate in a motion series [{t, diff}] (t in seconds from the reading's start):
 * {respiration (breaths a minute, one decimal, 6..30) or null, respConfidence 0..1}.
 * The autocorrelation finds the motion's period; a breath is two motion peaks, so among the
 * lags whose multiples tie, the first (shortest) is the motion period and a breath twice it.
 */
export function estimateRespiration(series) {
  const n = Array.isArray(series) ? series.length : 0;
  if (n < MIN_SERIES) return none(0);
  const dt = Number(series[n - 1].t) / n;
  if (!(dt > 0) || !Number.isFinite(dt)) return none(0);
  const win = Math.max(3, Math.round(1.2 / dt));
  const raw = series.map((e) => (Number.isFinite(e.diff) ? e.diff : 0));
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
  if (variance < MIN_VARIANCE) return none(0);

  const r = (lag) => {
    let sum = 0;
    const terms = n - lag;
    for (let i = 0; i < terms; i += 1) sum += s[i] * s[i + lag];
    return terms > 0 ? sum / (terms * variance) : -1;
  };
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
  const rebased = series.map((e) => ({ t: e.t - t0, diff: e.diff }));
  const resp = estimateRespiration(rebased);
  return {
    motility: Math.min(1, meanOf(series.map((e) => e.diff)) / 10),
    lux: latest.meanLuma / 255,
    warmth: clamp(latest.meanWarmth / 48, -1, 1),
    respiration: resp.respiration,
    respConfidence: resp.respConfidence,
  };
}
