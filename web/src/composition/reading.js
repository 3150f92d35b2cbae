// The camera reading: a take of a few seconds that seeds a séance, or a stream that feeds the
// state engine. The camera opens only when one is asked for and closes on every way out;
// the image is read back at 96 × 72, measured and forgotten: nothing is stored or sent.
import { WORK_W, WORK_H, SAMPLE_GAP_MS, measureSample, readingVector, streamFeatures } from './reading-series.js';
import { drawObservation } from './reading-observation.js';

const CAMERA_CONSTRAINTS = Object.freeze({ video: { width: { ideal: 320 }, facingMode: 'user' }, audio: false });
export const CANCELLED = 'reading cancelled';
const STREAM_MIN_ENTRIES = 30;

const defaults = () => ({
  media: globalThis.navigator && globalThis.navigator.mediaDevices,
  doc: globalThis.document,
  now: () => performance.now(),
  wait: (ms) => new Promise((resolve) => { setTimeout(resolve, ms); }),
  date: () => new Date(),
});

const stopTracks = (stream) => {
  if (!stream) return;
  for (const track of stream.getTracks()) {
    try { track.stop(); } catch {}
  }
};

/**
 * The working image and its measurement: `sample(source)` draws any image source (the camera's
 * video) at 96 × 72, reads it back and measures it against the previous sample.
 */
export function createSampler(doc) {
  const work = doc.createElement('canvas');
  work.width = WORK_W;
  work.height = WORK_H;
  const ctx = work.getContext('2d', { willReadFrequently: true });
  const scratch = doc.createElement('canvas');
  scratch.width = WORK_W;
  scratch.height = WORK_H;
  let luma = new Float32Array(WORK_W * WORK_H);
  let prev = new Float32Array(WORK_W * WORK_H);
  let hasPrev = false;
  const sampler = {
    image: null,
    scratch,
    sample(source) {
      ctx.drawImage(source, 0, 0, WORK_W, WORK_H);
      const image = ctx.getImageData(0, 0, WORK_W, WORK_H);
      sampler.image = image;
      const m = measureSample(image.data, luma, hasPrev ? prev : null);
      [luma, prev] = [prev, luma];
      hasPrev = true;
      return m;
    },
  };
  return sampler;
}

export class Reading {
  /** Every outside thing is injectable: the media devices, the document, the clocks. */
  constructor(options = {}) {
    Object.assign(this, defaults(), options);
    this._stream = null;
    this._video = null;
    this._sampler = null;
  }

  /** True while the camera is open. */
  get open() { return this._stream !== null; }

  async _open() {
    if (!this.media || typeof this.media.getUserMedia !== 'function') throw new Error('no camera is available');
    const stream = await this.media.getUserMedia(CAMERA_CONSTRAINTS);
    this._stream = stream;
    try {
      const video = this.doc.createElement('video');
      video.muted = true;
      video.playsInline = true;
      video.srcObject = stream;
      await video.play();
      this._video = video;
      this._sampler = createSampler(this.doc);
    } catch (error) {
      this.close();
      throw error;
    }
  }

  /** Stops every camera track and lets the video go. Safe to call at any time. */
  close() {
    stopTracks(this._stream);
    this._stream = null;
    if (this._video) {
      try {
        this._video.pause();
        this._video.srcObject = null;
      } catch {}
    }
    this._video = null;
  }

  // One sample of the working image: {meanLuma, meanWarmth, diff}.
  _sample() { return this._sampler.sample(this._video); }

  /** A take of `seconds`: the reading vector. Throws the camera's error, or "reading cancelled". */
  async take({ canvas = null, seconds = 24, onStatus = null, isCancelled = () => false } = {}) {
    await this._open();
    const samples = [];
    const motion = [];
    try {
      const start = this.now();
      const ctx = canvas ? canvas.getContext('2d') : null;
      for (;;) {
        if (isCancelled()) throw new Error(CANCELLED);
        const elapsed = (this.now() - start) / 1000;
        if (elapsed >= seconds) break;
        const m = this._sample();
        samples.push(m);
        if (m.diff !== null) motion.push({ t: elapsed, diff: m.diff, flow: m.flow, pos: m.pos });
        if (ctx) drawObservation(ctx, canvas.width, canvas.height, { image: this._sampler.image, motion, seconds, elapsed }, this._sampler.scratch);
        if (onStatus) {
          const mot = Math.min(1, (m.diff ?? 0) / 10);
          onStatus(`OBSERVING · ${Math.max(0, seconds - elapsed).toFixed(0)}s · LUX ${(m.meanLuma / 255).toFixed(2)} · MOT ${mot.toFixed(2)}`);
        }
        await this.wait(SAMPLE_GAP_MS);
      }
    } finally {
      this.close();
    }
    return readingVector(samples, motion, this.date());
  }

  /** A continuous stream: the handle {stop()} once sampling has started. */
  async stream({ window = 14, everyMs = 1000, onFeatures = null, onStatus = null, isCancelled = () => false } = {}) {
    await this._open();
    let stopped = false;
    const handle = { stop: () => { stopped = true; } };
    const start = this.now();
    const series = [];
    let lastEmit = start;
    const loop = async () => {
      try {
        while (!stopped && !isCancelled() && this._stream) {
          const now = this.now();
          const elapsed = (now - start) / 1000;
          const m = this._sample();
          if (m.diff !== null) series.push({ t: elapsed, diff: m.diff, flow: m.flow, pos: m.pos });
          while (series.length && series[0].t < elapsed - window) series.shift();
          if (now - lastEmit >= everyMs && series.length > STREAM_MIN_ENTRIES) {
            lastEmit = now;
            const f = streamFeatures(series, m);
            if (onFeatures) onFeatures(f);
            if (onStatus) {
              const resp = f.respiration === null ? ' · resp unresolved' : ` · ${f.respiration}/min`;
              onStatus(`STATE ENGINE · listening · MOT ${f.motility.toFixed(2)}${resp}`);
            }
          }
          await this.wait(SAMPLE_GAP_MS);
        }
      } catch (error) {
        if (onStatus) onStatus(`STATE ENGINE · the camera stopped: ${error && error.message}`);
      } finally {
        this.close();
      }
    };
    loop();
    return handle;
  }
}
