import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { FakeAudioContext, targetOf, lastCall } from '../../support/fake-audio-context.js';

function makeEngine() {
  const ctx = new FakeAudioContext();
  const warnings = [];
  let made = 0;
  const engine = new AudioEngine({ createContext: () => { made++; return ctx; }, warn: (m) => warnings.push(m) });
  return { engine, ctx, warnings, made: () => made };
}

const DECLARED = [
  'engage', 'standby', 'bell', 'setVoice', 'setSuiteSpread', 'setSuiteChord', 'setSuiteWave', 'setSuiteActive',
  'setBassNote', 'figureNote', 'setStemVolume', 'clickTick', 'setClickLevel', 'setPlayLevel', 'setBeat', 'setBeatMode',
  'setDetune', 'setDrive', 'setCutoff', 'setResonance', 'setChamber', 'setEcho', 'setEchoTime', 'setShimmer',
  'setBalance', 'setMasterLevel', 'setAdaptiveGain', 'setAdaptiveAperture', 'bloomShimmer', 'setMasterTune',
  'setChamberIR', 'setSculpt', 'ambienceAdd', 'ambienceRemove', 'ambienceSetLevel', 'ambienceClear', 'ambienceList',
  'setProphetReal', 'strike', 'bedFromBuffer', 'loadBed', 'stopBed', 'setBedLevel', 'openInput', 'listInputDevices',
  'closeInput', 'inputMeter', 'captureInput', 'previewCapture', 'stopPreview', 'previewing', 'startTape', 'taping',
  'stopTape', 'setFreezeMode', 'freezeCycleBars', 'freezeArmed', 'freezePendingStop', 'looperArm', 'looperArmPlayed',
  'looperClear', 'looperUndo', 'setFreezeLevel', 'freezeTapeRate', 'setFreezeTapeSemitones', 'looperLayers',
  'looperRecording', 'looperCaptureSource', 'looperCount', 'setInputLevel', 'waveFromBuffer', 'waveFromRecording',
  'chamberFromBuffer', 'chamberFromRecording', 'setPlayedInstrument', 'setPlayMode', 'setFreezeMonitor', 'setFreezeRoom',
  'playedNoteOn', 'playedNoteOff', 'releasePlayedVoices', 'midiNoteOn', 'midiNoteOff', 'midiFreqs', 'applyPerf',
  'setBreath', 'update', 'getWaveform', 'getSpectrum', 'activeVoices', 'visualVoices', 'coherence',
  'inputDeviceId', 'tapeFull', 'tapeOwner', 'endTape', 'idleBranches',
];

test('every operation exists, in its documented order', () => {
  const names = Object.getOwnPropertyNames(AudioEngine.prototype).filter((n) => n !== 'constructor' && !n.startsWith('_'));
  assert.deepEqual(names, DECLARED);
});

