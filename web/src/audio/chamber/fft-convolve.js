// The chamber of an offline pass as one FFT convolution of the whole signal (overlap-add in
// large blocks), instead of a convolver node rendered quantum by quantum. The chamber is
// linear and time-invariant, so the result is the convolver's up to float rounding; it is
// computed in double precision, in a fixed order, so it is the same on every run and on any
// machine, whatever else renders at the same time. Pure arithmetic: no audio, no DOM.

// The platform's impulse normalisation (an RMS scale calibrated to -58 dB at 44.1 kHz), as
// the convolver node applies it, so the printed level is the node's.
const GAIN_CALIBRATION = 10 ** (-58 / 20);
const GAIN_CALIBRATION_RATE = 44100;
const MIN_POWER = 0.000125;

/** The scale the platform's convolver applies to an impulse of `channels` at `rate`. */
export function normalizationScale(channels, rate) {
  const length = channels[0].length;
  let power = 0;
  for (const data of channels) for (let i = 0; i < data.length; i++) power += data[i] * data[i];
  power = Math.sqrt(power / (channels.length * length));
  if (!Number.isFinite(power) || power < MIN_POWER) power = MIN_POWER;
  return (1 / power) * GAIN_CALIBRATION * (GAIN_CALIBRATION_RATE / rate);
}

const tables = new Map(); // size → {cos, sin, rev}

function tableFor(n) {
  let t = tables.get(n);
  if (t) return t;
  const half = n >> 1;
  const cos = new Float64Array(half);
  const sin = new Float64Array(half);
  for (let k = 0; k < half; k++) {
    cos[k] = Math.cos((2 * Math.PI * k) / n);
    sin[k] = Math.sin((2 * Math.PI * k) / n);
  }
  const bits = Math.log2(n);
  const rev = new Uint32Array(n);
  for (let i = 0; i < n; i++) {
    let r = 0;
    for (let b = 0, x = i; b < bits; b++, x >>= 1) r = (r << 1) | (x & 1);
    rev[i] = r;
  }
  t = { cos, sin, rev };
  tables.set(n, t);
  return t;
}

/** The bit-reversal step of `fft`, on its own (a caller may spread the stages over time). */
export function fftPermute(re, im) {
  const n = re.length;
  const { rev } = tableFor(n);
  for (let i = 0; i < n; i++) {
    const j = rev[i];
    if (j > i) {
      let t = re[i]; re[i] = re[j]; re[j] = t;
      t = im[i]; im[i] = im[j]; im[j] = t;
    }
  }
}

/** One butterfly stage of `fft` (sub-transform length `size`: 2, 4, … n). */
export function fftStage(re, im, size, inverse = false) {
  const n = re.length;
  const { cos, sin } = tableFor(n);
  const sign = inverse ? 1 : -1;
  const half = size >> 1;
  const step = n / size;
  for (let start = 0; start < n; start += size) {
    for (let k = 0, w = 0; k < half; k++, w += step) {
      const wr = cos[w];
      const wi = sign * sin[w];
      const a = start + k;
      const b = a + half;
      const xr = re[b] * wr - im[b] * wi;
      const xi = re[b] * wi + im[b] * wr;
      re[b] = re[a] - xr;
      im[b] = im[a] - xi;
      re[a] += xr;
      im[a] += xi;
    }
  }
}

/** In place, radix 2, length a power of two; `inverse` conjugates the twiddles (no 1/n scale). */
export function fft(re, im, inverse = false) {
  const n = re.length;
  fftPermute(re, im);
  for (let size = 2; size <= n; size <<= 1) fftStage(re, im, size, inverse);
}

const nextPow2 = (n) => 2 ** Math.ceil(Math.log2(Math.max(2, n)));

// The spectra of two real signals from the one complex transform of a + i·b.
function splitSpectra(re, im, k, n) {
  const j = (n - k) & (n - 1);
  return {
    ar: (re[k] + re[j]) / 2, ai: (im[k] - im[j]) / 2,
    br: (im[k] + im[j]) / 2, bi: (re[j] - re[k]) / 2,
  };
}

/** The transform length the convolution of an impulse of `taps` uses. */
export const spectrumSize = (taps) => nextPow2(2 * taps);

/** The working arrays of `convolveStereo` for an impulse of `taps`. */
export function convolutionScratch(taps) {
  const n = spectrumSize(taps);
  const overlap = taps - 1;
  return { n, re: new Float64Array(n), im: new Float64Array(n), carry: [new Float64Array(overlap), new Float64Array(overlap)] };
}

/**
 * The scaled impulse's two spectra (left re, im, right re, im per bin), bins 0 to n / 2 only:
 * the other half is their exact conjugate. One spectrum serves every signal convolved with
 * the same room, so a caller with many passes computes it once. `scratch` (from
 * `convolutionScratch`) lends its arrays to the transform.
 */
