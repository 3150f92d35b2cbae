// The camera reading: a take of a few seconds that seeds a séance, or a stream that feeds the
// state engine. The camera opens only when one is asked for and closes on every way out;
// the image is read back at 96 × 72, measured and forgotten: nothing is stored or sent.
import { WORK_W, WORK_H, SAMPLE_GAP_MS, measureSample, readingVector, streamFeatures } from './reading-series.js';
import { drawObservation } from './reading-observation.js';

const CAMERA_CONSTRAINTS = Object.freeze({ video: { width: { ideal: 320 }, facingMode: 'user' }, audio: false });
export const CANCELLED = 'reading cancelled';
export const CAMERA_LOST = 'camera lost';
const STREAM_MIN_ENTRIES = 30;
// A camera that delivers no new frame (or stays muted) this long has gone away: what the video
// shows then is its last or a black frame, never the room. The sample count keeps a page that
// was only held up (its frame callbacks not yet run) from counting as a lost camera.
const LOST_AFTER_MS = 4000;
const LOST_AFTER_SAMPLES = 10;

/** The camera ended or stopped delivering frames while it was read. */
export class CameraLostError extends Error {
  constructor(why) {
    super(why ? `${CAMERA_LOST}: ${why}` : CAMERA_LOST);
    this.name = 'CameraLostError';
  }
}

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

/**
 * Watches the open camera: its video tracks' state ('ended', 'mute') and the frames the video
 * receives. `lost()` gives the reason once the camera has gone away, else null.
 */
export function watchCamera(stream, video, now) {
  const tracks = stream.getVideoTracks ? stream.getVideoTracks() : stream.getTracks();
  let ended = false;
  let mutedSince = null;
  let frames = 0;
  let framesSeen = 0;
  let lastFrameAt = now();
  let staleSamples = 0;
  const onEnded = () => { ended = true; };
  const onMute = () => { if (mutedSince === null) mutedSince = now(); };
  const onUnmute = () => { mutedSince = null; };
  for (const t of tracks) {
    t.addEventListener('ended', onEnded);
    t.addEventListener('mute', onMute);
    t.addEventListener('unmute', onUnmute);
    if (t.muted) onMute();
  }
  // Counting frames needs the video's frame callback; without it only the tracks' state is watched.
  const counts = typeof video.requestVideoFrameCallback === 'function';
  let callback = 0;
  let watching = true;
  const onFrame = () => {
    if (!watching) return;
    frames += 1;
    callback = video.requestVideoFrameCallback(onFrame);
  };
  if (counts) callback = video.requestVideoFrameCallback(onFrame);
  return {
    lost() {
      if (ended || (tracks.length > 0 && tracks.every((t) => t.readyState === 'ended'))) return 'the camera ended';
      if (mutedSince !== null && now() - mutedSince >= LOST_AFTER_MS) return 'the camera stopped delivering frames';
      if (!counts || frames === 0) return null;
      if (frames !== framesSeen) {
        framesSeen = frames;
        lastFrameAt = now();
        staleSamples = 0;
        return null;
      }
      staleSamples += 1;
      return staleSamples >= LOST_AFTER_SAMPLES && now() - lastFrameAt >= LOST_AFTER_MS ? 'the camera stopped delivering frames' : null;
    },
    stop() {
      watching = false;
      if (counts && typeof video.cancelVideoFrameCallback === 'function') {
        try { video.cancelVideoFrameCallback(callback); } catch {}
      }
      for (const t of tracks) {
        t.removeEventListener('ended', onEnded);
        t.removeEventListener('mute', onMute);
        t.removeEventListener('unmute', onUnmute);
      }
    },
  };
}

export class Reading {
  /** Every outside thing is injectable: the media devices, the document, the clocks. */
  constructor(options = {}) {
    Object.assign(this, defaults(), options);
    this._stream = null;
    this._video = null;
    this._sampler = null;
    this._watch = null;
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
      this._watch = watchCamera(stream, video, this.now);
    } catch (error) {
      this.close();
      throw error;
    }
  }

  /** Stops every camera track and lets the video go. Safe to call at any time. */
  close() {
    if (this._watch) this._watch.stop();
    this._watch = null;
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

  // One sample of the working image: {meanLuma, meanWarmth, diff}. A camera that has gone away
  // is not sampled: its black or frozen frame is not the room.
  _sample() {
    const why = this._watch ? this._watch.lost() : null;
    if (why) throw new CameraLostError(why);
    return this._sampler.sample(this._video);
  }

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

  /**
   * A continuous stream: the handle {stop()} once sampling has started. A camera that ends or
   * stops delivering frames closes the stream and is reported once to `onLost(error)`.
   */
  async stream({ window = 14, everyMs = 1000, onFeatures = null, onStatus = null, onLost = null, isCancelled = () => false } = {}) {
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
        this.close();
        if (onStatus) onStatus(`STATE ENGINE · ${error && error.message}`);
        if (onLost) onLost(error);
      } finally {
        this.close();
      }
    };
    loop();
    return handle;
  }
}
