// AudioEngine: the live instrument. One audio context, one fixed graph that every sounding
// thing passes through, built lazily on the first operation that needs sound.
//
// The context factory (`new AudioEngine({ createContext })`):
// - `createContext()` returns a fresh BaseAudioContext: an AudioContext for the live
//   instrument (the default, at the device's rate), or an OfflineAudioContext to render the
//   same graph. It is called once, by the first building operation, which on a page is an
//   operator's gesture. The engine keeps the context for its life and never closes it.
// - The engine uses only the standard factory methods (createGain, createOscillator,
//   createStereoPanner, createBiquadFilter, createWaveShaper, createConvolver, createDelay,
//   createDynamicsCompressor, createAnalyser, createBuffer, createBufferSource,
//   createPeriodicWave, decodeAudioData), `currentTime`, `sampleRate`, `destination`,
//   `state` and `resume()`. All changes are scheduled from `currentTime`.
// - An offline context (one with `startRendering`) is never resumed by `engage`: the caller
//   builds the graph (`engage()` or `_build()`), schedules with `ctx.suspend(t)` to act at
//   time t, and renders. The sample rate is the context's; nothing depends on it.
// Other options: `warn(message)` (default console.warn), `random()` (the breath-air noise,
// default Math.random), `mediaDevices` (the line-in's platform, default
// navigator.mediaDevices), `fetcher(url)` (how bank anchors are fetched, default the page's
// fetch), `tapeLimitSeconds` (the tape's cap, default and at most TAPE_MAX_SECONDS) and
// `loopLimitSeconds` (a freeze take's cap, default and at most LOOP_CAPTURE_MAX_SECONDS).
//
// Operation modules beside this one (audio/*.js, field-library.js, material-ops.js) reach the
// engine through its public fields and these internals: `_build()` builds the graph if
// needed and returns `nodes`; `params` schedules AudioParam changes (to/set/linear/exp/
// cancel) and drops non-finite values; `_warn(key, message)` warns once per key; `_waves`
// holds the context's periodic waves; `_pad` is the real pad {source, gain, anchor {freq}}
// while it stands in for the carrier.
//
// Setters ignore a non-finite number (NaN, ±Infinity, a string that does not convert) with
// one warning per operation, so no such value reaches a node.
import {
  RAMP, SHIMMER_SCALE, MASTER_ENGAGED, BEAT_MODES, STEM_NAMES,
} from './constants.js';
import { engineState } from './state.js';
import { ParamGuard, toFinite } from './param-guard.js';
import { buildGraph } from './graph.js';
import { loadTapWorklet } from './loop/taps.js';
import { isOffline } from './worklet-modules.js';
import { IdleBranches } from './idle-branches.js';
import { honourPending, applyFilter, applyPlayRouting, rampMaster } from './laws.js';
import { cleanPatch, moveVoice, applyDetune, transposed, untransposed, cleanSculpt, applySculpt } from './voices/voices.js';
import {
  glideChord, applySuiteRamp, applySuiteSpread, applySuiteWave, applyBass, applyStem,
  playFigureNote, playClick,
} from './voices/suite-pool.js';
import { coerceBeat, applyBeat, applyBeatMode } from './voices/beat.js';
import { cleanStep, applyStep, releaseStep, ringBell } from './perf.js';
import { followAmplitude, visualVoicesOf, coherenceOf } from './analysis.js';
import { softClipCurve, wetGain, dryGainFor } from './curves.js';
import * as later from './deferred-ops.js';
import * as field from './material/field-library.js';
import * as material from './material/material-ops.js';
import * as looper from './loop/looper.js';
import * as tape from './loop/tape.js';
import * as played from './input/played-voices.js';
import * as lineIn from './input/line-in.js';
import { createCompatibleAudioDecoder } from './material/audio-asset.js';
import { clamp } from '../util/numbers.js';

export { SUITE_LEVELS } from './constants.js';
export { shimmerHz, dryGainFor, wetGain, softClipCurve, waveMakeup } from './curves.js';
export { TAPE_MAX_SECONDS } from './loop/tape.js';

function defaultContext() {
  const Ctor = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!Ctor) throw new Error('Web Audio is not available');
  return new Ctor();
}

