// The pure half of the camera reading: what one sample of the working image measures, the
// respiration found in the slow periodicity of the motion, and the reading vector of a take.
// No camera, no canvas: node tests feed it pixels and series directly.
import { clamp } from '../util/numbers.js';

export const WORK_W = 96;
export const WORK_H = 72;
export const SAMPLE_GAP_MS = 66;
const MIN_SERIES = 60;
const MIN_VARIANCE = 1e-6;
const MIN_R = 0.25;
// A breath moves the image twice, in and out: the motion magnitude repeats every half breath.
const PEAKS_PER_BREATH = 2;
const BREATH_MIN_S = 2;
const BREATH_MAX_S = 10;
// The periods searched reach past the range on both sides, so a breath outside it shows as
// itself and is refused, instead of lending its multiple or its slope to the range's ends.
const SEARCH_MIN_S = 0.5;
const SEARCH_MAX_S = 12.5;
// A period this close outside the range is the range's end, within what the lags resolve.
const EDGE = 0.03;
// A peak rises this far above the trough before it; the wiggles of a slope are no peak.
const PROMINENCE = 0.2;
// A trace whose correlation swings this far below zero without a peak repeats slower.
const SLOW_SWING = 0.3;
// The first peak that comes this close to the strongest is the period (multiples tie too):
// for the motion magnitude, and for the light's centre.
const NEAR_TIE = 0.5;
// Halfway to the motion's period: how far around it to look, how high an uneven breath's inhale
// rises against its exhale, and how low two equal humps fall against each other's trough.
const HALF_REACH = 0.1;
const HALF_RISE = 0.4;
const HALF_LOW = 0.3;
const ONE_HUMP_MIN_R = 0.4;
const SIGNED_TIE = 0.85;
// The light's centre moves by a few thousandths of the image height in a faint breath.
const SIGNED_MIN_VARIANCE = 1e-7;
// A sample moves when its light-free change is above this; a breathing take moves in most.
const STILL_DIFF = 0.01;
const MOVING_SHARE = 0.5;

/**
 * One sample of an RGBA image: its luma (into `luma`, 0..255), mean luma, mean warmth R − B,
 * the light's vertical centre `pos` (0 top .. 1 bottom) and, with the previous sample's luma,
 * the motion value `diff` (mean absolute luma difference) and `flow`, the motion less the
 * light's own change (a lamp that dims moves every pixel one way; a body moves them both ways),
 * or null for both.
 */
export function measureSample(rgba, luma, prevLuma = null, width = WORK_W) {
  const n = luma.length;
  const rows = Math.max(1, Math.floor(n / width));
  let sumL = 0;
  let sumW = 0;
  let sumD = 0;
  let sumY = 0;
  let sumS = 0;
  for (let i = 0, p = 0; i < n; i += 1, p += 4) {
    const r = rgba[p];
    const b = rgba[p + 2];
    const l = 0.299 * r + 0.587 * rgba[p + 1] + 0.114 * b;
    luma[i] = l;
    sumL += l;
    sumW += r - b;
    sumY += l * Math.floor(i / width);
    if (prevLuma) {
      const d = luma[i] - prevLuma[i];
      sumD += Math.abs(d);
      sumS += d;
    }
  }
  const pos = sumL > 0 ? sumY / sumL / Math.max(1, rows - 1) : 0.5;
  const diff = prevLuma ? sumD / n : null;
  const flow = prevLuma ? Math.max(0, diff - Math.abs(sumS / n)) : null;
  return { meanLuma: sumL / n, meanWarmth: sumW / n, pos, diff, flow };
}

const none = (confidence) => ({ respiration: null, respConfidence: confidence });

// Each value minus the mean of its raw neighbours within `win` (prefix sums: one pass).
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

// The values less their least-squares line: a trend (light that dims, a slow lean) is no breath,
// and a moving mean alone leaves its ends bent, which correlates like a breath.
function withoutLine(values, times) {
  const n = values.length;
  let mt = 0;
  let mv = 0;
  for (let i = 0; i < n; i += 1) {
    mt += times[i];
    mv += values[i];
  }
  mt /= n;
  mv /= n;
  let stv = 0;
  let stt = 0;
  for (let i = 0; i < n; i += 1) {
    stv += (times[i] - mt) * (values[i] - mv);
    stt += (times[i] - mt) * (times[i] - mt);
  }
  const slope = stt > 0 ? stv / stt : 0;
  return values.map((v, i) => v - mv - slope * (times[i] - mt));
}

