// A phrase as an exercise: a target moves along it at its recorded tempo and the player follows
// with the hand (which plays the sound; the target never does). A faithful trace earns the
// phrase a generation. Clock-injected: `now` in seconds.
import { sampleAt } from './hand-phrase.js';
import { clamp } from '../util/numbers.js';

const FOLLOW_VERDICT_SECONDS = 2.6;

export class HandFollow {
  constructor({ tolerance = 0.16, passMark = 0.55 } = {}) {
    this.tolerance = tolerance;
    this.passMark = passMark;
    this.active = false;
    this.phrase = null;
    this.verdict = null;
    this.pendingReward = false;
    this._reset(0);
  }

  _reset(now) {
    this.startedAt = now;
    this.onPath = 0;
    this.elapsed = 0;
    this.accuracy = 0;
    this.closeness = 0;
    this.progress = 0;
    this.target = { x: 0.5, y: 0.5 };
    this.previousAt = now;
    this.finishedAt = null;
  }

  get running() { return this.active; }

  start(phrase, now) {
    if (!phrase || !Array.isArray(phrase.points) || phrase.points.length === 0) return false;
    this._reset(now);
    this.active = true;
    this.phrase = phrase;
    this.verdict = null;
    this.pendingReward = false;
    const first = phrase.points[0];
    this.target = { x: first.x, y: first.y };
    return true;
  }

  stop() {
    this.active = false;
    this.verdict = null;
    this.phrase = null;
    this.finishedAt = null;
  }

  update(protocol, now) {
    if (!this.active) {
      if (this.verdict === null) return null;
      if (now - this.finishedAt >= FOLLOW_VERDICT_SECONDS) { this.stop(); return null; }
      return {
        active: false, verdict: this.verdict, accuracy: this.accuracy, phrase: this.phrase,
        target: this.target, closeness: 0, progress: 1,
      };
    }
    const d = this.phrase.duration > 0 ? this.phrase.duration : 1;
    const t = now - this.startedAt;
    const at = sampleAt(this.phrase.points, Math.min(t, d));
    this.target = { x: at.x, y: at.y };
    const dt = Math.min(0.1, Math.max(0, now - this.previousAt));
    this.previousAt = now;
    const hand = protocol?.primary;
    if (hand) {
      const delta = Math.hypot(hand.m.sx - at.x, hand.m.py - at.y);
      const on = delta <= this.tolerance;
      if (on) this.onPath += dt;
      const goal = on ? 1 : clamp(1 - (delta - this.tolerance) / 0.26);
      this.closeness += (goal - this.closeness) / 4;
    } else {
      this.closeness += (0 - this.closeness) / 4;
    }
    this.elapsed += dt;
    this.accuracy = this.elapsed > 0 ? this.onPath / this.elapsed : 0;
    this.progress = clamp(t / d);
    if (t >= d) {
      this.verdict = this.accuracy >= this.passMark ? 'traced' : 'drifted';
      if (this.verdict === 'traced') this.pendingReward = true;
      this.active = false;
      this.finishedAt = now;
    }
    return {
      active: this.active, target: this.target, closeness: this.closeness, accuracy: this.accuracy,
      progress: this.progress, verdict: this.verdict, phrase: this.phrase,
    };
  }
}