export class AudioEngine {
  constructor({
    createContext = defaultContext, warn = (m) => console.warn(m), random = Math.random,
    mediaDevices, fetcher, tapeLimitSeconds = tape.TAPE_MAX_SECONDS, loopLimitSeconds = looper.LOOP_CAPTURE_MAX_SECONDS,
  } = {}) {
    this._createContext = createContext;
    this._log = warn;
    this._random = random;
    this._warned = new Set();
    this.params = new ParamGuard((key, message) => this._warn(key, message));

    Object.assign(this, engineState());
    if (mediaDevices !== undefined) this._mediaDevices = mediaDevices;
    if (fetcher) this._decoder = createCompatibleAudioDecoder({ fetcher });
    this.tapeLimitSeconds = tapeLimitSeconds;
    this.loopLimitSeconds = loopLimitSeconds;
    this.tapeNotice = null;
    this.onTapeFull = null;
    this.onInputLost = null;
    this.looperNotice = null;
    this._cycle = null;
    this._tape = null;
    this._input = null;
    this._played = new Map();
    this._idle = null;
  }

  // --- internals -----------------------------------------------------------------------

  _warn(key, message) {
    if (this._warned.has(key)) return;
    this._warned.add(key);
    try { this._log(`AudioEngine: ${message}`); } catch {}
  }

  // The finite number an operation was given, or null (then the call is ignored).
  _num(op, value) {
    const n = toFinite(value);
    if (n === null) this._warn(op, `${op} ignored a non-finite value: ${String(value)}`);
    return n;
  }

  // A stored field as the build reads it: its default when someone wrote a non-finite value.
  _sane(label, value, fallback) {
    const n = toFinite(value);
    if (n !== null) return n;
    this._warn(`build:${label}`, `build used the default for a non-finite ${label}: ${String(value)}`);
    return fallback;
  }

  _now() { return this.ctx.currentTime; }

  _build() {
    if (this.nodes) return this.nodes;
    const ctx = this._createContext();
    const built = buildGraph(this, ctx);
    // Taps opened once this has loaded hear on the audio thread; until then, script processors.
    loadTapWorklet(ctx, { onError: (m) => this._warn('tap', m) });
    this.ctx = ctx;
    this._waves = built.waves;
    this._waveData = built.waveData;
    this._spectrumData = built.spectrumData;
    this.nodes = built.nodes;
    // Live only: silent branches leave the pull. An offline print keeps every node in it.
    if (!isOffline(ctx)) {
      this._idle = new IdleBranches(() => ctx.currentTime, (key, message) => this._warn(key, message));
      for (const b of built.branches) this._idle.add(b);
      this.params.observer = this._idle;
    }
    this._honourPending();
    return this.nodes;
  }

  _honourPending() { honourPending(this); }
  _applyFilter() { applyFilter(this); }
  _applyPlayRouting() { applyPlayRouting(this); }
  _rampMaster(target, ramp) { rampMaster(this, target, ramp); }

  _rampOf(op, ramp) {
    const r = toFinite(ramp);
    if (r === null || r < 0) {
      this._warn(op, `${op} used the default ramp for ${String(ramp)}`);
      return RAMP;
    }
    return r;
  }

  // --- operations, in their documented order -----------------------------------------------

  engage(ramp = RAMP) {
    const r = this._rampOf('engage', ramp);
    this._build();
    if (!isOffline(this.ctx) && this.ctx.state === 'suspended' && typeof this.ctx.resume === 'function') {
      Promise.resolve(this.ctx.resume()).catch((e) => this._warn('resume', `the audio context did not resume: ${e && e.message}`));
    }
    this.engaged = true;
    this._rampMaster(MASTER_ENGAGED, r);
  }

  standby(ramp = RAMP) {
    const r = this._rampOf('standby', ramp);
    this.engaged = false;
    if (this.nodes) this._rampMaster(0, r);
  }

  bell(freq, delay = 0, level = 0.11) {
    const f = this._num('bell', freq);
    const d = this._num('bell', delay);
    const l = this._num('bell', level);
    if (!this.nodes || f === null || d === null || l === null) return;
    ringBell(this, f, d, clamp(l, 0, 1));
  }

  setVoice(i, patch) {
    const index = toFinite(i);
    if (index === null || !Number.isInteger(index) || index < 0 || index >= this.voices.length) {
      this._warn('setVoice', `setVoice ignored voice index ${String(i)}`);
      return;
    }
    moveVoice(this, index, cleanPatch(this, patch));
  }

  setSuiteSpread(v) {
    const n = this._num('setSuiteSpread', v);
    if (n === null) return;
    this.suiteSpread = clamp(n, 0, 1);
    applySuiteSpread(this);
  }

