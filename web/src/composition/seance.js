// The séance: a scored program of 10 to 45 minutes composed from a protocol, a duration and a
// reading, and the conductor that plays it through the suite engine, the arranger, the
// breath clock and the audio engine. Composition is pure and reproducible on every machine:
// a recipe keeps only the three inputs and a plate composes the séance again.
import { fnv1a32, mulberry32, roundHalfUp } from '../util/seeded.js';
import { SUITES } from './suites.js';
import { NEUTRAL_READING, checkReading } from './recipe-reading.js';
import { clamp } from '../util/numbers.js';

const st = (frac, inhale, hold, exhale) => Object.freeze({ frac, inhale, hold, exhale });
const sv = (frac, v) => Object.freeze({ frac, v });
const protocol = (p) => Object.freeze({
  ...p,
  families: Object.freeze(p.families),
  breath: Object.freeze(p.breath),
  complexityArc: Object.freeze(p.complexityArc),
  cutoff: Object.freeze(p.cutoff),
  beat: Object.freeze(p.beat),
  chamber: Object.freeze(p.chamber),
  bpm: Object.freeze(p.bpm),
});

/** The protocols, in display order; the first is the fallback for an unknown id. */
export const PROTOCOLS = Object.freeze([
  protocol({
    id: 'descente', name: 'DESCENTE', note: 'the long exhale — the beat drifts α→θ, the field settles',
    families: ['noct', 'berc', 'pedal', 'march'], chamberIR: 'deep', complexityArc: [3, 1],
    breath: [st(0, 4, 0, 4), st(0.4, 4, 0, 6), st(1, 4, 2, 8)],
    cutoff: [sv(0, 2600), sv(1, 900)], beat: [sv(0, 8), sv(1, 5)], chamber: [sv(0, 0.35), sv(1, 0.52)], bpm: [sv(0, 76), sv(1, 60)],
  }),
  protocol({
    id: 'immobile', name: 'IMMOBILE', note: 'stillness study — a steady θ field, almost nothing moves',
    families: ['organ', 'pedal', 'chrom'], chamberIR: 'grain', complexityArc: [2, 1],
    breath: [st(0, 5, 2, 7), st(1, 6, 3, 9)],
    cutoff: [sv(0, 1400), sv(1, 1000)], beat: [sv(0, 6), sv(1, 6)], chamber: [sv(0, 0.45), sv(1, 0.5)], bpm: [sv(0, 60), sv(1, 54)],
  }),
  protocol({
    id: 'aube', name: 'AUBE', note: 'activation, gently — the beat climbs θ→β, the field brightens',
    families: ['prel', 'valse', 'etud'], chamberIR: 'glass', complexityArc: [2, 4],
    breath: [st(0, 5, 0, 5), st(1, 4, 0, 4)],
    cutoff: [sv(0, 1200), sv(1, 4200)], beat: [sv(0, 6), sv(0.6, 10), sv(1, 14)], chamber: [sv(0, 0.32), sv(1, 0.24)], bpm: [sv(0, 84), sv(1, 96)],
  }),
  protocol({
    id: 'continuum', name: 'CONTINUUM', note: 'held attention — a level α line',
    families: ['etud', 'ball', 'mazur'], chamberIR: 'synth', complexityArc: [3, 3],
    breath: [st(0, 4, 4, 4), st(1, 4, 4, 4)],
    cutoff: [sv(0, 2000), sv(1, 2400)], beat: [sv(0, 10), sv(1, 10)], chamber: [sv(0, 0.30), sv(1, 0.30)], bpm: [sv(0, 84), sv(1, 84)],
  }),
  protocol({
    id: 'sommeil', name: 'SOMMEIL',
    note: 'a descent toward delta — the sleep-onset entrainment technique (α→θ→δ); promising, not proven',
    families: ['berc', 'pedal', 'noct', 'organ'], chamberIR: 'deep', complexityArc: [2, 1],
    breath: [st(0, 4, 0, 6), st(0.35, 4, 2, 8), st(0.7, 5, 2, 10), st(1, 5, 3, 12)],
    cutoff: [sv(0, 2200), sv(0.5, 1200), sv(1, 560)], beat: [sv(0, 10), sv(0.3, 6), sv(0.65, 3), sv(1, 2)],
    chamber: [sv(0, 0.38), sv(1, 0.58)], bpm: [sv(0, 66), sv(1, 48)],
  }),
  protocol({
    id: 'genus', name: 'GENUS',
    note: '40 Hz — the most-studied sensory line (GENUS lineage); a binaural analog, promising, not proven',
    families: ['etud', 'ball', 'mazur'], chamberIR: 'glass', complexityArc: [3, 4],
    breath: [st(0, 4, 1, 5), st(1, 4, 1, 5)],
    cutoff: [sv(0, 2400), sv(1, 3200)], beat: [sv(0, 40), sv(1, 40)], chamber: [sv(0, 0.26), sv(1, 0.30)], bpm: [sv(0, 80), sv(1, 80)],
  }),
]);

