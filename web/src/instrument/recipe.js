// The recipe: the instrument's complete, reproducible state as one JSON object. Capture is
// its only writer and apply the only way a recipe reaches the live instrument, for both
// surfaces. Both work over an injected set of engine objects (`deps`), so they stay testable:
//   audio, suite, arranger, cycle, breath            the engine objects of the page
//   play      {current(), mode(), setInstrument(id), setMode(mode)} or null (engine fallback)
//   input     the line-in controller {monitorLevel, armed, monitoring} or null
//   desk      the séance desk state {protocolId, minutes, vector} or null
//   getLens(), setLens(index)
//   instrumentAllowed(id), materialAllowed(id)       the runtime profile's answers
//   bankFiles()                                      the bank manifest's file names, or null
//   suiteById(id), normalizeV1(recipe) (throws on a version-1 recipe it refuses)
//   after()                                          rebuild the bench and carrier readout
import { WAVEFORMS } from '../foundation/field-store.js';
import { checkReading } from '../composition/recipe-reading.js';
import { clamp } from '../util/numbers.js';
import { clampVoiceHz } from '../audio/voices/voice-range.js';

const RECIPE_VERSION = 2;
const MATERIAL_INSTRUMENTS = Object.freeze(['prophet1', 'prophet2', 'steinway']);
export const PLAYED_INSTRUMENTS = Object.freeze(['sine', 'triangle', 'sawtooth', 'square', ...MATERIAL_INSTRUMENTS]);
const PLAY_MODES = Object.freeze(['solo', 'field', 'chords']);
const BEAT_MODES = Object.freeze(['binaural', 'monaural', 'isochronic']);
const SUITE_WAVES = Object.freeze(['harmonic', 'glass', 'vox', 'prophet', 'sine', 'sculpt']);
const ARP_DIRS = Object.freeze(['UP', 'DOWN', 'UP·DN', 'DRAW']);
const SEANCE_PROTOCOLS = Object.freeze(['descente', 'immobile', 'aube', 'continuum', 'sommeil', 'genus']);
export const SEANCE_MINUTES = Object.freeze([10, 20, 30, 45]);
const STEMS = Object.freeze(['pedal', 'field', 'bass', 'figure', 'air']);
const MAX_LAYERS = 8;
export const DEFAULT_CARRIER = 136.10;
export const BANK_PREFIX = 'assets/bank/';
const BREATH_LIMITS = Object.freeze({ min: 0.5, max: 60, holdMax: 60 });

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isFiniteNum = (v) => typeof v === 'number' && Number.isFinite(v);
const numOr = (v, fallback) => (typeof v === 'number' && !Number.isNaN(v) ? v : fallback);
// The platform's numeric conversion, but only of a primitive: converting an object calls into it.
const toNumber = (v) => (typeof v === 'number' || typeof v === 'string' || typeof v === 'boolean' ? Number(v) : NaN);
// A layer's id as text; an object has no text of its own to give (its layer is dropped).
const layerId = (v) => (v !== null && (typeof v === 'object' || typeof v === 'function') ? null : String(v));
// Asynchronous engine work (loading a layer, a room, the real pad) is not awaited: a late
// failure is the engine's to report, never the apply's.
const quietly = (fn) => {
  try {
    Promise.resolve(fn()).catch(() => {});
  } catch {}
};
const copy = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

function playedNow(deps) {
  const { play, audio } = deps;
  const instrument = play && typeof play.current === 'function' ? play.current() : audio.playedInstrument;
  const mode = play && typeof play.mode === 'function' ? play.mode() : audio.playMode;
  return { instrument: typeof instrument === 'object' && instrument ? instrument.id : instrument, mode };
}

function suiteClockOf(suite) {
  const c = suite.clockMode;
  return c === 'bpm' || typeof c === 'number' ? c : 'breath';
}