export function impulseSpectrum(impulse, scale, n = spectrumSize(impulse[0].length), scratch = null) {
  const taps = impulse[0].length;
  const hr = scratch?.n === n ? scratch.re.fill(0) : new Float64Array(n);
  const hi = scratch?.n === n ? scratch.im.fill(0) : new Float64Array(n);
  for (let i = 0; i < taps; i++) {
    hr[i] = impulse[0][i] * scale;
    hi[i] = impulse[1][i] * scale;
  }
  fft(hr, hi);
  const bins = (n >> 1) + 1;
  const H = new Float64Array(4 * bins);
  for (let k = 0; k < bins; k++) {
    const s = splitSpectra(hr, hi, k, n);
    H[4 * k] = s.ar; H[4 * k + 1] = s.ai; H[4 * k + 2] = s.br; H[4 * k + 3] = s.bi;
  }
  return H;
}

const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * `input` (two Float32Arrays, left and right) convolved with the two-channel `impulse` (left by
 * its first channel, right by its second, as the convolver node maps a stereo pair), scaled by
 * `scale`, cut to the input's length. Answers two Float32Arrays. Between blocks it lets the
 * page run (`pause`), so a long print does not stop the frame loop. `spectrum`: the impulse's,
 * from `impulseSpectrum`, when the caller already has it. `into`: the two arrays to write the
 * result to (the input's own, even: each block is read before its frames are written);
 * `scratch`: a `convolutionScratch` to reuse from one signal to the next.
 */
export async function convolveStereo(input, impulse, scale, { pause = yieldToPage, spectrum = null, into = null, scratch = null } = {}) {
  const frames = input[0].length;
  const taps = impulse[0].length;
  const n = spectrumSize(taps);
  const block = n - taps + 1;
  const H = spectrum ?? impulseSpectrum(impulse, scale, n);
  const out = into ?? [new Float32Array(frames), new Float32Array(frames)];
  // A block's result spans n frames, so the next block starts inside it: only those n - block
  // frames wait in double precision for the second of their two terms.
  const overlap = n - block;
  const work = scratch?.n === n ? scratch : convolutionScratch(taps);
  const { re, im } = work;
  const { carry } = work;
  carry[0].fill(0);
  carry[1].fill(0);
  for (let from = 0; from < frames; from += block) {
    const len = Math.min(block, frames - from);
    re.fill(0);
    im.fill(0);
    for (let i = 0; i < len; i++) {
      re[i] = input[0][from + i];
      im[i] = input[1][from + i];
    }
    fft(re, im);
    // Y = XL·HL + i·XR·HR: the inverse transform gives the left result as the real part
    // and the right as the imaginary one. Bins k and n - k are read together before either
    // is written; bin n - k of each spectrum is the conjugate of bin k.
    for (let k = 0; k <= n >> 1; k++) {
      const j = (n - k) & (n - 1);
      const ar = (re[k] + re[j]) / 2;
      const ai = (im[k] - im[j]) / 2;
      const br = (im[k] + im[j]) / 2;
      const bi = (re[j] - re[k]) / 2;
      const h = 4 * k;
      const h0 = H[h];
      const h1 = H[h + 1];
      const h2 = H[h + 2];
      const h3 = H[h + 3];
      const kr = ar * h0 - ai * h1 - (br * h3 + bi * h2);
      const ki = ar * h1 + ai * h0 + (br * h2 - bi * h3);
      // The conjugate's parts as the transform gives them: a difference of equal terms is +0.
      const j1 = h1 === 0 ? 0 : -h1;
      const j3 = h3 === 0 ? 0 : -h3;
      const jr = ar * h0 + ai * j1 - (br * j3 - bi * h2);
      const ji = ar * j1 - ai * h0 + (br * h2 + bi * j3);
      re[k] = kr; im[k] = ki;
      re[j] = jr; im[j] = ji;
    }
    fft(re, im, true);
    // Each frame is 0 + the earlier block's term + this block's, in that order, then rounded
    // once to single precision: the sum a whole-length accumulator would give.
    const end = Math.min(n, frames - from);
    const done = Math.min(block, end);
    for (let i = 0; i < done; i++) {
      const c = i < overlap;
      out[0][from + i] = (c ? 0 + carry[0][i] : 0) + re[i] / n;
      out[1][from + i] = (c ? 0 + carry[1][i] : 0) + im[i] / n;
    }
    // The earlier block's terms are all read: the carry takes this block's.
    carry[0].fill(0);
    carry[1].fill(0);
    for (let i = done; i < end; i++) {
      const c = i - block;
      carry[0][c] = 0 + re[i] / n;
      carry[1][c] = 0 + im[i] / n;
    }
    if (from + block < frames) await pause();
  }
  return out;
}