test('setters before the build only store, and the build reads what they stored', () => {
  const { engine, ctx, made } = makeEngine();
  engine.setVoice(1, { freq: 300, level: 0.4, wave: 'sawtooth', pan: -0.5 });
  engine.setCutoff(1200);
  engine.setResonance(3);
  engine.setDrive(2);
  engine.setChamber(0.7);
  engine.setEcho(0.3);
  engine.setEchoTime(0.5);
  engine.setDetune(12);
  engine.setMasterLevel(0.6);
  engine.setBalance(-0.25);
  engine.setSuiteSpread(0.8);
  engine.setSuiteWave('glass');
  engine.setStemVolume('pedal', 0.5);
  engine.setFreezeLevel(1.2);
  engine.setSculpt([1, 0.5]);
  assert.equal(made(), 0);
  assert.equal(engine.ctx, null);
  assert.equal(engine.nodes, null);
  assert.equal(ctx.created.length, 1); // only the destination
  engine.engage();
  const n = engine.nodes;
  assert.equal(made(), 1);
  assert.equal(n.filter.frequency.value, 1200);
  assert.equal(n.filter.Q.value, 3);
  assert.equal(n.shaper.curve[1023], 1);
  assert.ok(Math.abs(n.chamberGain.gain.value - Math.sin(0.7 * Math.PI / 2)) < 1e-12);
  assert.ok(Math.abs(n.dryGain.gain.value - Math.cos(0.7 * Math.PI / 2)) < 1e-12);
  assert.equal(n.echoGain.gain.value, 0.3);
  assert.equal(n.echoDelay.delayTime.value, 0.5);
  assert.equal(n.masterOut.gain.value, 0.6);
  assert.equal(n.fieldGate.gain.value, 0.75);
  assert.equal(n.bankGain.gain.value, 0.5);
  assert.equal(n.freezeBus.gain.value, 1.2);
  const b = n.voiceNodes[1];
  assert.equal(b.main[0].frequency.value, 300);
  assert.equal(b.main[0].type, 'sawtooth');
  assert.equal(b.gain.gain.value, 0.4);
  assert.equal(b.userPan.pan.value, -0.5);
  assert.equal(b.makeup.gain.value, 0.62);
  assert.equal(b.unison[0].detune.value, 12);
  assert.equal(b.unison[1].detune.value, -12);
  assert.equal(n.suiteNodes[0].userPan.pan.value, -0.8);
  assert.equal(n.suiteNodes[4].userPan.pan.value, 0.8);
  assert.equal(n.suiteNodes[2].main[0].type, 'custom');
  assert.equal(n.suiteNodes[2].main[0].periodicWave, engine._waves.glass);
  assert.deepEqual(Array.from(engine._waves.sculpt.imag), [0, 1, 0.5]);
  assert.equal(n.voiceNodes[2].gain.gain.value, 0); // voice C is off
});

test('engage builds once, resumes, and ramps master to 0.8; standby ramps it to 0', () => {
  const { engine, ctx, made } = makeEngine();
  engine.standby();
  assert.equal(engine.nodes, null);
  engine.engage();
  engine.engage(1.5);
  assert.equal(made(), 1);
  assert.equal(ctx.resumeCalls, 1);
  assert.equal(engine.engaged, true);
  const master = engine.nodes.master.gain;
  assert.deepEqual(master.calls.slice(-2).map((c) => c.method), ['cancelScheduledValues', 'setTargetAtTime']);
  assert.deepEqual(lastCall(master).args, [0.8, 0, 1.5]);
  ctx.currentTime = 4;
  engine.standby(2.4);
  assert.equal(engine.engaged, false);
  assert.deepEqual(master.calls.slice(-2), [
    { method: 'cancelScheduledValues', args: [4] },
    { method: 'setTargetAtTime', args: [0, 4, 2.4] },
  ]);
});

test('a non-finite number is ignored with one warning and never reaches a param', () => {
  const { engine, warnings } = makeEngine();
  engine.engage();
  const before = engine.cutoff;
  for (const bad of [NaN, Infinity, 'abc', undefined, {}]) engine.setCutoff(bad);
  assert.equal(engine.cutoff, before);
  assert.equal(warnings.filter((w) => w.includes('setCutoff')).length, 1);
  engine.setCutoff('1800');
  assert.equal(engine.cutoff, 1800);
  engine.setVoice(0, { freq: NaN, level: 0.3 });
  assert.equal(engine.voices[0].freq, 136.10);
  assert.equal(engine.voices[0].level, 0.3);
  engine.setSuiteChord([110, NaN, 220]);
  assert.deepEqual(engine.suiteFreqs, []);
  // The fake throws like the browser on a non-finite value, so reaching here proves none arrived.
  for (const op of ['setDrive', 'setResonance', 'setChamber', 'setEcho', 'setEchoTime', 'setShimmer', 'setBalance',
    'setMasterLevel', 'setAdaptiveGain', 'setAdaptiveAperture', 'setMasterTune', 'setBreath', 'setDetune',
    'setSuiteSpread', 'setClickLevel', 'setPlayLevel', 'setFreezeLevel', 'setBedLevel', 'setInputLevel']) {
    engine[op](NaN);
  }
  engine.setStemVolume('bass', NaN);
  engine.bell(NaN);
  engine.figureNote(Infinity);
  engine.bloomShimmer(NaN);
  engine.engage(NaN);
  engine.applyPerf({ gateDip: NaN, cutoffMul: Infinity });
  assert.equal(engine.nodes.master.gain.calls.at(-1).args[2], 0.35);
});

