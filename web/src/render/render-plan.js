// The offline renderer's reading of a recipe, and everything about a pass that is pure
// arithmetic: loop length, breath curves, chord timeline, figure notes, the seeded air.
// A recipe may come from any token, so every value passes the recipe's own tests and
// clamps here: nothing that is not a finite number reaches the audio graph.
import { lcgStep, roundHalfUp } from '../util/seeded.js';
import { suiteById } from '../composition/suites.js';
import { DEFAULT_ARP, ARP_DIRS, arpSteps, bassRegister } from '../composition/arranger.js';
import { SUITE_LEVELS, DEFAULT_STEMS } from '../audio/constants.js';
import { clamp } from '../util/numbers.js';

export const RENDER_RATE = 44100;
export const RENDER_CHANNELS = 2;
export const STEM_NAMES = Object.freeze(['field', 'bass', 'figure', 'pedal', 'air']);
/** The live suite pool's levels, voices 1 to 5. */
export const POOL_LEVELS = SUITE_LEVELS;
const LOOP_MIN_S = 8;
const LOOP_MAX_S = 90;
const NO_SUITE_LOOP_S = 16;
const DEFAULT_CARRIER = 136.10;
const DEFAULT_SCULPT = Object.freeze([1, 0.5, 0.33, 0.25]);
const AIR_SEED = 49734321;
const AIR_SAMPLES = 88200;

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
/** A finite number clamped to lo..hi; `fallback` when missing, not a number (or 0 with `zero`). */
const num = (v, fallback, lo, hi, { zero = false } = {}) => (finite(v) && !(zero && v === 0) ? clamp(v, lo, hi) : fallback);

function readBreath(b) {
  const r = isRecord(b) ? b : {};
  return {
    inhale: finite(r.inhale) && r.inhale > 0 ? Math.min(r.inhale, 600) : 4,
    hold: finite(r.hold) && r.hold >= 0 ? Math.min(r.hold, 600) : 0,
    exhale: finite(r.exhale) && r.exhale > 0 ? Math.min(r.exhale, 600) : 6,
  };
}

function readStems(s) {
  if (s === undefined || s === null) return { ...DEFAULT_STEMS };
  const r = isRecord(s) ? s : {};
  const out = {};
  for (const name of STEM_NAMES) out[name] = num(r[name], 1, 0, 1);
  return out;
}

function readVoice(v) {
  const r = isRecord(v) ? v : {};
  return {
    on: !!r.on,
    freq: num(r.freq, DEFAULT_CARRIER, 30, 2000, { zero: true }),
    wave: typeof r.wave === 'string' ? r.wave : 'sine',
    level: num(r.level, 0, 0, 1),
    pan: num(r.pan, 0, -1, 1),
  };
}

function readArp(a) {
  const r = isRecord(a) ? a : {};
  return {
    dir: ARP_DIRS.includes(r.dir) ? r.dir : DEFAULT_ARP.dir,
    subdiv: [1, 2, 3, 4].includes(r.subdiv) ? r.subdiv : DEFAULT_ARP.subdiv,
    span: r.span === 1 || r.span === 2 ? r.span : DEFAULT_ARP.span,
    gate: num(r.gate, DEFAULT_ARP.gate, 0.2, 1.5),
  };
}

// Only numbers and numeric text convert: an object's own conversion may throw or run code.
const primitiveNumber = (x) => (typeof x === 'number' ? x : typeof x === 'string' && x.trim() !== '' ? Number(x) : NaN);

function readSculpt(list) {
  if (!Array.isArray(list)) return [...DEFAULT_SCULPT];
  const values = list.slice(0, 16).map((x) => (finite(primitiveNumber(x)) ? clamp(primitiveNumber(x), 0, 1) : 0));
  return values.some((x) => x > 0.01) ? values : [...DEFAULT_SCULPT];
}

/** Everything a pass reads from a recipe, tested and clamped. */
export function readRecipe(recipe) {
  const r = isRecord(recipe) ? recipe : {};
  const suiteRec = isRecord(r.suite) ? r.suite : null;
  const suite = suiteRec ? suiteById(suiteRec.id) : null;
  const bpm = finite(r.bpm) && r.bpm !== 0 ? clamp(roundHalfUp(r.bpm), 40, 180) : 100;
  const voices = (Array.isArray(r.voices) ? r.voices : []).slice(0, 3).map(readVoice);
  return {
    suite,
    clock: suite ? suiteRec.clock : null,
    bpm,
    breath: readBreath(r.breath),
    stems: readStems(r.stems),
    voices,
    carrier: voices.length > 0 ? voices[0].freq : DEFAULT_CARRIER,
    pitch: finite(r.pitch) ? clamp(roundHalfUp(r.pitch), -12, 12) : 0,
    beat: num(r.beat, 0, 0, 40),
    detune: num(r.detune, 8, 0, 20),
    suiteSpread: num(r.suiteSpread, 0.5, 0, 1),
    suiteWave: typeof r.suiteWave === 'string' && r.suiteWave !== '' ? r.suiteWave : 'harmonic',
    sculpt: readSculpt(r.sculpt),
    complexity: finite(r.complexity) ? clamp(roundHalfUp(r.complexity), 1, 5) : 3,
    arp: readArp(r.arp),
    cutoff: num(r.cutoff, 2600, 200, 8000, { zero: true }),
    resonance: num(r.resonance, 0.8, 0.5, 10),
    drive: num(r.drive, 1.15, 1, 2.5, { zero: true }),
    chamberIR: typeof r.chamberIR === 'string' ? r.chamberIR : 'synth',
    chamber: num(r.chamber, 0.32, 0, 1),
    echo: num(r.echo, 0.18, 0, 0.6),
    echoTime: num(r.echoTime, 0.375, 0.05, 2),
  };
}

