// One stage of the live room's convolution: a uniformly partitioned FFT convolution
// (overlap-save in blocks of `block` frames, one frequency-domain delay line shared by every
// partition), whose work for a block is spread evenly over the render calls of the next block.
// Its output comes `2 × block` frames late, so it plays the impulse from a frame at least that
// far in (`from`); the frames before belong to the stages and direct taps before it. Both
// channels share one complex transform (left real, right imaginary). Pure arithmetic: no audio,
// no DOM.
import { fft, fftPermute, fftStage } from './fft-convolve.js';

export const TAIL_BLOCK = 4096;

/** The tail's own lateness in frames: the earliest impulse frame it can play. */
export const tailLatency = (block = TAIL_BLOCK) => 2 * block;

/** Partitions of the tail of an impulse `length` frames long, played from frame `from`. */
export const tailPartitions = (length, block = TAIL_BLOCK, from = tailLatency(block)) => Math.max(0, Math.ceil((length - from) / block));

// Bins 0..block of each channel's spectrum, as [Lre, Lim, Rre, Rim] runs of block + 1.
const SPECTRUM = 4;

/**
 * The spectra of the tail partitions (from frame `from` on) of a stereo impulse [left, right],
 * each scaled by `scale`: one Float32Array of partitions × 4 × (block + 1).
 */
export function tailSpectra(channels, scale, block = TAIL_BLOCK, from = tailLatency(block)) {
  const [left, right] = channels;
  const n = 2 * block;
  const bins = block + 1;
  const parts = tailPartitions(left.length, block, from);
  const out = new Float32Array(parts * SPECTRUM * bins);
  const re = new Float64Array(n);
  const im = new Float64Array(n);
  for (let p = 0; p < parts; p++) {
    re.fill(0);
    im.fill(0);
    const a = from + p * block;
    const b = Math.min(left.length, a + block);
    for (let i = a; i < b; i++) {
      re[i - a] = left[i] * scale;
      im[i - a] = right[i] * scale;
    }
    fft(re, im);
    splitInto(re, im, out, p * SPECTRUM * bins, bins);
  }
  return out;
}

// The spectra of the real left and right signals packed as z = l + i·r.
function splitInto(re, im, out, at, bins) {
  const n = re.length;
  for (let f = 0; f < bins; f++) {
    const g = (n - f) % n;
    out[at + f] = 0.5 * (re[f] + re[g]);
    out[at + bins + f] = 0.5 * (im[f] - im[g]);
    out[at + 2 * bins + f] = 0.5 * (im[f] + im[g]);
    out[at + 3 * bins + f] = 0.5 * (re[g] - re[f]);
  }
}

export class TailConvolver {
  /** `spectra` from tailSpectra, with its partition count and block. */
  constructor(spectra, partitions, block = TAIL_BLOCK) {
    this.block = block;
    this.parts = partitions;
    this.bins = block + 1;
    this.n = 2 * block;
    this.h = spectra;
    this.fdl = new Float32Array(Math.max(1, partitions) * SPECTRUM * this.bins);
    this.newest = 0;
    this.re = new Float64Array(this.n);
    this.im = new Float64Array(this.n);
    this.acc = new Float64Array(SPECTRUM * this.bins);
    this.input = [new Float32Array(this.n), new Float32Array(this.n)]; // previous block, then this one
    this.job = [new Float32Array(this.n), new Float32Array(this.n)];
    this.fill = 0;
    this.play = [new Float32Array(block), new Float32Array(block)];
    this.ready = [new Float32Array(block), new Float32Array(block)];
    this.stages = Math.log2(this.n);
    // forward: permute + stages, split; a product per partition; pack + stages; the result.
    this.units = 1 + this.stages + 1 + partitions + 1 + this.stages + 1;
    this.unit = this.units; // no job yet
  }

