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

// The impulse's spectrum, kept while passes follow each other (the stems of one archive
// share their room), and let go once nothing has asked for it for a while.
const KEEP_SPECTRUM_MS = 5000;
let kept = null; // {key, impulse, H, timer}

function sameImpulse(a, b) {
  for (let c = 0; c < 2; c++) {
    if (a[c] === b[c]) continue;
    if (a[c].length !== b[c].length) return false;
    for (let i = 0; i < a[c].length; i++) if (a[c][i] !== b[c][i]) return false;
  }
  return true;
}

function spectrumOf(impulse, scale, n) {
  const key = `${n}:${scale}`;
  if (!(kept && kept.key === key && sameImpulse(kept.impulse, impulse))) {
    const taps = impulse[0].length;
    const hr = new Float64Array(n);
    const hi = new Float64Array(n);
    for (let i = 0; i < taps; i++) {
      hr[i] = impulse[0][i] * scale;
      hi[i] = impulse[1][i] * scale;
    }
    fft(hr, hi);
    const H = new Float64Array(4 * n); // left re, im, right re, im per bin
    for (let k = 0; k < n; k++) {
      const s = splitSpectra(hr, hi, k, n);
      H[4 * k] = s.ar; H[4 * k + 1] = s.ai; H[4 * k + 2] = s.br; H[4 * k + 3] = s.bi;
    }
    if (kept) clearTimeout(kept.timer);
    kept = { key, impulse: [impulse[0].slice(), impulse[1].slice()], H, timer: null };
  }
  clearTimeout(kept.timer);
  kept.timer = setTimeout(() => { kept = null; }, KEEP_SPECTRUM_MS);
  kept.timer.unref?.(); // in node, a kept spectrum does not hold the process open
  return kept.H;
}

const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * `input` (two Float32Arrays, left and right) convolved with the two-channel `impulse` (left by
 * its first channel, right by its second, as the convolver node maps a stereo pair), scaled by
 * `scale`, cut to the input's length. Answers two Float32Arrays. Between blocks it lets the
 * page run (`pause`), so a long print does not stop the frame loop.
 */
export async function convolveStereo(input, impulse, scale, { pause = yieldToPage } = {}) {
  const frames = input[0].length;
  const taps = impulse[0].length;
  const n = nextPow2(2 * taps);
  const block = n - taps + 1;
  const H = spectrumOf(impulse, scale, n);
  const acc = [new Float64Array(frames), new Float64Array(frames)];
  const re = new Float64Array(n);
  const im = new Float64Array(n);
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
    // is written.
    for (let k = 0; k <= n >> 1; k++) {
      const j = (n - k) & (n - 1);
      const ar = (re[k] + re[j]) / 2;
      const ai = (im[k] - im[j]) / 2;
      const br = (im[k] + im[j]) / 2;
      const bi = (re[j] - re[k]) / 2;
      // Bin j holds the conjugates of bin k's two spectra.
      let h = 4 * k;
      const kr = ar * H[h] - ai * H[h + 1] - (br * H[h + 3] + bi * H[h + 2]);
      const ki = ar * H[h + 1] + ai * H[h] + (br * H[h + 2] - bi * H[h + 3]);
      h = 4 * j;
      const jr = ar * H[h] + ai * H[h + 1] - (br * H[h + 3] - bi * H[h + 2]);
      const ji = ar * H[h + 1] - ai * H[h] + (br * H[h + 2] + bi * H[h + 3]);
      re[k] = kr; im[k] = ki;
      re[j] = jr; im[j] = ji;
    }
    fft(re, im, true);
    const end = Math.min(n, frames - from);
    for (let i = 0; i < end; i++) {
      acc[0][from + i] += re[i] / n;
      acc[1][from + i] += im[i] / n;
    }
    if (from + block < frames) await pause();
  }
  return [Float32Array.from(acc[0]), Float32Array.from(acc[1])];
}

// A worker of its own per pass where the runtime has module workers; here otherwise (also
// when the worker cannot start), with the same arithmetic.
function inWorker(input, impulse, scale) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./fft-convolve-worker.js', import.meta.url), { type: 'module' });
    const done = (fn, value) => { worker.terminate(); fn(value); };
    worker.onmessage = ({ data }) => (data.error ? done(reject, new Error(data.error)) : done(resolve, data.out));
    worker.onerror = (e) => { e.preventDefault?.(); done(reject, new Error(e.message || 'the convolution worker failed to start')); };
    const copy = (list) => list.map((c) => Float32Array.from(c));
    const sent = copy(input);
    worker.postMessage({ input: sent, impulse: copy(impulse), scale }, sent.map((c) => c.buffer));
  });
}

let workers = typeof Worker === 'function' ? 'untried' : 'none'; // → 'working' | 'none'

/** `convolveStereo` off the page's thread when it can be, with the same result. */
export async function convolveStereoAside(input, impulse, scale) {
  if (workers !== 'none') {
    try {
      const out = await inWorker(input, impulse, scale);
      workers = 'working';
      return out;
    } catch (e) {
      if (workers === 'working') throw e;
      workers = 'none';
    }
  }
  return convolveStereo(input, impulse, scale);
}