/** A new recipe of the live instrument, keys in capture order, nested values copied. */
export function captureRecipe(deps) {
  const { audio, suite, arranger, cycle, breath, desk } = deps;
  const played = playedNow(deps);
  const running = suite.suite ? { suite: suite.suite.id, index: suite.chordIndex } : null;
  return {
    v: RECIPE_VERSION,
    material: MATERIAL_INSTRUMENTS.includes(played.instrument) ? played.instrument : 'none',
    figure: 'STILL',
    played: { instrument: played.instrument, mode: played.mode, chord: running },
    voices: audio.voices.slice(0, 3).map((v) => ({ on: v.on, freq: v.freq, wave: v.wave, level: v.level, pan: v.pan })),
    suiteSpread: audio.suiteSpread,
    beat: audio.beat,
    beatMode: audio.beatMode,
    ambience: (audio.ambienceList() || []).map((l) => ({ id: l.id, url: l.url, level: l.level })),
    detune: audio.detune,
    drive: audio.drive,
    cutoff: audio.cutoff,
    resonance: audio.resonance,
    chamber: audio.chamber,
    chamberIR: audio.chamberIR,
    echo: audio.echo,
    echoTime: audio.echoTime,
    shimmer: audio.shimmer,
    masterTune: audio.masterTune,
    bedLevel: audio.bedLevel,
    inputLevel: audio.inputLevel,
    cycle: copy(cycle.serialize()),
    sculpt: Array.from(audio.sculpt),
    arp: { ...arranger.arp },
    suite: suite.suite ? { id: suite.suite.id, clock: suiteClockOf(suite), chord: suite.chordIndex } : null,
    bpm: suite.bpm,
    pitch: suite.pitch,
    click: suite.click,
    complexity: arranger.complexity,
    stems: { ...audio.stems },
    suiteWave: audio.suiteWave,
    prophetReal: audio.prophetReal,
    seance: {
      protocol: desk ? desk.protocolId ?? null : null,
      minutes: desk ? desk.minutes ?? 20 : 20,
      vector: desk ? desk.vector ?? null : null,
    },
    breath: { inhale: breath.inhale, hold: breath.hold, exhale: breath.exhale },
    lens: deps.getLens(),
  };
}

/**
 * A voice entry of a recipe as the engine patch it gives. Its frequency sounded under the
 * recipe's tune, and is held to the voices' range there.
 */
function voicePatch(entry, tune) {
  return {
    on: Boolean(entry.on),
    freq: isFiniteNum(entry.freq) && entry.freq !== 0 ? clampVoiceHz(entry.freq, tune) : DEFAULT_CARRIER,
    wave: WAVEFORMS.includes(entry.wave) ? entry.wave : 'sine',
    level: isFiniteNum(entry.level) ? clamp(entry.level, 0, 1) : 0,
    pan: isFiniteNum(entry.pan) ? clamp(entry.pan, -1, 1) : 0,
  };
}

/**
 * A layer URL is taken only when it names one plain file under the bank (no "..", no
 * further "/", no scheme) and, once the manifest is known, a file it lists.
 */
export function layerUrlAllowed(url, files) {
  if (typeof url !== 'string' || !url.startsWith(BANK_PREFIX)) return false;
  const name = url.slice(BANK_PREFIX.length);
  if (!/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name) || name.includes('..')) return false;
  return !files || files.has(name);
}

