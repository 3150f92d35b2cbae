// The closed loop: sensors push features (the camera stream its motility, light and
// respiration; the audio engine its loudness and coherence), the engine smooths them into a
// small state of behavioural indices with a confidence, and returns the gentle bias the room
// applies. The indices are product measures, not medical ones.
import { clamp } from '../util/numbers.js';

const STATE_MODES = Object.freeze(['passive', 'adaptive', 'research']);
export const NEUTRAL_BIAS = Object.freeze({ gain: 1, cutoffMul: 1, exhaleMul: 1, targetCycle: null, confidence: 0 });
const HISTORY = 120;
const SENSOR_K = 0.3;
const HOLD_CONFIDENCE = 0.3;
const STEER_CONFIDENCE = 0.35;

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

export class StateEngine {
  constructor() {
    this.mode = 'passive';
    this.sensing = false;
    this.features = { motility: 0, respiration: null, respConfidence: 0, lux: 0.5, warmth: 0, amp: 0, coherence: 0 };
    this.state = { arousal: 0, depth: 0, coherence: 0, drift: 0 };
    this.confidence = 0;
    this.engaged = false;
    this.cameraConfidence = 0;
    this.history = [];
    this._coherenceKnown = false;
  }

  get on() { return this.mode !== 'passive'; }
  get adapting() { return this.mode === 'adaptive'; }

  setMode(mode) {
    if (STATE_MODES.includes(mode)) this.mode = mode;
  }

  cycleMode() {
    this.mode = STATE_MODES[(STATE_MODES.indexOf(this.mode) + 1) % STATE_MODES.length];
    return this.mode;
  }

  pushSensor(f) {
    if (!f || typeof f !== 'object') return;
    const s = this.features;
    for (const key of ['motility', 'lux', 'warmth']) if (finite(f[key])) s[key] += SENSOR_K * (f[key] - s[key]);
    if (finite(f.respiration) && finite(f.respConfidence) && f.respConfidence >= HOLD_CONFIDENCE) {
      s.respiration = f.respiration;
      s.respConfidence = clamp(f.respConfidence);
    }
    this.sensing = true;
    this.cameraConfidence = Math.min(1, this.cameraConfidence + 0.12);
  }

  sensorLost() {
    this.sensing = false;
    this.cameraConfidence = 0;
    this.features.respiration = null;
    this.features.respConfidence = 0;
  }

  pushAudio({ amp = 0, coherence = null, engaged = false } = {}) {
    const s = this.features;
    if (finite(amp)) s.amp += 0.1 * (amp - s.amp);
    if (finite(coherence)) {
      s.coherence += 0.08 * (coherence - s.coherence);
      this._coherenceKnown = true;
    }
    this.engaged = Boolean(engaged);
  }

  update(dt) {
    const step = finite(dt) ? dt : 0;
    const s = this.features;
    const st = this.state;
    const resp = s.respiration;
    const respFast = resp === null ? 0 : clamp((resp - 6) / 12);
    const rawArousal = clamp(0.5 * s.motility + 0.3 * s.amp + 0.2 * respFast);
    st.arousal += clamp(step * 0.5) * (rawArousal - st.arousal);
    const respSlow = resp === null ? 0.3 : clamp((10 - resp) / 6);
    const rawDepth = clamp(0.5 * (1 - s.motility) + 0.3 * respSlow + 0.2 * (this.engaged ? 1 : 0));
    st.depth += clamp(step * 0.3) * (rawDepth - st.depth);
    st.coherence = s.coherence;
    this.history.push(st.arousal);
    if (this.history.length > HISTORY) this.history.splice(0, this.history.length - HISTORY);
    st.drift = clamp(3 * deviation(this.history));
    const camera = this.sensing ? 0.4 + 0.6 * clamp(this.cameraConfidence * (0.5 + s.respConfidence)) : 0;
    this.confidence = clamp(0.25 * (this.engaged ? 1 : 0) + 0.75 * camera);
    return this.bias();
  }

  bias() {
    if (this.mode !== 'adaptive') return { ...NEUTRAL_BIAS };
    const push = this.state.arousal * this.confidence;
    const s = this.features;
    const held = s.respiration !== null && s.respConfidence >= STEER_CONFIDENCE;
    return {
      gain: 1 - 0.22 * push,
      cutoffMul: 1 - 0.35 * push,
      exhaleMul: 1 + 0.4 * push,
      targetCycle: held ? clamp(60 / Math.max(4, s.respiration - 1), 6, 12) : null,
      confidence: this.confidence,
    };
  }

  readout() {
    const pct = (v) => Math.round(v * 100);
    const st = this.state;
    return {
      depth: pct(st.depth),
      drift: pct(st.drift),
      coherence: this._coherenceKnown ? pct(st.coherence) : null,
      arousal: pct(st.arousal),
      confidence: pct(this.confidence),
      steer: this.mode === 'adaptive' ? pct(st.arousal * this.confidence) : 0,
    };
  }
}

function deviation(values) {
  const n = values.length;
  if (n < 2) return 0;
  const mean = values.reduce((a, b) => a + b, 0) / n;
  return Math.sqrt(values.reduce((a, v) => a + (v - mean) ** 2, 0) / n);
}