  setSuiteChord(freqs, glide = 1.8, bloom = false) {
    const list = Array.isArray(freqs) ? freqs.slice(0, 5).map(toFinite) : null;
    const g = this._num('setSuiteChord', glide);
    if (!list || list.some((f) => f === null) || g === null) {
      this._warn('setSuiteChord', `setSuiteChord ignored a chord that is not a list of finite numbers: ${String(freqs)}`);
      return;
    }
    const previous = this.suiteFreqs.slice();
    this.suiteFreqs = list;
    if (!this.nodes) {
      this._pendingChord = list.slice();
      return;
    }
    glideChord(this, previous, list, g, !!bloom);
  }

  setSuiteWave(wave) {
    this.suiteWave = String(wave);
    applySuiteWave(this);
  }

  setSuiteActive(on) {
    this.suiteActive = !!on;
    if (!this.suiteActive) {
      this.suiteFreqs = [];
      this._pendingChord = null;
    }
    applySuiteRamp(this);
  }

  setBassNote(freq) {
    if (freq === null || freq === undefined || freq === 0) {
      this.bassFreq = null;
    } else {
      const f = this._num('setBassNote', freq);
      if (f === null) return;
      this.bassFreq = f > 0 ? f : null;
    }
    applyBass(this);
  }

  figureNote(freq, dur = 0.5, level = 1) {
    if (!this.nodes || !this.engaged) return;
    const f = this._num('figureNote', freq);
    const d = this._num('figureNote', dur);
    const l = this._num('figureNote', level);
    if (f === null || d === null || l === null) return;
    playFigureNote(this, f, Math.max(0, d), l);
  }

  setStemVolume(name, v) {
    if (!STEM_NAMES.includes(name)) {
      this._warn('setStemVolume.name', `setStemVolume ignored the unknown stem ${String(name)}`);
      return;
    }
    const n = this._num('setStemVolume', v);
    if (n === null) return;
    this.stems[name] = n;
    applyStem(this, name);
  }

  clickTick(accent = false) {
    if (!this.nodes || !this.engaged) return;
    playClick(this, !!accent);
  }

  setClickLevel(v) {
    const n = this._num('setClickLevel', v);
    if (n !== null) this.clickLevel = clamp(n, 0, 1);
    return this.clickLevel;
  }

  setPlayLevel(v) {
    const n = this._num('setPlayLevel', v);
    if (n === null) return this.playLevel;
    this.playLevel = clamp(n, 0, 1.5);
    this._applyPlayRouting();
    return this.playLevel;
  }

  setBeat(b) {
    this.beat = coerceBeat(b);
    applyBeat(this);
  }

  setBeatMode(mode) {
    if (!BEAT_MODES.includes(mode)) return;
    this.beatMode = mode;
    applyBeatMode(this);
    this.setBeat(this.beat);
  }

  setDetune(cents) {
    const n = this._num('setDetune', cents);
    if (n === null) return;
    this.detune = n;
    applyDetune(this);
  }

  setDrive(d) {
    const n = this._num('setDrive', d);
    if (n === null) return;
    this.drive = n;
    if (this.nodes) this.nodes.shaper.curve = softClipCurve(n);
  }

  setCutoff(hz) {
    const n = this._num('setCutoff', hz);
    if (n === null) return;
    this.cutoff = n;
    this._applyFilter();
  }

  setResonance(q) {
    const n = this._num('setResonance', q);
    if (n === null) return;
    this.resonance = n;
    if (this.nodes) this.params.to(this.nodes.filter.Q, n, this._now(), 0.1, 'resonance');
  }

  setChamber(v) {
    const n = this._num('setChamber', v);
    if (n === null) return;
    this.chamber = n;
    if (!this.nodes) return;
    this.params.to(this.nodes.chamberGain.gain, wetGain(n), this._now(), 0.2, 'chamber');
    this.params.to(this.nodes.dryGain.gain, dryGainFor(n), this._now(), 0.2, 'chamber');
  }

  setEcho(v) {
    const n = this._num('setEcho', v);
    if (n === null) return;
    this.echo = n;
    if (this.nodes) this.params.to(this.nodes.echoGain.gain, n, this._now(), 0.2, 'echo');
  }

  setEchoTime(seconds) {
    const n = this._num('setEchoTime', seconds);
    if (n === null) return;
    this.echoTime = n;
    if (this.nodes) this.params.to(this.nodes.echoDelay.delayTime, clamp(n, 0, 2), this._now(), 0.1, 'echoTime');
  }

  setShimmer(v) {
    const n = this._num('setShimmer', v);
    if (n === null) return;
    this.shimmer = clamp(n, 0, 1);
    if (this.nodes) this.params.to(this.nodes.shimmerGain.gain, this.shimmer * SHIMMER_SCALE, this._now(), 0.5, 'shimmer');
  }

