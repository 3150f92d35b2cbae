// The tutor teaches the three load-bearing gestures in three études: it watches the protocol
// each frame and never changes the field or any storage. Progress lives in memory only.
// Clock-injected: `now` in seconds.
import { clamp } from '../util/numbers.js';

export const ETUDES = Object.freeze([
  Object.freeze({
    id: 'e01', glyph: 'pinch', name: 'PINCH', title: 'SHAPE THE IRIS',
    demo: 'a pinch shapes one object with precision', task: 'ENTER APERTURE, THEN PINCH TO SHAPE IT', hold: 6,
  }),
  Object.freeze({
    id: 'e02', glyph: 'fist', name: 'FIST', title: 'HOLD AND MARK',
    demo: 'a closed fist holds the sound and files a state mark', task: 'CLOSE A FIST TO HOLD THE SOUND', hold: null,
  }),
  Object.freeze({
    id: 'e03', glyph: 'home', name: 'OPEN', title: 'RELEASE AT HOME',
    demo: 'an open palm over HOME lets the sound go', task: 'ENTER A STATION, THEN OPEN YOUR HAND OVER HOME', hold: null,
  }),
]);

const DEMO_SECONDS = 5;
const DEMO_LOOP = 1.6;
const DONE_SECONDS = 2.2;
const MARK_SECONDS = 0.65;
const CORNER_SECONDS = 0.80;

const pct = (v) => Math.round(v * 100);

const recognised = {
  PINCH: (p) => p.grabbed === true,
  FIST: (p) => p.held === true || p.pose === 'fist',
  OPEN: (p) => p.phase === 'playing',
};

export class HandTutor {
  constructor() {
    this.active = false;
    this.index = 0;
    this.stage = 'idle';
    this.progress = 0;
    this.instruction = '';
    this.demoAmt = 0;
    this.completed = new Set();
    this.stageStart = 0;
    this.hold = 0;
    this.markAtStart = undefined;
    this.previousAt = null;
  }

  get total() { return ETUDES.length; }

  get etude() {
    return this.active && this.stage !== 'complete' ? ETUDES[this.index] ?? null : null;
  }

  start(now = 0) {
    this.active = true;
    this.index = 0;
    this.completed = new Set();
    this.previousAt = now;
    this._enter('demonstrate', now);
  }

  stop() {
    this.active = false;
    this.stage = 'idle';
    this.progress = 0;
    this.demoAmt = 0;
  }

  toggle(now = 0) {
    if (this.active) this.stop(); else this.start(now);
  }

  _enter(stage, now) {
    this.stage = stage;
    this.stageStart = now;
    this.progress = 0;
    if (stage === 'exercise') { this.hold = 0; this.markAtStart = undefined; }
  }

  update(protocol, now) {
    if (!this.active) return;
    const dt = this.previousAt === null ? 0 : Math.min(0.1, Math.max(0, now - this.previousAt));
    this.previousAt = now;
    const e = ETUDES[this.index];
    const elapsed = now - this.stageStart;
    switch (this.stage) {
      case 'demonstrate': {
        const phase = ((elapsed / DEMO_LOOP) % 1 + 1) % 1;
        this.demoAmt = 1 - Math.abs(1 - 2 * phase);
        this.progress = clamp(elapsed / DEMO_SECONDS);
        this.instruction = e.demo;
        if (elapsed >= DEMO_SECONDS) this._enter('practice', now);
        break;
      }
      case 'practice':
        this.demoAmt = 0.35;
        this.instruction = e.task;
        if (protocol && recognised[e.name](protocol)) this._enter('exercise', now);
        break;
      case 'exercise':
        this.demoAmt = 0;
        if (protocol && this._exercise(e, protocol, now, dt)) this._complete(e, now);
        break;
      case 'done':
        if (elapsed >= DONE_SECONDS) {
          if (this.index + 1 < ETUDES.length) {
            this.index += 1;
            this._enter('demonstrate', now);
          } else {
            this._enter('complete', now);
            this.instruction = 'TUTOR COMPLETE — THE GRAMMAR IS YOURS';
            this.progress = 1;
          }
        }
        break;
      default:
        break;
    }
  }

  // One exercise frame; true when the étude is done.
  _exercise(e, p, now, dt) {
    if (e.name === 'PINCH') {
      const shaping = p.phase === 'playing' && p.station?.id === 'aperture' && p.grabbed;
      const iris = p.values?.aperture;
      const near = shaping && iris && Math.abs(iris.cutoff - 2600) < 450 && Math.abs(iris.resonance - 1.4) < 0.7;
      this.hold = near ? this.hold + dt : Math.max(0, this.hold - dt / 2);
      this.progress = clamp(this.hold / e.hold);
      this.instruction = shaping
        ? `HOLD NEAR 2600 HZ · Q 1.4 — ${pct(this.progress)}%`
        : 'ENTER APERTURE AND PINCH TO SHAPE THE IRIS';
      return this.progress >= 1;
    }
    if (e.name === 'FIST') {
      const newest = p.marks?.length ? p.marks[p.marks.length - 1] : null;
      if (this.markAtStart === undefined) this.markAtStart = newest;
      const filed = newest !== this.markAtStart;
      this.progress = filed ? 1 : p.held ? clamp((now - this.stageStart) / MARK_SECONDS) : 0;
      // A mark is filed only inside a station: at HOME the fist holds nothing to mark.
      if (filed) this.instruction = 'A MARK IS FILED';
      else if (p.phase !== 'playing') this.instruction = 'ENTER A STATION, THEN CLOSE A FIST TO FILE A MARK';
      else this.instruction = 'KEEP THE FIST CLOSED TO FILE A MARK';
      return filed;
    }
    const released = p.phase === 'home';
    const corner = p._releasing && Number.isFinite(p.homeCornerStart);
    this.progress = released ? 1 : corner ? clamp((now - p.homeCornerStart) / CORNER_SECONDS) : 0;
    this.instruction = released ? 'THE SOUND IS RELEASED' : 'OPEN YOUR HAND OVER HOME TO RELEASE';
    return released;
  }

  _complete(e, now) {
    this.completed.add(e.id);
    this._enter('done', now);
    this.instruction = `${e.name} — COMPLETE`;
    this.progress = 1;
  }
}