/** The suite clock a recipe names: "breath", "bpm" or a number of seconds. */
export function suiteClock(value) {
  if (value === 'breath' || value === 'bpm') return value;
  if (value === 0) return 'breath';
  const n = typeof value === 'number' ? value : typeof value === 'string' && /^\s*\d+(\.\d+)?\s*$/.test(value) ? Number(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : 'breath';
}

/** Breath seconds as finite numbers within range; a missing or zero value takes the resting one. */
export function breathRatio(b) {
  const take = (v, rest, lo, hi) => {
    const n = toNumber(v);
    if (v === null || v === undefined || typeof v === 'boolean' || !Number.isFinite(n) || n === 0) return rest;
    return clamp(n, lo, hi);
  };
  return {
    inhale: take(b.inhale, 4, BREATH_LIMITS.min, BREATH_LIMITS.max),
    hold: take(b.hold, 0, 0, BREATH_LIMITS.holdMax),
    exhale: take(b.exhale, 6, BREATH_LIMITS.min, BREATH_LIMITS.max),
  };
}

function checkShape(recipe) {
  if (!isRecord(recipe) || !Array.isArray(recipe.voices)) throw new TypeError('a recipe needs a voices list');
  recipe.voices.slice(0, 3).forEach((v, i) => {
    if (!isRecord(v)) throw new TypeError(`voice ${i + 1} of the recipe is not a record`);
  });
}

// A genuine version-1 recipe is normalised; any other version-1 recipe is refused (thrown)
// by the normaliser before anything changes.
function applyVersion(deps, recipe) {
  if (recipe.v !== 1 || recipe._legacyV1 === true) return recipe;
  return deps.normalizeV1(recipe);
}

function applyEngineFields(audio, r) {
  if (isFiniteNum(r.suiteSpread)) audio.setSuiteSpread(clamp(r.suiteSpread, 0, 1));
  audio.setBeat(isFiniteNum(r.beat) ? clamp(r.beat, 0, 40) : 0);
  audio.setDetune(isFiniteNum(r.detune) ? clamp(r.detune, 0, 20) : 8);
  audio.setDrive(isFiniteNum(r.drive) && r.drive !== 0 ? clamp(r.drive, 1, 2.5) : 1.15);
  if (isFiniteNum(r.cutoff)) audio.setCutoff(clamp(r.cutoff, 200, 8000));
  if (isFiniteNum(r.resonance)) audio.setResonance(clamp(r.resonance, 0.5, 10));
  if (isFiniteNum(r.chamber)) audio.setChamber(clamp(r.chamber, 0, 1));
  if (isFiniteNum(r.shimmer)) audio.setShimmer(clamp(r.shimmer, 0, 1));
  // The voices already carry their tuned frequencies: store the tune value, do not re-transpose.
  if (isFiniteNum(r.masterTune)) audio.masterTune = clamp(r.masterTune, -24, 24);
  if (BEAT_MODES.includes(r.beatMode)) audio.setBeatMode(r.beatMode);
}

function applyLayers(deps, r) {
  const { audio } = deps;
  audio.ambienceClear();
  if (!Array.isArray(r.ambience)) return;
  const files = deps.bankFiles ? deps.bankFiles() : null;
  for (const layer of r.ambience.slice(0, MAX_LAYERS)) {
    if (!isRecord(layer) || !layerUrlAllowed(layer.url, files)) continue;
    const id = layerId(layer.id);
    if (id === null || !deps.materialAllowed(id)) continue;
    const level = toNumber(layer.level);
    const lv = layer.level === undefined || layer.level === null || !Number.isFinite(level) ? 0.5 : clamp(level, 0, 1);
    quietly(() => audio.ambienceAdd(id, layer.url, lv));
  }
}

function applyInput(deps, level) {
  const { audio, input } = deps;
  if (input) input.monitorLevel = level;
  if (input && input.armed && !input.monitoring) {
    audio.setInputLevel(0);
    audio.inputLevel = level;
  } else audio.setInputLevel(level);
}

function applyArp(arranger, arp) {
  const subdiv = [1, 2, 3, 4].includes(arp.subdiv) ? arp.subdiv : 2;
  arranger.setArp({
    dir: ARP_DIRS.includes(arp.dir) ? arp.dir : 'UP·DN',
    subdiv,
    span: arp.span === 1 || arp.span === 2 ? arp.span : 1,
    gate: isFiniteNum(arp.gate) ? clamp(arp.gate, 0.2, 1.5) : 0.9,
  });
}

function applyLater(deps, r) {
  const { audio, cycle, arranger, suite, breath } = deps;
  if (isFiniteNum(r.echo)) audio.setEcho(clamp(r.echo, 0, 0.6));
  if (typeof r.chamberIR === 'string') quietly(() => audio.setChamberIR(r.chamberIR));
  if (Array.isArray(r.sculpt)) audio.setSculpt(r.sculpt.slice(0, 16).map((x) => clamp(numOr(toNumber(x), 0), 0, 1)));
  if (r.cycle) cycle.load(r.cycle);
  if (isFiniteNum(r.bedLevel)) audio.setBedLevel(clamp(r.bedLevel, 0, 1));
  if (isFiniteNum(r.inputLevel)) applyInput(deps, clamp(r.inputLevel, 0, 1.5));
  if (isFiniteNum(r.echoTime)) audio.setEchoTime(clamp(r.echoTime, 0.05, 2));
  if (isRecord(r.arp)) applyArp(arranger, r.arp);
  if (SUITE_WAVES.includes(r.suiteWave)) audio.setSuiteWave(r.suiteWave);
  if (isRecord(r.breath)) {
    const b = breathRatio(r.breath);
    breath.setRatio(b.inhale, b.hold, b.exhale);
  }
  if (isFiniteNum(r.bpm)) suite.setBpm(r.bpm);
  if (isFiniteNum(r.pitch)) suite.setPitch(r.pitch);
  suite.click = Boolean(r.click);
  if (isFiniteNum(r.complexity)) arranger.setComplexity(r.complexity);
  if (isRecord(r.stems)) {
    for (const name of STEMS) if (isFiniteNum(r.stems[name])) audio.setStemVolume(name, clamp(r.stems[name], 0, 1));
  }
}

function applySuite(deps, r) {
  const { suite } = deps;
  const s = isRecord(r.suite) && typeof r.suite.id === 'string' ? deps.suiteById(r.suite.id) : null;
  if (!s) {
    suite.select(null);
    return;
  }
  suite.setClock(suiteClock(r.suite.clock));
  suite.select(s.id);
  const fromPlayed = isRecord(r.played) && isRecord(r.played.chord) ? r.played.chord.index : undefined;
  const index = Number.isInteger(r.suite.chord) ? r.suite.chord : fromPlayed;
  if (Number.isInteger(index) && s.chords && s.chords.length) {
    suite.chordIndex = clamp(index, 0, s.chords.length - 1);
    suite.retranspose();
  }
}

function applyDesk(desk, seance) {
  if (!desk || !seance) return;
  if (SEANCE_PROTOCOLS.includes(seance.protocol)) desk.protocolId = seance.protocol;
  if (SEANCE_MINUTES.includes(seance.minutes)) desk.minutes = seance.minutes;
  // A reading is taken when its motility is a number, then checked member by member: a
  // stored recipe never feeds NaN onward.
  if (isRecord(seance.vector) && isFiniteNum(seance.vector.motility)) desk.vector = checkReading(seance.vector);
}

function applyPlayed(deps, played) {
  if (!isRecord(played)) return;
  const { play, audio } = deps;
  if (PLAYED_INSTRUMENTS.includes(played.instrument) && deps.instrumentAllowed(played.instrument)) {
    if (play) play.setInstrument(played.instrument);
    else audio.setPlayedInstrument(played.instrument);
  }
  if (PLAY_MODES.includes(played.mode)) {
    if (play) play.setMode(played.mode);
    else audio.setPlayMode(played.mode);
  }
}

/** Applies a recipe as a patch over the live instrument; throws, changing nothing, on a refused one. */
export function applyRecipe(deps, recipe) {
  checkShape(recipe);
  const r = applyVersion(deps, recipe);
  checkShape(r);
  const { audio } = deps;
  const tune = isFiniteNum(r.masterTune) ? clamp(r.masterTune, -24, 24) : audio.masterTune;
  r.voices.slice(0, 3).forEach((entry, i) => audio.setVoice(i, voicePatch(entry, tune)));
  applyEngineFields(audio, r);
  applyLayers(deps, r);
  applyLater(deps, r);
  applySuite(deps, r);
  applyDesk(deps.desk, r.seance);
  if (Number.isInteger(r.lens) && r.lens >= 0 && r.lens <= 12) deps.setLens(r.lens);
  const real = Boolean(r.prophetReal);
  if (audio.nodes) quietly(() => audio.setProphetReal(real));
  else audio.prophetReal = real;
  applyPlayed(deps, r.played);
  if (deps.after) deps.after();
}
