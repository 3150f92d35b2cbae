// The resting tempo of the instrument (an inhale, hold and exhale cycle that never
// stops) and the paced-breathing plans built around it.

export class BreathClock {
  constructor() {
    this.inhale = 4;
    this.hold = 0;
    this.exhale = 6;
    this.t = 0;
    this.value = 0;
    this.phase = 'EX';
    this.cyclePhase = 0;
  }

  /** Sets the durations (seconds); the position in seconds is kept, wrapped into the new cycle. */
  setRatio(inhale, hold, exhale) {
    this.inhale = inhale;
    this.hold = hold;
    this.exhale = exhale;
    this.t %= this.total();
  }

  total() {
    return this.inhale + this.hold + this.exhale;
  }

  update(dt) {
    const T = this.total();
    this.t = (this.t + dt) % T;
    this.cyclePhase = this.t / T;
    let raw;
    if (this.t < this.inhale) {
      this.phase = 'IN';
      raw = this.t / this.inhale;
    } else if (this.t < this.inhale + this.hold) {
      this.phase = 'HOLD';
      raw = 1;
    } else {
      this.phase = 'EX';
      raw = 1 - (this.t - this.inhale - this.hold) / this.exhale;
    }
    // Smoothstep, so the turnarounds are soft.
    this.value = raw * raw * (3 - 2 * raw);
  }
}

const plan = (p) => Object.freeze({ ...p, breath: Object.freeze(p.breath), field: Object.freeze(p.field) });

/** Five paced-breathing practices, each a ratio and a field to hold around it. */
export const BREATH_PLANS = Object.freeze([
  plan({
    id: 'coherence',
    name: 'COHERENCE',
    pattern: '5.5 in · 5.5 out',
    tier: 'research',
    line: 'Equal, slow breathing near six a minute — the resonance rate where heart-rate variability peaks and the nervous system settles.',
    source: 'resonance-frequency / HRV-biofeedback literature',
    breath: { inhale: 5.5, hold: 0, exhale: 5.5 },
    field: { carrier: 136.1, suiteId: 'nappe-4', chamber: 'glass', cutoff: 2400, spread: 0.7 },
  }),
  plan({
    id: 'long-exhale',
    name: 'LONG EXHALE',
    pattern: '4 in · 8 out',
    tier: 'research',
    line: 'A long exhale tips the balance toward rest — the parasympathetic bridge, and the way down toward sleep.',
    source: 'slow-breathing / vagal literature',
    breath: { inhale: 4, hold: 0, exhale: 8 },
    field: { carrier: 98, suiteId: 'drift-1', chamber: 'deep', cutoff: 1400, spread: 0.5 },
  }),
  plan({
    id: 'box',
    name: 'BOX',
    pattern: '4 in · 4 hold · 4 out',
    tier: 'practice',
    line: 'An even count with a hold at the top — steadiness and focus; the square the calm keep.',
    source: 'practice · steadiness under pressure',
    breath: { inhale: 4, hold: 4, exhale: 4 },
    field: { carrier: 146.83, suiteId: 'nappe-1', chamber: 'glass', cutoff: 2800, spread: 0.7 },
  }),
  plan({
    id: 'vortex',
    name: 'VORTEX',
    pattern: 'fast · connected',
    tier: 'tradition · experiential',
    line: 'Fast, connected breathing that lowers CO₂ toward altered, cathartic states. A traditional practice, not a medical protocol.',
    source: 'circular-breathwork / CO₂ literature 2024',
    caution: 'Sit or lie down. Not in water, not while driving. Skip if pregnant or with heart, seizure or glaucoma history. Stop if you feel tingling or spasm.',
    breath: { inhale: 1.6, hold: 0, exhale: 1.6 },
    field: { carrier: 130.81, suiteId: 'drift-6', chamber: 'grain', cutoff: 3200, spread: 0.85 },
  }),
  plan({
    id: 'retention',
    name: 'RETENTION',
    pattern: 'rounds · fast, then hold',
    tier: 'research · advanced',
    line: 'Rounds of fast breaths, then a long hold — voluntary autonomic activation. Real effects, real caution; best with a guide.',
    source: 'cyclic-hyperventilation / breath-hold literature',
    caution: 'Sit or lie down. Never in or near water. Skip if pregnant or with heart, seizure or glaucoma history. Keep the hold gentle — never force it.',
    breath: { inhale: 1.8, hold: 0, exhale: 1.8 },
    field: { carrier: 110, suiteId: 'nappe-8', chamber: 'deep', cutoff: 2000, spread: 0.6 },
  }),
]);
