// One recipe at several densities: complexity gates the bass and the arpeggiated figure,
// whose pulse is the suite engine's tempo whatever clock moves the chords. Patterns are
// deterministic so a plate and the offline renderer reproduce them note for note.
import { lcgStep, roundHalfUp } from '../util/seeded.js';

export const ARP_DIRS = Object.freeze(['UP', 'DOWN', 'UP·DN', 'DRAW']);
export const ARP_RATES = Object.freeze([
  { label: '1/4', subdiv: 1 },
  { label: '1/8', subdiv: 2 },
  { label: '1/8T', subdiv: 3 },
  { label: '1/16', subdiv: 4 },
].map((r) => Object.freeze(r)));
export const DEFAULT_ARP = Object.freeze({ dir: 'UP·DN', subdiv: 2, span: 1, gate: 0.9 });

const DRAW_SEED = 40503; // 0x9e37
const DRAW_CHORD_STRIDE = 7919;
const BASS_FOLD_HZ = 90;
const FIRST_STEP_LEVEL = 1;
const STEP_LEVEL = 0.72;
// Numbers and numeric text only: Number() on a decoded object can throw.
const toNumber = (v) => (typeof v === 'number' || typeof v === 'string' ? Number(v) : Number.NaN);

/** The bass for a chord whose lowest voice is f0: an octave down unless already low. */
export function bassRegister(f0) {
  return f0 >= BASS_FOLD_HZ ? f0 / 2 : f0;
}

/** The pattern over n chord tones as [tone index, octave] pairs. */
export function arpSteps(nTones, { dir, span }, chordIndex = 0) {
  const base = [];
  for (let octave = 0; octave < span; octave += 1) {
    for (let tone = 0; tone < nTones; tone += 1) base.push([tone, octave]);
  }
  if (dir === 'UP') return base;
  if (dir === 'DOWN') return base.reverse();
  if (dir === 'UP·DN') return base.concat(base.slice(1, -1).reverse());
  // DRAW: a seeded shuffle, the same for the same chord index everywhere.
  let seed = DRAW_SEED + chordIndex * DRAW_CHORD_STRIDE;
  for (let i = base.length - 1; i >= 1; i -= 1) {
    seed = lcgStep(seed);
    const j = seed % (i + 1);
    [base[i], base[j]] = [base[j], base[i]];
  }
  return base;
}

export class Arranger {
  constructor(audio, suite) {
    this.audio = audio;
    this.suite = suite;
    this.complexity = 3;
    this.arp = { ...DEFAULT_ARP };
    this._step = 0;
    this._timer = 0;
  }

  setComplexity(c) {
    const n = toNumber(c);
    if (Number.isFinite(n)) this.complexity = Math.min(5, Math.max(1, roundHalfUp(n)));
    this._step = 0;
    this._applyBass();
  }

  setArp(patch) {
    this.arp = { ...this.arp, ...patch };
    this._step = 0;
  }

  chordChanged() {
    this._step = 0;
    this._applyBass();
  }

  update(dt) {
    const audio = this.audio;
    if (this.complexity < 3 || !audio.suiteActive || !audio.engaged) return;
    const tones = audio.suiteFreqs;
    if (!tones || tones.length === 0) return;
    const steps = arpSteps(tones.length, this.arp, this.suite.chordIndex);
    const interval = 60 / this.suite.bpm / this.arp.subdiv;
    // A patch outside the vocabulary must never spin the frame loop.
    if (steps.length === 0 || !(interval > 0)) return;
    this._timer += dt;
    while (this._timer >= interval) {
      this._timer -= interval;
      const at = this._step % steps.length;
      const [tone, octave] = steps[at];
      const freq = tones[Math.min(tone, tones.length - 1)] * 2 ** octave;
      audio.figureNote(freq, interval * 2 * this.arp.gate, at === 0 ? FIRST_STEP_LEVEL : STEP_LEVEL);
      this._step += 1;
    }
  }

  _applyBass() {
    const audio = this.audio;
    const tones = audio.suiteFreqs;
    if (this.complexity >= 2 && audio.suiteActive && tones && tones.length > 0) {
      audio.setBassNote(bassRegister(tones[0]));
    } else {
      audio.setBassNote(null);
    }
  }
}