// The autocorrelation of the detrended, centred series at every lag 0..top + 1 (null when flat).
// With `ownSpread`, each lag correlates its two overlapping stretches by their own means and
// spreads: at a long lag the overlap is short, and the whole series' level and spread tilt the
// peak toward shorter lags (a 10 s breath read as 9.7 s).
function autocorrelation(raw, win, minVariance, top, ownSpread = false) {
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
  const rs = new Float64Array(top + 2);
  for (let lag = 0; lag <= top + 1; lag += 1) {
    const terms = n - lag;
    rs[lag] = terms > 1 ? (ownSpread ? pearson(s, lag, terms) : plainAt(s, lag, terms) / variance) : -1;
  }
  return rs;
}

function plainAt(s, lag, terms) {
  let sum = 0;
  for (let i = 0; i < terms; i += 1) sum += s[i] * s[i + lag];
  return sum / terms;
}

// The correlation of s[0 .. terms) with s[lag .. lag + terms), each by its own mean and spread.
function pearson(s, lag, terms) {
  let ma = 0;
  let mb = 0;
  for (let i = 0; i < terms; i += 1) {
    ma += s[i];
    mb += s[i + lag];
  }
  ma /= terms;
  mb /= terms;
  let sab = 0;
  let saa = 0;
  let sbb = 0;
  for (let i = 0; i < terms; i += 1) {
    const a = s[i] - ma;
    const b = s[i + lag] - mb;
    sab += a * b;
    saa += a * a;
    sbb += b * b;
  }
  return saa > 0 && sbb > 0 ? sab / Math.sqrt(saa * sbb) : 0;
}

// The true peaks of a correlation from lag `from` on: a local maximum (its neighbours on both
// sides computed, so the first or last lag looked at is never a peak by position alone) that
// rises by PROMINENCE above the lowest correlation since the previous peak.
function peaksOf(rs, from) {
  const peaks = [];
  let trough = Infinity;
  for (let lag = 1; lag < rs.length - 1; lag += 1) {
    trough = Math.min(trough, rs[lag]);
    if (lag < from || !(rs[lag] >= rs[lag - 1] && rs[lag] > rs[lag + 1])) continue;
    if (rs[lag] - trough < PROMINENCE) continue;
    peaks.push({ lag, r: rs[lag] });
    trough = rs[lag];
  }
  return peaks;
}

// The period a correlation repeats at: the first peak that nearly ties the strongest one (every
// multiple of a period correlates too). null without a peak.
function fundamental(peaks, tie) {
  if (!peaks.length) return null;
  const best = Math.max(...peaks.map((p) => p.r));
  const first = peaks.find((p) => p.r >= tie * best);
  return { ...first, best };
}

// A found breath period as a rate, or no rate when it lies outside 2..10 s: a breath slower or
// faster than the range is not read as the range's end, nor as a multiple of itself.
function rateOf(period, r) {
  if (!(period >= BREATH_MIN_S * (1 - EDGE) && period <= BREATH_MAX_S * (1 + EDGE))) return none(0);
  if (!(r >= MIN_R)) return none(Math.max(0, r));
  const rate = clamp(Math.round(600 / period) / 10, 60 / BREATH_MAX_S, 60 / BREATH_MIN_S);
  return { respiration: rate, respConfidence: clamp(r, 0, 1) };
}

// The light's vertical centre repeats once a breath whatever the shares of inhale and exhale,
// and a change of the light's strength alone does not move it. Returns the reading, or null
// when the trace says nothing (flat, or no strong periodicity) and the motion must decide.
function signedBreath(series, n, dt) {
  if (!series.every((e) => Number.isFinite(e.pos))) return null;
  // Only the line comes off: a moving mean short enough to follow a drift also bends a slow
  // breath, and a 10 s breath would then read as 10.4 s.
  const values = withoutLine(series.map((e) => e.pos), series.map((e) => Number(e.t)));
  const top = Math.min(Math.round(SEARCH_MAX_S / dt), n - 10);
  const rs = top > 1 ? autocorrelation(values, n, SIGNED_MIN_VARIANCE, top, true) : null;
  if (!rs) return null;
  const found = fundamental(peaksOf(rs, Math.max(1, Math.round(SEARCH_MIN_S / dt))), SIGNED_TIE);
  if (found && found.best >= MIN_R) return rateOf(found.lag * dt, found.r);
  // No peak, yet the trace swings well below its mean a lag later: it repeats slower than the
  // range can hold, which is no rate (and no reason to ask the motion).
  if (!found && Math.min(...rs) <= -SLOW_SWING) return none(0);
  return null;
}