/** The neutral reading, used when the camera was never read or refused. */
export const UNREAD = NEUTRAL_READING;

const START_RAMP = 2.6;
const END_RAMP = 2.4;
const END_BELL = Object.freeze({ freq: 196.0, delay: 0, level: 0.12 });
const APPLY_EVERY = 1;

const round2 = (x) => roundHalfUp(x * 100) / 100;

function protocolById(id) {
  return PROTOCOLS.find((p) => p.id === id) ?? PROTOCOLS[0];
}

/** The reading a séance composes with: every member checked, the neutral reading for anything else. */
function seanceReading(vector) {
  if (vector === null || typeof vector !== 'object' || Array.isArray(vector)) return { ...UNREAD };
  return checkReading(vector);
}

/** The text the seed hashes: five numbers × 100, rounded halves up, joined by "|". */
export function readingText(vector) {
  const r = seanceReading(vector);
  const resp = Number.isFinite(r.respiration) ? r.respiration : 0;
  return [r.motility, r.lux, r.warmth, resp, Math.floor(r.hour)].map((x) => String(roundHalfUp(x * 100))).join('|');
}

/** The séance's seed, an unsigned 32-bit integer. */
export function seanceSeed(minutes, vector) {
  const h = fnv1a32(readingText(vector));
  return (h ^ Math.imul(Number(minutes) >>> 0, 2654435761)) >>> 0;
}

export const seedHex = (seed) => (seed >>> 0).toString(16).padStart(8, '0');

/** Every numeric member of a station list interpolated at time t. */
export function interpolate(stations, t) {
  const first = stations[0];
  const last = stations[stations.length - 1];
  if (t <= first.at) return { ...first };
  if (t >= last.at) return { ...last };
  for (let i = 0; i < stations.length - 1; i += 1) {
    const a = stations[i];
    const b = stations[i + 1];
    if (a.at <= t && t < b.at) {
      const u = (t - a.at) / (b.at - a.at);
      const out = {};
      for (const key of Object.keys(a)) out[key] = typeof a[key] === 'number' ? a[key] + (b[key] - a[key]) * u : a[key];
      return out;
    }
  }
  return { ...last };
}

const MIN_MINUTES = 10;
const MAX_MINUTES = 45;
const DEFAULT_MINUTES = 20;

/**
 * A séance's length in whole minutes: a number (or numeric text) rounded and held within
 * 10..45; anything else (NaN, Infinity, other text, nothing) the default 20.
 */
export function seanceMinutes(minutes) {
  const m = typeof minutes === 'number' || (typeof minutes === 'string' && minutes.trim() !== '') ? Number(minutes) : NaN;
  if (!Number.isFinite(m)) return DEFAULT_MINUTES;
  return clamp(roundHalfUp(m), MIN_MINUTES, MAX_MINUTES);
}

/** The plan of a séance: its movements and its arcs over the session. Pure. */
export function composeSeance(protocolId, minutes, vector = UNREAD) {
  const p = protocolById(protocolId);
  const mins = seanceMinutes(minutes);
  const reading = seanceReading(vector);
  const total = mins * 60;
  const draw = mulberry32(seanceSeed(mins, reading));

  const count = clamp(roundHalfUp(mins / 4), 3, 8);
  const pool = SUITES.filter((s) => p.families.includes(s.family));
  const [start, end] = p.complexityArc;
  const segments = [];
  for (let i = 0; i < count; i += 1) {
    let pick = pool[Math.floor(draw() * pool.length)];
    if (i > 0 && pick.id === segments[i - 1].suiteId) pick = pool[Math.floor(draw() * pool.length)];
    const u = i / (count - 1);
    const lift = i === 0 ? roundHalfUp(reading.motility * 1.5) : 0;
    // From the integers, so the last movement ends exactly at the séance's end.
    segments.push({ at: (i * total) / count, suiteId: pick.id, complexity: clamp(roundHalfUp(start + (end - start) * u) + lift, 1, 5) });
  }

  const breath = p.breath.map((s) => ({ at: s.frac * total, frac: s.frac, inhale: s.inhale, hold: s.hold, exhale: s.exhale }));
  const resp = reading.respiration;
  if (Number.isFinite(resp) && resp !== 0 && reading.respConfidence >= 0.35) {
    const cycle = clamp(60 / resp, 6, 14);
    const b0 = breath[0];
    const k = cycle / (b0.inhale + b0.hold + b0.exhale);
    b0.inhale *= k;
    b0.hold *= k;
    b0.exhale *= k;
  }
  const late = reading.hour >= 21 || reading.hour < 6 ? -2 : 0;
  const pitch = clamp(roundHalfUp(reading.warmth * 2) + late, -4, 4);
  const scale = 0.75 + 0.5 * reading.lux;
  const abs = (list, mul = 1) => list.map((s) => ({ at: s.frac * total, v: s.v * mul }));

  return {
    protocol: p.id,
    name: p.name,
    minutes: mins,
    vector: reading,
    chamberIR: p.chamberIR,
    pitch,
    segments,
    breath,
    cutoff: abs(p.cutoff, scale),
    beat: abs(p.beat),
    chamber: abs(p.chamber),
    bpm: abs(p.bpm),
  };
}