  setBalance(v) {
    const n = this._num('setBalance', v);
    if (n === null) return this.balance;
    this.balance = clamp(n, -1, 1);
    this._applyPlayRouting();
    return this.balance;
  }

  setMasterLevel(v) {
    const n = this._num('setMasterLevel', v);
    if (n === null) return this.masterLevel;
    this.masterLevel = clamp(n, 0, 1);
    if (this.nodes) this.params.to(this.nodes.masterOut.gain, this.masterLevel, this._now(), 0.08, 'masterLevel');
    return this.masterLevel;
  }

  setAdaptiveGain(g) {
    const n = this._num('setAdaptiveGain', g);
    if (n === null) return;
    this.adaptiveGain = clamp(n, 0.4, 1);
    if (this.nodes) this.params.to(this.nodes.adaptiveGain.gain, this.adaptiveGain, this._now(), 0.4, 'adaptiveGain');
  }

  setAdaptiveAperture(mul) {
    const n = this._num('setAdaptiveAperture', mul);
    if (n === null) return this.adaptiveCutoffMul;
    this.adaptiveCutoffMul = clamp(n, 0.45, 1);
    this._applyFilter();
    return this.adaptiveCutoffMul;
  }

  bloomShimmer(target, delay = 5, ramp = 8) {
    const t = this._num('bloomShimmer', target);
    const d = this._num('bloomShimmer', delay);
    const r = this._num('bloomShimmer', ramp);
    if (t === null || d === null || r === null) return;
    this.shimmer = clamp(t, 0, 1);
    if (!this.nodes) return;
    const g = this.nodes.shimmerGain.gain;
    const now = this._now();
    this.params.cancel(g, now);
    this.params.set(g, 0, now, 'bloomShimmer');
    this.params.to(g, this.shimmer * SHIMMER_SCALE, now + Math.max(0, d), Math.max(0, r) / 3, 'bloomShimmer');
  }

  setMasterTune(st) {
    const n = this._num('setMasterTune', st);
    if (n === null) return;
    const next = clamp(n, -24, 24);
    if (next === this.masterTune) return;
    const bases = untransposed(this);
    this.masterTune = next;
    bases.forEach((base, i) => this.setVoice(i, { freq: transposed(base, next) }));
    this._tuneBase = { tune: next, voices: bases.map((base, i) => ({ base, freq: this.voices[i].freq })) };
  }

  setChamberIR(...a) { return material.setChamberIR(this, ...a); }

  setSculpt(partials) {
    if (!Array.isArray(partials)) {
      this._warn('setSculpt', 'setSculpt ignored a value that is not a list');
      return;
    }
    const list = partials.slice(0, 16).map(toFinite);
    if (list.some((v) => v === null)) {
      this._warn('setSculpt', 'setSculpt ignored a list with a non-finite partial');
      return;
    }
    this.sculpt = cleanSculpt(list);
    applySculpt(this);
  }

  ambienceAdd(...a) { return field.ambienceAdd(this, ...a); }
  ambienceRemove(...a) { return field.ambienceRemove(this, ...a); }
  ambienceSetLevel(...a) { return field.ambienceSetLevel(this, ...a); }
  ambienceClear(...a) { return field.ambienceClear(this, ...a); }
  ambienceList(...a) { return field.ambienceList(this, ...a); }
  setProphetReal(...a) { return material.setProphetReal(this, ...a); }
  strike(...a) { return material.strike(this, ...a); }

  bedFromBuffer(buf, name = 'capture') { return later.startBed(this, buf, name); }
  loadBed(bytes, name = 'bed') { return later.loadBed(this, bytes, name); }
  stopBed() { later.stopBed(this); }

  setBedLevel(v) {
    const n = this._num('setBedLevel', v);
    if (n !== null) later.setBedLevel(this, n);
  }

  openInput(deviceId) { return lineIn.openInput(this, deviceId); }
  listInputDevices() { return lineIn.listInputDevices(this); }
  closeInput() { lineIn.closeInput(this); }
  inputMeter() { return lineIn.inputMeter(this); }

