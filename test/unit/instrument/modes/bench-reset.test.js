// The bench reset and the field appliers over the real engine objects, before any audio graph
// exists (setters store their values without a context).
import test from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { SuiteEngine } from '../../../../web/src/composition/suite-engine.js';
import { Arranger } from '../../../../web/src/composition/arranger.js';
import { CycleEngine } from '../../../../web/src/composition/cycle-engine.js';
import { BreathClock, BREATH_PLANS } from '../../../../web/src/composition/breath.js';
import { resetBench, applyComposeConfig, applyBreathPlan } from '../../../../web/src/instrument/modes/bench-reset.js';

function rig() {
  const audio = new AudioEngine({ createContext: () => { throw new Error('no audio in this test'); }, warn: () => {} });
  const layers = [];
  audio.ambienceClear = () => { layers.length = 0; };
  audio.ambienceAdd = (id, url, level) => { layers.push({ id, url, level }); return Promise.resolve(true); };
  audio.setChamberIR = (id) => { audio.chamberIR = id; return Promise.resolve(); };
  const suite = new SuiteEngine(audio);
  const d = { audio, suite, arranger: new Arranger(audio, suite), cycle: new CycleEngine(audio, suite), breath: new BreathClock(), materialAllowed: (id) => id !== 'forbidden', layers };
  return d;
}

test('the reset: master tune first, the three voices, chain, suite wave, stems, complexity, cycle off', () => {
  const d = rig();
  const { audio } = d;
  audio.setMasterTune(5);
  audio.setBeat(9);
  audio.setShimmer(0.4);
  d.cycle.setOn(true);
  resetBench(d, 141.27);
  assert.equal(audio.masterTune, 0);
  assert.deepEqual(audio.voices.map((v) => [v.on, v.freq, v.wave, v.level, v.pan]),
    [[true, 141.27, 'sine', 0.5, 0], [true, 211.91, 'sine', 0.2, 0], [false, 282.54, 'sine', 0.14, 0]]);
  assert.deepEqual([audio.detune, audio.drive, audio.cutoff, audio.suiteWave], [8, 1.15, 2600, 'harmonic']);
  assert.deepEqual({ ...audio.stems }, { pedal: 1, field: 1, bass: 0.85, figure: 0.8, air: 1 });
  assert.equal(d.arranger.complexity, 2);
  assert.equal(d.cycle.on, false);
  // Left as it was.
  assert.equal(audio.beat, 9);
  assert.equal(audio.shimmer, 0.4);
  resetBench(d, 'nonsense');
  assert.equal(audio.voices[0].freq, 136.1);
});

test('a composed field: drone off silences the voices, layers come from the bank where allowed', () => {
  const d = rig();
  applyComposeConfig(d, {
    carrier: 130.81, drone: false, suiteWave: 'prophet', suiteId: 'drift-2', chamber: 'glass', spread: 0.7, cutoff: 2000,
    ambience: [{ id: 'singing-ice', file: 'singing_ice.ogg', level: 0.3 }, { id: 'forbidden', file: 'x.ogg', level: 1 }],
  });
  const { audio } = d;
  assert.deepEqual(audio.voices.map((v) => v.on), [false, false, false]);
  assert.equal(audio.voices[0].freq, 130.81);
  assert.deepEqual([audio.suiteWave, audio.cutoff, audio.suiteSpread, audio.chamberIR, audio.beatMode, audio.beat], ['prophet', 2000, 0.7, 'glass', 'binaural', 0]);
  assert.equal(d.suite.suite.id, 'drift-2');
  assert.deepEqual(d.layers, [{ id: 'singing-ice', url: 'assets/bank/singing_ice.ogg', level: 0.3 }]);
  applyComposeConfig(d, { carrier: 183.58, wave: 'prophet', beat: 40, beatMode: 'isochronic' });
  assert.deepEqual(audio.voices.map((v) => [v.on, v.wave]), [[true, 'prophet'], [true, 'prophet'], [false, 'prophet']]);
  assert.deepEqual([audio.beat, audio.beatMode, audio.chamberIR, d.suite.suite], [40, 'isochronic', 'synth', null]);
  assert.deepEqual(d.layers, []);
});

test('a breath practice sets its ratio and its field with the bank voices silent', () => {
  const d = rig();
  const box = BREATH_PLANS.find((p) => p.id === 'box');
  applyBreathPlan(d, box);
  assert.deepEqual([d.breath.inhale, d.breath.hold, d.breath.exhale], [4, 4, 4]);
  assert.deepEqual(d.audio.voices.map((v) => [v.on, v.wave]), [[false, 'prophet'], [false, 'prophet'], [false, 'prophet']]);
  assert.equal(d.suite.suite.id, 'nappe-1');
  assert.equal(d.audio.cutoff, 2800);
});

test('a kept seeded field opened from the catalogue sounds what the wander sounded: its clock, its pedal, its layer', async () => {
  const { derive } = await import('../../../../web/src/composition/vororuz.js');
  const { keptField, layField } = await import('../../../../web/src/composition/vororuz-field.js');
  const heard = (d) => ({
    voices: d.audio.voices.map((v) => (v.on ? [v.freq, v.wave, v.level] : 'off')),
    clock: d.suite.clockMode, suite: d.suite.suite && d.suite.suite.id, pitch: d.suite.pitch,
    wave: d.audio.suiteWave, cutoff: d.audio.cutoff, spread: d.audio.suiteSpread, chamber: d.audio.chamberIR,
    layers: d.layers.map((l) => [l.id, l.url, l.level]),
  });
  // Below and above the pedal's threshold, in two banks.
  for (const [bank, seed, intent] of [['repos', 0, 40], ['vaste', 3735928559, 85], ['clarte', 7, 100]]) {
    const f = derive(bank, seed);
    const wander = rig();
    // The wander's engine before the field: the suite's breath clock and a plain bank.
    wander.suite.setClock('breath');
    await layField({ audio: wander.audio, suite: wander.suite, d: f, intent }).loading;
    const kept = rig();
    kept.suite.setClock('breath');
    applyComposeConfig(kept, JSON.parse(JSON.stringify(keptField(f, intent).config)));
    assert.deepEqual(heard(kept), heard(wander), `${bank} ${seed} at ${intent}`);
    assert.equal(typeof heard(kept).clock, 'number', 'a seconds clock, not the breath');
  }
});

test('a seeded field kept before the clock and the pedal were kept still opens as it did', () => {
  const d = rig();
  applyComposeConfig(d, {
    carrier: 98, drone: false, suiteWave: 'prophet', suiteId: 'drift-1', chamber: 'deep', spread: 0.46, cutoff: 1546,
    ambience: [{ id: 'pink-soft', file: 'pink_noise_soft.ogg', level: 0.36 }],
  });
  assert.equal(d.suite.clockMode, 'breath');
  assert.deepEqual(d.audio.voices.map((v) => v.on), [false, false, false]);
  // A pedal level that is no number, or a clock that is text, is not taken.
  applyComposeConfig(d, { carrier: 98, drone: false, droneLevel: 'loud', clock: '12' });
  assert.equal(d.suite.clockMode, 'breath');
  assert.deepEqual(d.audio.voices.map((v) => v.on), [false, false, false]);
});