const mmss = (seconds) => {
  const s = Math.max(0, Math.floor(seconds));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
};

const IDENTITY = Object.freeze({ exhaleMul: 1, cutoffMul: 1 });

/** The conductor: plays a plan over frame time and ends it itself with a low bell. */
export class SeanceEngine {
  constructor({ audio, suite, arranger, breath }) {
    this.audio = audio;
    this.suite = suite;
    this.arranger = arranger;
    this.breath = breath;
    this.plan = null;
    this.elapsed = 0;
    this.movement = -1;
    this._throttle = 0;
    this.bias = { ...IDENTITY };
  }

  get active() { return this.plan !== null; }

  begin(plan) {
    this.plan = plan;
    this.elapsed = 0;
    this.movement = -1;
    this._throttle = APPLY_EVERY;
    const { audio, suite } = this;
    audio.engage(START_RAMP);
    suite.setClock('breath');
    suite.setPitch(plan.pitch);
    Promise.resolve(audio.setChamberIR(plan.chamberIR)).catch(() => {});
    audio.setBeat(plan.beat[0].v);
    audio.setChamber(plan.chamber[0].v);
    audio.setCutoff(plan.cutoff[0].v);
    suite.setBpm(plan.bpm[0].v);
  }

  end() {
    if (!this.plan) return;
    this.plan = null;
    this.audio.bell(END_BELL.freq, END_BELL.delay, END_BELL.level);
    this.audio.standby(END_RAMP);
    this.suite.select(null);
  }

  /** Stops conducting without a bell, a standby or a change of suite: the field stays as it is. */
  release() {
    this.plan = null;
  }

  update(dt) {
    const plan = this.plan;
    if (!plan) return;
    this.elapsed += dt;
    if (this.elapsed >= plan.minutes * 60) {
      this.end();
      return;
    }
    let index = -1;
    for (let i = 0; i < plan.segments.length; i += 1) if (plan.segments[i].at <= this.elapsed) index = i;
    if (index !== this.movement && index >= 0) {
      this.movement = index;
      const seg = plan.segments[index];
      this.suite.select(seg.suiteId);
      this.suite.setPitch(plan.pitch);
      this.arranger.setComplexity(seg.complexity);
    }
    this._throttle += dt;
    if (this._throttle >= APPLY_EVERY) {
      this._throttle = 0;
      this._applyArcs(this.elapsed);
    }
  }

  _applyArcs(t) {
    const { plan, audio, bias } = this;
    const b = interpolate(plan.breath, t);
    this.breath.setRatio(b.inhale, b.hold, b.exhale * bias.exhaleMul);
    audio.setCutoff(roundHalfUp(interpolate(plan.cutoff, t).v * bias.cutoffMul));
    audio.setBeat(round2(interpolate(plan.beat, t).v));
    audio.setChamber(round2(interpolate(plan.chamber, t).v));
    this.suite.setBpm(roundHalfUp(interpolate(plan.bpm, t).v));
  }

  setBias(bias) {
    const next = { ...IDENTITY };
    if (bias && typeof bias === 'object') {
      for (const key of Object.keys(IDENTITY)) if (Number.isFinite(bias[key])) next[key] = bias[key];
    }
    this.bias = next;
  }

  status() {
    const plan = this.plan;
    if (!plan) return null;
    const beat = Number(this.audio.beat);
    return `${plan.name} · ${mmss(this.elapsed)} / ${mmss(plan.minutes * 60)} · MVT ${this.movement + 1}/${plan.segments.length}`
      + ` · BEAT ${(Number.isFinite(beat) ? beat : 0).toFixed(1)} Hz`;
  }
}