// The motion a breath makes: the light-free part of a sample's change where it was measured.
function motionOf(e) {
  if (Number.isFinite(e.flow)) return e.flow;
  return Number.isFinite(e.diff) ? e.diff : 0;
}

// A breathing body changes the image in nearly every sample; where most samples show no change
// at all, the few that do are steps (of light, of a passing thing), not a breath.
function isStill(series) {
  let moving = 0;
  for (const e of series) if (motionOf(e) > STILL_DIFF) moving += 1;
  return moving < series.length * MOVING_SHARE;
}

/**
 * The breathing rate in a motion series [{t, diff, flow?, pos?}] (t in seconds from the reading's
 * start): {respiration (breaths a minute, one decimal, 6..30) or null, respConfidence}. A found
 * rate never carries a confidence under 0.25. Where the series carries the light's vertical
 * centre, its period is the breath itself, so an inhale of a quarter or three quarters of the
 * breath reads as truly as an even one. The motion magnitude alone repeats twice a breath only
 * when inhale and exhale are alike: it is the fallback. A still, short, drifting or
 * out-of-range series gives no rate rather than a guess.
 */
export function estimateRespiration(series) {
  const n = Array.isArray(series) ? series.length : 0;
  if (n < MIN_SERIES) return none(0);
  const dt = Number(series[n - 1].t) / n;
  if (!(dt > 0) || !Number.isFinite(dt)) return none(0);
  if (isStill(series)) return none(0);
  const signed = signedBreath(series, n, dt);
  if (signed) return signed;

  return motionBreath(series.map(motionOf), n, dt);
}

// Whether the motion's period is one breath or half of one, from the correlation halfway to it:
// two equal humps a breath (inhale like exhale) put a hump against the trough between them there,
// a deep low; an uneven breath puts its inhale's hump against its exhale's, a rise between two
// troughs. Anything between the two is no rate: the motion cannot tell which.
function humpsPerBreath(rs, lag) {
  const lo = Math.max(1, Math.round(lag * (0.5 - HALF_REACH)));
  const hi = Math.min(lag - 1, Math.round(lag * (0.5 + HALF_REACH)));
  if (hi <= lo) return null;
  let mid = -Infinity;
  for (let l = lo; l <= hi; l += 1) mid = Math.max(mid, rs[l]);
  let before = Infinity;
  for (let l = 1; l < lo; l += 1) before = Math.min(before, rs[l]);
  let after = Infinity;
  for (let l = hi + 1; l < lag; l += 1) after = Math.min(after, rs[l]);
  const trough = Math.min(before, after);
  const span = rs[lag] - trough;
  if (!(span > 0)) return null;
  if ((mid - Math.max(before, after)) / span >= HALF_RISE) return 1;
  if ((mid - trough) / span <= HALF_LOW) return PEAKS_PER_BREATH;
  return null;
}

// The motion magnitude alone: its period is half a breath or a whole one (see humpsPerBreath).
function motionBreath(raw, n, dt) {
  const win = Math.max(3, Math.round(1.2 / dt));
  // A breath is one hump only where the series holds two of it: longer lags correlate too few terms.
  const top = Math.min(Math.round(SEARCH_MAX_S / dt), Math.floor(n / 2));
  const halfTop = Math.round(SEARCH_MAX_S / PEAKS_PER_BREATH / dt);
  const rs = top > 1 ? autocorrelation(raw, win, MIN_VARIANCE, Math.max(top, Math.min(PEAKS_PER_BREATH * halfTop + 2, n - 10))) : null;
  if (!rs) return none(0);
  const peaks = peaksOf(rs.subarray(0, top + 2), Math.max(1, Math.round(SEARCH_MIN_S / PEAKS_PER_BREATH / dt)));
  const motion = fundamental(peaks, NEAR_TIE);
  if (!motion || motion.best < MIN_R) return none(motion ? Math.max(0, motion.best) : 0);
  const humps = humpsPerBreath(rs, motion.lag);
  if (humps === null) return none(0);
  if (humps === 1) return motion.r >= ONE_HUMP_MIN_R ? rateOf(motion.lag * dt, motion.r) : none(0);
  // The breath lag: the best correlation near twice the motion period.
  const twice = PEAKS_PER_BREATH * motion.lag;
  if (twice > rs.length - 2) return none(0);
  const reach = Math.max(1, Math.round(0.1 * twice));
  let breathLag = twice;
  let rBreath = -Infinity;
  for (let l = twice - reach; l <= Math.min(rs.length - 2, twice + reach); l += 1) {
    if (rs[l] > rBreath) {
      rBreath = rs[l];
      breathLag = l;
    }
  }
  return rateOf(breathLag * dt, rBreath);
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