test('a NaN written into a field before the build does not stop the build', () => {
  const { engine, warnings } = makeEngine();
  Object.assign(engine, { cutoff: NaN, drive: 'x', chamber: Infinity, echoTime: NaN, detune: NaN });
  engine.voices[1].freq = NaN;
  engine.sculpt = [1, NaN];
  engine.engage();
  assert.equal(engine.nodes.filter.frequency.value, 2600);
  assert.equal(engine.nodes.voiceNodes[1].main[0].frequency.value, 136.1);
  assert.ok(warnings.some((w) => w.includes('build')));
});

test('setMasterTune clamps and moves every bank voice through setVoice', () => {
  const { engine } = makeEngine();
  engine.setVoice(1, { freq: 2000 });
  engine.setMasterTune(30);
  assert.equal(engine.masterTune, 24);
  assert.equal(engine.voices[1].freq, 8000);
  assert.equal(engine.voices[0].freq, 544.4);
  engine.setMasterTune(0);
  assert.equal(engine.voices[1].freq, 2000);
  assert.equal(engine.voices[0].freq, 136.1);
  engine.setVoice(2, { freq: 11000 });
  engine.setMasterTune(12);
  assert.equal(engine.voices[2].freq, 12000);
  engine.engage();
  engine.setMasterTune(0.5);
  const f = engine.nodes.voiceNodes[0].main[0].frequency;
  assert.deepEqual(lastCall(f).args, [Math.round(272.2 * 2 ** (-11.5 / 12) * 100) / 100, 0, 0.08]);
});

test('setBeat coerces to a number in 0..40', () => {
  const { engine } = makeEngine();
  for (const [given, stored] of [['x', 0], [null, 0], [{}, 0], [NaN, 0], [55, 40], [-3, 0], ['12', 12], [6.5, 6.5]]) {
    engine.setBeat(given);
    assert.equal(engine.beat, stored, `setBeat(${String(given)})`);
  }
});

test('beat modes set the ears and the isochronic gate', () => {
  const { engine } = makeEngine();
  engine.setBeatMode('isochronic');
  engine.engage();
  const carrier = engine.nodes.voiceNodes[0];
  assert.equal(targetOf(carrier.beatEars.gR.gain), 0);
  assert.equal(targetOf(carrier.gate.depth.gain), 0); // beat 0: no gating
  engine.setBeat(6);
  assert.equal(targetOf(carrier.gate.gate.gain), 0.5);
  assert.equal(targetOf(carrier.gate.depth.gain), 0.5);
  assert.equal(targetOf(carrier.gate.lfo.frequency), 6);
  assert.equal(targetOf(carrier.main[1].frequency), 136.1);
  engine.setBeatMode('binaural');
  engine.setBeat(10);
  assert.equal(targetOf(carrier.beatEars.pL.pan), -1);
  assert.equal(targetOf(carrier.beatEars.pR.pan), 1);
  assert.equal(targetOf(carrier.gate.depth.gain), 0);
  assert.ok(Math.abs(targetOf(carrier.main[1].frequency) - 146.1) < 1e-9);
  engine.setBeatMode('sideways');
  assert.equal(engine.beatMode, 'binaural');
});

