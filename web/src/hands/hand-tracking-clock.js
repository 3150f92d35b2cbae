// When a camera frame is worth an inference (at most maxFps a second, only frames the camera
// has renewed), with the rate and latency figures the performance line shows; and the grammar's
// smoothing step, given at 30 samples a second and converted to the real elapsed time.

export const DEFAULT_HAND_TRACKING_FPS = 30;

const num = (v) => (typeof v === 'number' && !Number.isNaN(v) ? v : null);

export function timeAdjustedAlpha(referenceAlpha, elapsedMs, referenceFps = DEFAULT_HAND_TRACKING_FPS) {
  const a = Math.min(1, Math.max(0, num(referenceAlpha) ?? 0));
  const fps = num(referenceFps) ?? DEFAULT_HAND_TRACKING_FPS;
  const frame = 1000 / Math.max(1, fps);
  const e = num(elapsedMs);
  const elapsed = e === null ? frame : Math.max(0, e);
  return 1 - Math.pow(1 - a, elapsed / frame);
}

export function handObservationEnabled(search) {
  if (typeof search !== 'string') return false;
  try { return new URLSearchParams(search).get('observe') === 'performance'; } catch { return false; }
}

const blend = (old, next, keep) => old * keep + next * (1 - keep);

export class HandTrackingClock {
  constructor({ maxFps = DEFAULT_HAND_TRACKING_FPS } = {}) {
    const fps = Number.isFinite(maxFps) ? maxFps : DEFAULT_HAND_TRACKING_FPS;
    this.maxFps = Math.max(1, fps);
    this.minIntervalMs = 1000 / this.maxFps;
    this.reset();
  }

  reset() {
    this.lastSampleAt = -Infinity;
    this.lastVideoTime = -1;
    this.lastResultAt = -Infinity;
    this.sampleFps = 0;
    this.renderFps = 0;
    this.inferenceMs = 0;
    this.samples = 0;
    this.lastRenderAt = -Infinity;
    this._rates = 0;
    this._inferences = 0;
    this._sampleInterval = 0;
    this._renderInterval = 0;
  }

  // 1 ms of tolerance keeps a camera whose frames jitter around 33 ms from halving the rate.
  shouldSample(nowMs, videoTime) {
    if (!Number.isFinite(nowMs) || !Number.isFinite(videoTime)) return false;
    if (videoTime === this.lastVideoTime) return false;
    if (nowMs - this.lastSampleAt + 1 < this.minIntervalMs) return false;
    if (Number.isFinite(this.lastSampleAt)) {
      // The intervals are blended, not their rates: a mean of rates overstates an uneven pace
      // (33 and 150 ms in turn are 11 a second, not 18).
      const interval = Math.max(1, nowMs - this.lastSampleAt);
      this._sampleInterval = this._rates++ === 0 ? interval : blend(this._sampleInterval, interval, 0.82);
      this.sampleFps = 1000 / this._sampleInterval;
    }
    this.lastSampleAt = nowMs;
    this.lastVideoTime = videoTime;
    this.samples += 1;
    return true;
  }

  noteInference(durationMs, completedAt) {
    if (Number.isFinite(durationMs)) {
      this.inferenceMs = this._inferences++ === 0 ? durationMs : blend(this.inferenceMs, durationMs, 0.82);
    }
    if (Number.isFinite(completedAt)) this.lastResultAt = completedAt;
    else if (Number.isFinite(this.lastSampleAt)) this.lastResultAt = this.lastSampleAt + (Number.isFinite(durationMs) ? durationMs : 0);
  }

  noteRender(nowMs) {
    if (!Number.isFinite(nowMs)) return;
    if (Number.isFinite(this.lastRenderAt)) {
      const interval = Math.max(1, nowMs - this.lastRenderAt);
      this._renderInterval = this.renderFps === 0 ? interval : blend(this._renderInterval, interval, 0.9);
      this.renderFps = 1000 / this._renderInterval;
    }
    this.lastRenderAt = nowMs;
  }

  snapshot(nowMs) {
    const age = Number.isFinite(this.lastResultAt) && Number.isFinite(nowMs) ? Math.max(0, nowMs - this.lastResultAt) : null;
    return Object.freeze({
      targetFps: this.maxFps,
      sampleFps: this.sampleFps,
      renderFps: this.renderFps,
      inferenceMs: this.inferenceMs,
      resultAgeMs: age,
      samples: this.samples,
    });
  }
}

export function formatHandTrackingMetrics(m) {
  const r = (v) => (Number.isFinite(v) ? Math.round(v) : 0);
  const inference = Number.isFinite(m?.inferenceMs) ? m.inferenceMs.toFixed(1) : '0.0';
  const age = Number.isFinite(m?.resultAgeMs) ? String(Math.round(m.resultAgeMs)) : '--';
  return `OBSERVE · RENDER ${r(m?.renderFps)} FPS · SENSOR ${r(m?.sampleFps)} FPS · INFERENCE ${inference} MS · AGE ${age} MS`;
}
