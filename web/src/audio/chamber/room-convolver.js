// A whole room's convolution at no latency, for the audio thread: the first frames of the
// impulse straight from the definition, then partitioned FFT stages of growing blocks, each
// starting where its own lateness (two blocks) allows. Small blocks early keep the work per
// render call low; the long tail sits in the largest block, where a frame costs least.
// Pure arithmetic: no audio, no DOM.
import { TailConvolver, tailLatency, tailPartitions, tailSpectra } from './tail-convolver.js';

// Direct taps, then stages of 64, 512 and 4096 frames: [0, 128), [128, 1024), [1024, 8192), [8192, …).
export const ROOM_PLAN = Object.freeze({ direct: 128, blocks: Object.freeze([64, 512, 4096]) });
// The most frames the direct part takes in one pass (one render quantum).
const CHUNK = 128;

/**
 * Where each part of an impulse `length` frames long is played: `direct` taps, then one
 * stage per block from twice its block to twice the next one's (the last to the end). A plan
 * of no direct taps leaves the frames before its first stage to a convolver beside it.
 */
export function roomStages(length, plan = ROOM_PLAN) {
  const { direct, blocks } = plan;
  if (direct > 0 && tailLatency(blocks[0]) > direct) throw new Error('the first stage starts after the direct taps');
  const stages = [];
  blocks.forEach((block, k) => {
    const from = tailLatency(block);
    const to = k + 1 < blocks.length ? tailLatency(blocks[k + 1]) : Infinity;
    const end = Math.min(length, to);
    if (end > from) stages.push({ block, from, to: end, partitions: tailPartitions(end, block, from) });
  });
  return { direct: Math.min(direct, length), stages };
}

/**
 * What the audio thread needs for a stereo impulse [left, right] scaled by `scale`: the direct
 * taps (left then right) and each stage's spectra. Plain typed arrays, so it can be posted.
 */
export function roomParts(channels, scale, plan = ROOM_PLAN) {
  const [left, right] = channels;
  const { direct, stages } = roomStages(left.length, plan);
  const taps = new Float32Array(2 * Math.max(1, direct));
  for (let i = 0; i < direct; i++) {
    taps[i] = left[i] * scale;
    taps[taps.length / 2 + i] = right[i] * scale;
  }
  return {
    taps,
    stages: stages.map(({ block, from, to, partitions }) => ({
      block, partitions, spectra: tailSpectra([left.subarray(0, to), right.subarray(0, to)], scale, block, from),
    })),
  };
}

/** Whether `parts` (posted from elsewhere) is something RoomConvolver can run. */
export function saneRoomParts(parts) {
  if (!parts || !(parts.taps instanceof Float32Array) || parts.taps.length < 2 || parts.taps.length % 2) return false;
  if (!Array.isArray(parts.stages)) return false;
  return parts.stages.every(({ block, partitions, spectra }) => Number.isInteger(block) && block >= 16
    && (block & (block - 1)) === 0 && Number.isInteger(partitions) && partitions > 0
    && spectra instanceof Float32Array && spectra.length === partitions * 4 * (block + 1));
}

export class RoomConvolver {
  /** `parts` from roomParts. */
  constructor(parts) {
    const d = parts.taps.length / 2;
    // The taps reversed, oldest first, padded to a multiple of four (zeros at the old end) so the
    // sum runs forward in four lanes.
    this.d = 4 * Math.ceil(d / 4);
    this.rev = new Float64Array(2 * this.d);
    for (let c = 0; c < 2; c++) {
      for (let j = 0; j < d; j++) this.rev[c * this.d + this.d - 1 - j] = parts.taps[c * d + j];
    }
    // The last d − 1 frames heard, then room for one chunk.
    this.hist = [new Float64Array(this.d - 1 + CHUNK), new Float64Array(this.d - 1 + CHUNK)];
    this.parts = parts.stages;
    this.stages = parts.stages.map(({ spectra, partitions, block }) => new TailConvolver(spectra, partitions, block));
    this.wetL = new Float32Array(CHUNK);
    this.wetR = new Float32Array(CHUNK);
  }

  /**
   * The room from frame `from` on, for an input heard `from − 2 × block` frames late (the last
   * stage's block): a TailConvolver over that stage's own spectra, so none is held twice. Null
   * when `from` is not on that stage's partition grid.
   */
  late(from) {
    const last = this.parts[this.parts.length - 1];
    if (!last) return null;
    const { block, partitions, spectra } = last;
    const skip = (from - 2 * block) / block;
    if (!Number.isInteger(skip) || skip < 0 || skip >= partitions) return null;
    return new TailConvolver(spectra.subarray(skip * 4 * (block + 1)), partitions - skip, block);
  }

  /** Convolves one render call (any length): `inL`/`inR` in, the room's output written to `outL`/`outR`. */
  process(inL, inR, outL, outR) {
    for (let at = 0; at < inL.length; at += CHUNK) {
      const n = Math.min(CHUNK, inL.length - at);
      this.direct(inL, inR, outL, outR, at, n);
    }
    const len = inL.length;
    for (const stage of this.stages) {
      // The audio thread always calls with one quantum, so it allocates nothing here.
      const wl = len === CHUNK ? this.wetL : new Float32Array(len);
      const wr = len === CHUNK ? this.wetR : new Float32Array(len);
      stage.process(inL, inR, wl, wr);
      for (let i = 0; i < len; i++) {
        outL[i] += wl[i];
        outR[i] += wr[i];
      }
    }
  }

  direct(inL, inR, outL, outR, at, n) {
    const { d, rev } = this;
    for (let c = 0; c < 2; c++) {
      const x = this.hist[c];
      const src = c === 0 ? inL : inR;
      const dst = c === 0 ? outL : outR;
      const h = c * d;
      for (let i = 0; i < n; i++) x[d - 1 + i] = src[at + i];
      for (let i = 0; i < n; i++) {
        // y[t] = Σ h[j] · x[t − j], with x[i + d − 1] frame t and rev[k] = h[d − 1 − k].
        let s0 = 0;
        let s1 = 0;
        let s2 = 0;
        let s3 = 0;
        for (let k = 0; k < d; k += 4) {
          s0 += rev[h + k] * x[i + k];
          s1 += rev[h + k + 1] * x[i + k + 1];
          s2 += rev[h + k + 2] * x[i + k + 2];
          s3 += rev[h + k + 3] * x[i + k + 3];
        }
        dst[at + i] = (s0 + s1) + (s2 + s3);
      }
      x.copyWithin(0, n, n + d - 1);
    }
  }
}