const breathTotal = (b) => b.inhale + b.hold + b.exhale;

/** Seconds of one chord on the recipe's suite clock. */
function chordSeconds(settings) {
  const { clock, bpm, breath } = settings;
  if (clock === 'bpm') return 240 / bpm;
  if (clock === 'breath') return breathTotal(breath);
  const s = typeof clock === 'string' && clock.trim() !== '' ? Number(clock) : clock;
  return finite(s) && s > 0 ? s : 8;
}

function loopOf(settings) {
  if (!settings.suite) return NO_SUITE_LOOP_S;
  return clamp(chordSeconds(settings) * settings.suite.chords.length, LOOP_MIN_S, LOOP_MAX_S);
}

/** Seconds of one loop of `recipe`. */
export function loopDuration(recipe) {
  return loopOf(readRecipe(recipe));
}

/** The breath clock's value at t seconds from the start of an inhale. */
export function breathValue(breath, t) {
  const T = breathTotal(breath);
  const u = ((t % T) + T) % T;
  let raw;
  if (u < breath.inhale) raw = u / breath.inhale;
  else if (u < breath.inhale + breath.hold) raw = 1;
  else raw = 1 - (u - breath.inhale - breath.hold) / breath.exhale;
  return raw * raw * (3 - 2 * raw);
}

/** The three breath automation curves over the loop. */
export function breathCurves(settings, loop) {
  const steps = Math.max(2, Math.ceil(loop / 0.05));
  const gain = new Float32Array(steps);
  const aperture = new Float32Array(steps);
  const air = new Float32Array(steps);
  for (let i = 0; i < steps; i++) {
    const v = breathValue(settings.breath, (i / (steps - 1)) * loop);
    gain[i] = 0.79 + 0.47 * v;
    aperture[i] = settings.cutoff * (0.55 + 0.75 * v);
    air[i] = (0.002 + 0.012 * v) * settings.stems.air;
  }
  return { gain, aperture, air };
}

/** The chords of one loop: start time and frequencies (at most five), from the first chord. */
export function chordTimeline(settings, loop) {
  if (!settings.suite) return [];
  const root = settings.carrier * 2 ** (settings.pitch / 12);
  const chords = settings.suite.chords;
  const each = loop / chords.length;
  return chords.map((c, i) => ({ start: i * each, freqs: c.offsets.slice(0, 5).map((o) => root * 2 ** (o / 12)) }));
}

export const bassFor = (freqs) => bassRegister(Math.min(...freqs));

/** The arpeggiated figure's notes over the loop: {t, freq, level, duration, stop}. */
export function figureNotes(settings, loop, timeline) {
  if (timeline.length === 0) return [];
  const interval = 60 / settings.bpm / settings.arp.subdiv;
  const duration = interval * 2 * settings.arp.gate;
  const each = loop / timeline.length;
  const notes = [];
  let chordIndex = -1;
  let steps = [];
  let step = 0;
  for (let k = 0; ; k++) {
    const t = k * interval;
    if (!(t + 0.1 < loop)) break;
    const ci = Math.min(timeline.length - 1, Math.floor(t / each));
    if (ci !== chordIndex) {
      chordIndex = ci;
      steps = arpSteps(timeline[ci].freqs.length, settings.arp, ci);
      step = 0;
    }
    if (steps.length === 0) continue;
    const at = step % steps.length;
    const [tone, octave] = steps[at];
    const tones = timeline[ci].freqs;
    notes.push({ t, freq: tones[Math.min(tone, tones.length - 1)] * 2 ** octave, level: at === 0 ? 1 : 0.72, duration, stop: Math.min(loop, t + duration + 0.4) });
    step += 1;
  }
  return notes;
}

/** The two seconds of seeded air noise. */
export function airNoise() {
  const out = new Float32Array(AIR_SAMPLES);
  let seed = AIR_SEED;
  for (let i = 0; i < AIR_SAMPLES; i++) {
    seed = lcgStep(seed);
    out[i] = seed / 1073741823 - 1;
  }
  return out;
}

/** Frames of a pass of `loop` seconds. */
export const passFrames = (loop) => Math.ceil(loop * RENDER_RATE);
