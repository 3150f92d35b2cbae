// Plays the selected suite through the engine's suite pool, advancing chords on the
// breath, a tempo or a number of seconds. Chords never strike: the pool glides.
import { SUITES, suiteById } from './suites.js';
import { roundHalfUp } from '../util/seeded.js';
import { clamp } from '../util/numbers.js';

const SELECT_GLIDE = 2.5;
const RETRANSPOSE_GLIDE = 0.9;
const ADVANCE_GLIDE = 1.8;
const TAP_FORGET_MS = 3000;
const TAP_KEEP = 5;
const BPM_MIN = 40;
const BPM_MAX = 180;
const PITCH_RANGE = 12;

// Numbers and numeric text only: Number() on a decoded object can throw.
const toNumber = (v) => (typeof v === 'number' || typeof v === 'string' ? Number(v) : Number.NaN);
const defaultNow = () => globalThis.performance.now();

export class SuiteEngine {
  /**
   * @param audio the AudioEngine (read: voices[0].freq; called: setSuiteActive, setSuiteChord)
   * @param options.now monotonic clock in milliseconds (tap tempo)
   * @param options.random uniform source in [0, 1) for `draw`
   */
  constructor(audio, { now = defaultNow, random = Math.random } = {}) {
    this.audio = audio;
    this.suite = null;
    this.chordIndex = 0;
    this.clockMode = 'breath';
    this.bpm = 100;
    this.beatsPerChord = 4;
    this.pitch = 0;
    this.click = false;
    this.onChord = null;
    this.onBeat = null;
    this._now = now;
    this._random = random;
    this._secondsTimer = 0;
    this._beatTimer = 0;
    this._beatCount = 0;
    this._breathCount = 0;
    this._lastPhase = 0;
    this._taps = [];
  }

  select(id) {
    this.suite = suiteById(id);
    this.chordIndex = 0;
    this._secondsTimer = 0;
    this._beatTimer = 0;
    this._beatCount = 0;
    this._breathCount = 0;
    this.audio.setSuiteActive(this.suite !== null);
    if (this.suite) this._land(SELECT_GLIDE);
  }

  /** Selects a suite drawn uniformly from the whole library (not reproducible). */
  draw() {
    const suite = SUITES[Math.floor(this._random() * SUITES.length)] ?? SUITES[0];
    this.select(suite.id);
    return this.suite;
  }

  setClock(mode) {
    this.clockMode = mode;
    this._secondsTimer = 0;
    this._beatTimer = 0;
    this._beatCount = 0;
  }

  setBpm(bpm) {
    const n = toNumber(bpm);
    // A non-finite tempo would reach the engine as a glide time; keep the last one.
    if (!Number.isFinite(n)) return;
    this.bpm = clamp(roundHalfUp(n), BPM_MIN, BPM_MAX);
  }

  barLength() {
    return 240 / this.bpm;
  }

  secondsUntilNextBar() {
    if (this.clockMode !== 'bpm') return null;
    return Math.max(0, ((4 - (this._beatCount % 4)) * 60) / this.bpm - this._beatTimer);
  }

  tap() {
    const t = this._now();
    const taps = this._taps;
    if (taps.length > 0 && t - taps[taps.length - 1] > TAP_FORGET_MS) taps.length = 0;
    taps.push(t);
    if (taps.length > TAP_KEEP) taps.splice(0, taps.length - TAP_KEEP);
    if (taps.length >= 2) {
      const mean = (taps[taps.length - 1] - taps[0]) / (taps.length - 1);
      if (mean > 0) this.setBpm(60000 / mean);
    }
    return this.bpm;
  }

  setPitch(semitones) {
    const n = toNumber(semitones);
    if (Number.isFinite(n)) this.pitch = clamp(roundHalfUp(n), -PITCH_RANGE, PITCH_RANGE);
    this.retranspose();
  }

  /** Re-lands the sounding chord at the current root (after a carrier or pitch change). */
  retranspose() {
    if (this.suite) this._land(RETRANSPOSE_GLIDE);
  }

  currentLabel() {
    const s = this.suite;
    if (!s) return null;
    const chord = s.chords[this.chordIndex];
    return `${s.name} · ${this.chordIndex + 1}/${s.chords.length} · ${chord.label}`;
  }

  /** One frame: dt seconds, and the breath clock (its cycle phase is read). */
  update(dt, breath) {
    // The phase is remembered on every frame, so a suite selected later, or a switch to
    // the breath clock, compares against the last frame and not a stale reading.
    const phase = breath ? breath.cyclePhase : this._lastPhase;
    const fell = phase < this._lastPhase;
    this._lastPhase = phase;

    let advance = false;
    if (this.clockMode === 'bpm') {
      // The tempo clock is the page's one pulse: it beats with or without a suite.
      const beat = 60 / this.bpm;
      this._beatTimer += dt;
      while (this._beatTimer >= beat) {
        this._beatTimer -= beat;
        this._beatCount += 1;
        if (this.onBeat) this.onBeat(this._beatCount % 4 === 0);
        if (this.suite && this._beatCount % this.beatsPerChord === 0) advance = true;
      }
    } else if (!this.suite) {
      return;
    } else if (this.clockMode === 'breath') {
      if (fell) {
        this._breathCount += 1;
        const dwell = this.suite.dwell;
        const needed = dwell && dwell.length ? dwell[this.chordIndex % dwell.length] : 1;
        if (this._breathCount >= needed) {
          advance = true;
          this._breathCount = 0;
        }
      }
    } else if (typeof this.clockMode === 'number') {
      this._secondsTimer += dt;
      if (this._secondsTimer >= this.clockMode) {
        this._secondsTimer = 0;
        advance = true;
      }
    }

    if (advance && this.suite) {
      this.chordIndex = (this.chordIndex + 1) % this.suite.chords.length;
      this._land(this.clockMode === 'bpm' ? Math.min(ADVANCE_GLIDE, 30 / this.bpm) : ADVANCE_GLIDE);
    }
  }

  _land(glide) {
    const chord = this.suite.chords[this.chordIndex];
    const root = this.audio.voices[0].freq * 2 ** (this.pitch / 12);
    const freqs = chord.offsets.map((o) => root * 2 ** (o / 12));
    this.audio.setSuiteChord(freqs, glide, this.suite.bloom === true);
    if (this.onChord) this.onChord(this.chordIndex, chord);
  }
}