  captureInput(seconds = 3) { return lineIn.captureInput(this, seconds); }
  previewCapture(buf, level = 0.85) { return later.previewCapture(this, buf, level); }
  stopPreview() { later.stopPreview(this); }
  get previewing() { return !!this._preview; }
  startTape(owner = null) { return tape.startTape(this, owner); }
  get taping() { return !!this._tape; }
  stopTape() { return tape.stopTape(this); }
  setFreezeMode(mode, barLen = null) { return looper.setFreezeMode(this, mode, barLen); }
  get freezeCycleBars() { return looper.freezeCycleBars(this); }
  get freezeArmed() { return looper.freezeArmed(this); }
  get freezePendingStop() { return looper.freezePendingStop(this); }
  looperArm(barLen = null) { return looper.looperArm(this, barLen); }
  looperArmPlayed(barLen, bars, startDelay = barLen) { return looper.looperArmPlayed(this, barLen, bars, startDelay); }
  looperClear() { looper.looperClear(this); }
  looperUndo() { return looper.looperUndo(this); }

  setFreezeLevel(v) {
    const n = this._num('setFreezeLevel', v);
    return n === null ? this.freezeLevel : looper.setFreezeLevel(this, n);
  }

  get freezeTapeRate() { return 2 ** (this.freezeTapeSemitones / 12); }
  setFreezeTapeSemitones(n) { return looper.setFreezeTapeSemitones(this, n); }
  looperLayers() { return looper.looperLayers(this); }
  get looperRecording() { return !!this._capture; }
  get looperCaptureSource() { return this._capture ? this._capture.source : null; }
  get looperCount() { return this._layers.length; }

  setInputLevel(v) {
    const n = this._num('setInputLevel', v);
    if (n !== null) later.setInputLevel(this, n);
  }

  waveFromBuffer(buf) { return later.waveFromBuffer(this, buf); }
  waveFromRecording(bytes) { return later.waveFromRecording(this, bytes); }
  chamberFromBuffer(buf) { later.chamberFromBuffer(this, buf); }
  chamberFromRecording(bytes) { return later.chamberFromRecording(this, bytes); }

  setPlayedInstrument(id) { return later.setPlayedInstrument(this, id); }
  setPlayMode(mode) { return later.setPlayMode(this, mode); }
  setFreezeMonitor(mode) { return looper.setFreezeMonitor(this, mode); }
  setFreezeRoom(mode) { return looper.setFreezeRoom(this, mode); }

  playedNoteOn(id, note, velocity = 0.8) { return played.playedNoteOn(this, id, note, velocity); }
  playedNoteOff(id) { return played.playedNoteOff(this, id); }
  releasePlayedVoices() { played.releasePlayedVoices(this); }
  midiNoteOn(note, velocity = 0.8) { return this.playedNoteOn(`legacy:${note}`, note, velocity); }
  midiNoteOff(note) { return this.playedNoteOff(`legacy:${note}`); }
  midiFreqs() { return played.playedFreqs(this); }

  applyPerf(p, stepDur = 0.25) {
    if (!this.nodes) return;
    if (p === null || p === undefined) {
      releaseStep(this);
      return;
    }
    if (typeof p !== 'object') return;
    const dur = this._num('applyPerf', stepDur);
    applyStep(this, cleanStep(this, p), dur === null ? 0.25 : Math.max(0, dur));
  }

  setBreath(value01) {
    const v = this._num('setBreath', value01);
    if (v === null) return;
    this.breath = v;
    const n = this.nodes;
    if (!n) return;
    const now = this._now();
    this.params.to(n.breathGain.gain, 0.79 + 0.47 * v, now, 0.2, 'breath');
    this.params.to(n.noiseGain.gain, (0.002 + 0.012 * v) * this.stems.air, now, 0.3, 'breath.air');
    this._applyFilter();
  }

  update() {
    if (this._idle) this._idle.tick();
    return followAmplitude(this);
  }

  getWaveform() {
    if (!this.nodes) return null;
    this.nodes.analyser.getFloatTimeDomainData(this._waveData);
    return this._waveData;
  }

  getSpectrum() {
    if (!this.nodes) return null;
    this.nodes.analyser.getByteFrequencyData(this._spectrumData);
    return this._spectrumData;
  }

  activeVoices() { return this.voices.filter((v) => v.on); }
  visualVoices() { return visualVoicesOf(this); }
  coherence() { return coherenceOf(this.voices); }

  // The device the line-in actually opened (null while closed), and whether the tape stopped
  // catching at its cap (the take is kept until stopTape).
  get inputDeviceId() { return this._input ? this._input.deviceId : null; }
  get tapeFull() { return !!this._tape && this._tape.full; }
  // Who started the running take, and its end at this moment with every frame up to it.
  get tapeOwner() { return tape.tapeOwner(this); }
  endTape() { return tape.endTape(this); }

  // Which silent branches are out of the live pull now: [{name, asleep}] (empty offline).
  idleBranches() { return this._idle ? this._idle.view() : []; }
}