test('setSculpt keeps 16 clamped partials and never an all-silent wave', () => {
  const { engine } = makeEngine();
  engine.setSculpt(new Array(16).fill(0));
  assert.deepEqual(engine.sculpt, [0.01, ...new Array(15).fill(0)]);
  engine.setSculpt([2, -1, 0.5, ...new Array(20).fill(0.2)]);
  assert.equal(engine.sculpt.length, 16);
  assert.deepEqual(engine.sculpt.slice(0, 3), [1, 0, 0.5]);
  engine.setVoice(2, { wave: 'sculpt' });
  engine.engage();
  const osc = engine.nodes.voiceNodes[2].main[0];
  engine.setSculpt([1, 0.3]);
  assert.equal(osc.periodicWave, engine._waves.sculpt);
  assert.deepEqual(Array.from(osc.periodicWave.imag), [0, 1, 0.3].map(Math.fround));
});

test('the carrier stays ducked under the real pad', () => {
  const { engine } = makeEngine();
  engine.engage();
  engine.prophetReal = true;
  const gain = engine.nodes.voiceNodes[0].gain.gain;
  const calls = gain.calls.length;
  engine.setVoice(0, { level: 0.8 });
  assert.equal(engine.voices[0].level, 0.8);
  assert.equal(gain.calls.length, calls);
  engine.prophetReal = false;
  engine.setVoice(1, { on: false });
  assert.equal(targetOf(engine.nodes.voiceNodes[1].gain.gain), 0);
});

test('the filter law follows breath, the cycle multiplier and the adaptive aperture', () => {
  const { engine } = makeEngine();
  engine.engage();
  const f = engine.nodes.filter.frequency;
  engine.setBreath(1);
  const [hz, at, tau] = lastCall(f).args;
  assert.ok(Math.abs(hz - 2600 * 1.32) < 1e-9);
  assert.deepEqual([at, tau], [0, 0.25]);
  assert.ok(Math.abs(targetOf(engine.nodes.breathGain.gain) - 1.26) < 1e-12);
  assert.equal(engine.setAdaptiveAperture(0.1), 0.45);
  assert.ok(Math.abs(targetOf(f) - 2600 * 1.32 * 0.45) < 1e-9);
  engine.setCutoff(50);
  assert.equal(targetOf(f), 80);
});

test('figure notes, clicks and bells are dropped when they may not sound', () => {
  const { engine, ctx } = makeEngine();
  engine.bell(196);
  engine.figureNote(440);
  engine.clickTick(true);
  assert.equal(ctx.created.length, 1);
  engine.engage();
  engine.standby();
  const count = ctx.created.length;
  engine.figureNote(440);
  engine.clickTick();
  assert.equal(ctx.created.length, count);
  engine.bell(196, 0.5, 0.12); // a bell sounds at standby
  const oscs = ctx.created.slice(count).filter((nd) => nd.kind === 'oscillator');
  assert.deepEqual(oscs.map((o) => o.frequency.value), [196, 196 * 2.01, 588]);
  assert.deepEqual(oscs.map((o) => [o.startedAt, o.stoppedAt]), new Array(3).fill([0.5, 2.3]));
});

test('a click at level 0 still schedules, with a peak of 0.0002', () => {
  const { engine, ctx } = makeEngine();
  engine.engage();
  assert.equal(engine.setClickLevel(0), 0);
  const count = ctx.created.length;
  engine.clickTick();
  const gain = ctx.created.slice(count).find((nd) => nd.kind === 'gain');
  assert.deepEqual(lastCall(gain.gain, 'linearRampToValueAtTime').args, [0.0002, 0.004]);
  assert.ok(gain.outputs.includes(engine.nodes.master));
});

