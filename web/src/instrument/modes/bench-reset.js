// The deterministic bench every preset starts from, and the appliers of a composed field, a
// generated field and a breath practice. They drive the engine objects given in `d`
// {audio, suite, arranger, cycle, breath, materialAllowed, onLayerError}.
import { BANK_PREFIX, DEFAULT_CARRIER, suiteClock } from '../recipe.js';

const hz = (x) => Math.round(x * 100) / 100;
const STEM_RESET = Object.freeze({ pedal: 1, field: 1, bass: 0.85, figure: 0.8, air: 1 });

const quietly = (promise, onError) => {
  if (promise && typeof promise.catch === 'function') promise.catch((e) => onError && onError(e));
};

/** Master tune 0, the three voices, detune, drive, cutoff, suite wave, stems, complexity, cycle off. */
export function resetBench(d, carrier = DEFAULT_CARRIER) {
  const c = Number.isFinite(Number(carrier)) && Number(carrier) > 0 ? Number(carrier) : DEFAULT_CARRIER;
  const { audio } = d;
  audio.setMasterTune(0); // first: it rescales the voice frequencies
  audio.setVoice(0, { on: true, freq: hz(c), wave: 'sine', level: 0.5, pan: 0 });
  audio.setVoice(1, { on: true, freq: hz(c * 1.5), wave: 'sine', level: 0.2, pan: 0 });
  audio.setVoice(2, { on: false, freq: hz(c * 2), wave: 'sine', level: 0.14, pan: 0 });
  audio.setDetune(8);
  audio.setDrive(1.15);
  audio.setCutoff(2600);
  audio.setSuiteWave('harmonic');
  for (const [name, level] of Object.entries(STEM_RESET)) audio.setStemVolume(name, level);
  d.arranger.setComplexity(2);
  d.cycle.setOn(false);
}

function setLayers(d, layers) {
  d.audio.ambienceClear();
  for (const layer of layers) {
    if (!layer || typeof layer.id !== 'string' || typeof layer.file !== 'string') continue;
    if (!d.materialAllowed(layer.id)) continue;
    quietly(d.audio.ambienceAdd(layer.id, BANK_PREFIX + layer.file, layer.level), d.onLayerError);
  }
}

const setChamber = (d, id) => quietly(d.audio.setChamberIR(id), d.onLayerError);

/** The launch values of a composed catalogue field, up to (not including) the start. */
export function applyComposeConfig(d, c) {
  const { audio, suite } = d;
  resetBench(d, Number(c.carrier) || DEFAULT_CARRIER);
  if (typeof c.wave === 'string') for (let i = 0; i < 3; i++) audio.setVoice(i, { wave: c.wave });
  if (c.drone === false) for (let i = 0; i < 3; i++) audio.setVoice(i, { on: false });
  // A kept seeded field's root pedal: the first voice alone, at its level (at most 0.2).
  const pedal = Number(c.droneLevel);
  if (c.drone === false && Number.isFinite(pedal) && pedal > 0) audio.setVoice(0, { on: true, level: Math.min(0.2, pedal) });
  audio.setBeatMode(c.beatMode || 'binaural');
  audio.setBeat(Number(c.beat) || 0);
  audio.setShimmer(0);
  suite.setPitch(Number(c.pitch) || 0);
  // A field kept with a seconds clock keeps it; every other field turns on the breath.
  suite.setClock(typeof c.clock === 'number' ? suiteClock(c.clock) : 'breath');
  suite.select(typeof c.suiteId === 'string' ? c.suiteId : null);
  if (typeof c.suiteWave === 'string') audio.setSuiteWave(c.suiteWave);
  if (Number(c.cutoff)) audio.setCutoff(Number(c.cutoff));
  if (typeof c.spread === 'number') audio.setSuiteSpread(c.spread);
  setChamber(d, typeof c.chamber === 'string' ? c.chamber : 'synth');
  setLayers(d, Array.isArray(c.ambience) ? c.ambience : []);
}

/** A resolved VORORUZ field on the reset bench; nothing sounds until ENGAGE. */
export function applyVororuzField(d, field) {
  const { audio, suite } = d;
  resetBench(d, field.carrier);
  const on = field.droneLevel > 0;
  for (let i = 0; i < 3; i++) audio.setVoice(i, { on, level: field.droneLevel, wave: 'prophet' });
  audio.setSuiteWave('prophet');
  audio.setBeat(0);
  suite.setPitch(0);
  suite.setClock(field.clock);
  suite.select(field.suiteId);
  audio.setCutoff(field.cutoff);
  audio.setSuiteSpread(field.spread);
  setChamber(d, field.chamber);
  setLayers(d, field.layer ? [{ ...field.layer, level: field.layerLevel }] : []);
}

/** A breath practice's field: bank voices silent, its suite and clock, the breath ratio. */
export function applyBreathPlan(d, plan) {
  const { audio, suite } = d;
  const f = plan.field;
  resetBench(d, f.carrier);
  for (let i = 0; i < 3; i++) audio.setVoice(i, { on: false, wave: 'prophet' });
  audio.setSuiteWave('prophet');
  audio.setBeat(0);
  suite.setPitch(0);
  suite.setClock('breath');
  suite.select(f.suiteId);
  audio.setCutoff(f.cutoff);
  audio.setSuiteSpread(f.spread);
  setChamber(d, f.chamber);
  setLayers(d, []);
  d.breath.setRatio(plan.breath.inhale, plan.breath.hold, plan.breath.exhale);
}