  /**
   * Convolves one render call: `inL`/`inR` (any length, at most a block) in, `outL`/`outR` out
   * (the tail's contribution, added to nothing: written).
   */
  process(inL, inR, outL, outR) {
    const len = inL.length;
    const [il, ir] = this.input;
    let done = 0;
    // Plain index loops: no views are made, so the audio thread leaves nothing to collect.
    while (done < len) {
      const take = Math.min(len - done, this.block - this.fill);
      const at = this.block + this.fill;
      const [pl, pr] = this.play;
      for (let i = 0; i < take; i++) {
        il[at + i] = inL[done + i];
        ir[at + i] = inR[done + i];
        outL[done + i] = pl[this.fill + i];
        outR[done + i] = pr[this.fill + i];
      }
      this.fill += take;
      done += take;
      // An even share of the running job per render call, the rest at the block's end.
      this.work(Math.ceil((this.units * take) / this.block));
      if (this.fill === this.block) this.turn();
    }
  }

  // A block is in: the running job (the one before) finishes, its result plays next, and the
  // job for the block just caught starts.
  turn() {
    this.work(this.units);
    const [pl, pr] = this.play;
    this.play = this.ready;
    this.ready = [pl, pr];
    this.fill = 0;
    this.unit = 0;
    this.job[0].set(this.input[0]);
    this.job[1].set(this.input[1]);
    this.input[0].copyWithin(0, this.block);
    this.input[1].copyWithin(0, this.block);
  }

  work(count) {
    for (let k = 0; k < count && this.unit < this.units; k++) this.step(this.unit++);
  }

  step(u) {
    const { re, im, stages, parts } = this;
    if (u === 0) {
      re.set(this.job[0]);
      im.set(this.job[1]);
      fftPermute(re, im);
      return;
    }
    if (u <= stages) { fftStage(re, im, 2 ** u); return; }
    u -= stages + 1;
    if (u === 0) { this.push(); return; }
    u -= 1;
    if (u < parts) { this.multiply(u); return; }
    u -= parts;
    if (u === 0) { this.pack(); return; }
    u -= 1;
    if (u < stages) { fftStage(re, im, 2 ** (u + 1), true); return; }
    this.emit();
  }

  // The new block's spectra join the delay line; the sum starts again.
  push() {
    if (this.parts === 0) return;
    this.newest = (this.newest + 1) % this.parts;
    splitInto(this.re, this.im, this.fdl, this.newest * SPECTRUM * this.bins, this.bins);
    this.acc.fill(0);
  }

  // acc += X(block − p) · H(p), both channels.
  multiply(p) {
    const { bins, acc, fdl, h } = this;
    const x = ((this.newest - p + this.parts) % this.parts) * SPECTRUM * bins;
    const y = p * SPECTRUM * bins;
    for (let c = 0; c < 2; c++) {
      const o = 2 * c * bins;
      for (let f = 0; f < bins; f++) {
        const xr = fdl[x + o + f];
        const xi = fdl[x + o + bins + f];
        const hr = h[y + o + f];
        const hi = h[y + o + bins + f];
        acc[o + f] += xr * hr - xi * hi;
        acc[o + bins + f] += xr * hi + xi * hr;
      }
    }
  }

  // W = Yl + i·Yr over all n bins (the upper half from the real signals' symmetry), permuted
  // for the inverse transform.
  pack() {
    const { re, im, acc, bins, n } = this;
    re.fill(0);
    im.fill(0);
    for (let f = 0; f < n; f++) {
      const k = f < bins ? f : n - f;
      const s = f < bins ? 1 : -1;
      const lr = acc[k];
      const li = s * acc[bins + k];
      const rr = acc[2 * bins + k];
      const ri = s * acc[3 * bins + k];
      re[f] = lr - ri;
      im[f] = li + rr;
    }
    fftPermute(re, im);
  }

  // The last block of the inverse is the valid part of the overlap-save.
  emit() {
    const { re, im, block, n } = this;
    const [l, r] = this.ready;
    for (let i = 0; i < block; i++) {
      l[i] = re[block + i] / n;
      r[i] = im[block + i] / n;
    }
  }
}