test('state chosen before the build that nodes do not carry is applied by the build', () => {
  const { engine } = makeEngine();
  engine.setShimmer(0.5);
  engine.setAdaptiveGain(0.2);
  engine.setBeatMode('isochronic');
  engine.setBeat(6);
  engine.engage();
  const n = engine.nodes;
  assert.equal(targetOf(n.shimmerGain.gain), 0.5 * 0.085);
  assert.equal(targetOf(n.adaptiveGain.gain), 0.4);
  const carrier = n.voiceNodes[0];
  assert.equal(carrier.gate.lfo.frequency.value, 6);
  assert.equal(targetOf(carrier.gate.depth.gain), 0.5);
  assert.equal(targetOf(carrier.beatEars.gR.gain), 0);
  assert.equal(targetOf(carrier.beatEars.pL.pan), 0);
});

test('the looper, tape, line-in and played-voice operations that need no sound answer before the build', async () => {
  const { engine } = makeEngine();
  assert.equal(engine.previewCapture(null), false);
  assert.equal(engine.stopTape(), null);
  assert.equal(engine.taping, false);
  assert.equal(engine.looperArmPlayed(2, 6), false);
  assert.equal(engine.looperUndo(), 0);
  assert.deepEqual(engine.looperLayers(), []);
  assert.equal(engine.playedNoteOn('kbd:a:1:0', 60), false);
  assert.deepEqual(engine.midiFreqs(), []);
  assert.equal(engine.inputMeter(), 0);
  await assert.rejects(engine.listInputDevices(), /Input permission is required before listing devices\./);
  engine.setBedLevel(0.5);
  assert.equal(engine.bedLevel, 0.5);
  assert.equal(engine.setFreezeLevel(3), 1.5);
  assert.deepEqual(engine.setFreezeTapeSemitones(3.4), { ok: true, semitones: 3, reason: null });
  assert.ok(Math.abs(engine.freezeTapeRate - 2 ** 0.25) < 1e-12);
  assert.equal(engine.setFreezeMode('lock', 2), 'lock');
  assert.equal(engine.freezeTapeSemitones, 0);
  assert.deepEqual(engine.setFreezeTapeSemitones(5), { ok: false, semitones: 0, reason: 'AVAILABLE IN FREE - LOCK HOLDS TIME' });
  assert.equal(engine.setFreezeMode('anything'), 'free');
  assert.throws(() => engine.setFreezeRoom('outside'), /unknown freeze room mode: outside/);
  assert.throws(() => engine.setPlayedInstrument('kazoo'), /unknown played instrument: kazoo/);
  assert.equal(engine.setPlayedInstrument('steinway'), 'steinway');
  let hooked = 0;
  engine.onLooperChange = () => { hooked++; throw new Error('hook fault'); };
  engine.looperClear();
  assert.equal(hooked, 1);
  assert.equal(engine.nodes, null); // none of these needed sound
});

// Each press of TUNE derives the voices from their untransposed frequencies, so no rounding
// carries into the next.
test('setMasterTune never drifts: every step is taken from the untransposed frequency', () => {
  const { engine } = makeEngine();
  engine.setVoice(0, { freq: 1000 });
  for (let st = 1; st <= 12; st++) engine.setMasterTune(st);
  assert.equal(engine.voices[0].freq, 2000);
  engine.setMasterTune(0);
  assert.equal(engine.voices[0].freq, 1000);
  for (let k = 0; k < 20; k++) for (const st of [1, 1.05, 0.05, 0]) engine.setMasterTune(st);
  assert.equal(engine.voices[1].freq, 204.15);
  // A voice held at the engine's edge comes back where it was.
  engine.setVoice(2, { freq: 25 });
  engine.setMasterTune(-12);
  assert.equal(engine.voices[2].freq, 20);
  engine.setMasterTune(0);
  assert.equal(engine.voices[2].freq, 25);
  // A voice set under a tune, and a tune value stored as a recipe does, are the new bases.
  engine.setMasterTune(12);
  engine.setVoice(0, { freq: 3000 });
  engine.setMasterTune(0);
  assert.equal(engine.voices[0].freq, 1500);
  engine.setVoice(1, { freq: 880 });
  engine.masterTune = 12;
  engine.setMasterTune(0);
  assert.equal(engine.voices[1].freq, 440);
});
