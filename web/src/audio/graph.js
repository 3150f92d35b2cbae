// Building the live graph from the engine's stored state (steps 2–16; the engine runs step 17).
// Every value read here went through a setter's check, but fields are public, so each is read
// through `pick`, which falls back to the default for anything non-finite.
import { LIMITER, POOL_SIZE } from './constants.js';
import { softClipCurve, dryGainFor, wetGain, shimmerHz, ceilingCurve, CEILING } from './curves.js';
import { makeWaves } from './voices/waves.js';
import { buildStack, gainNode, oscillator, panner, lfo, kRate } from './voices/stack.js';
import { routingTargets, routingStateOf } from './routing.js';
import { buildImpulse } from './chamber/chamber.js';
import { LiveChamber } from './chamber/live-chamber.js';

function filterNode(ctx, type, freq, q) {
  const f = ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = freq;
  if (q !== undefined) f.Q.value = q;
  return f;
}

function noiseBuffer(ctx, random) {
  const len = Math.max(1, Math.floor(2 * ctx.sampleRate));
  const buf = ctx.createBuffer(1, len, ctx.sampleRate);
  const data = buf.getChannelData(0);
  for (let i = 0; i < len; i++) data[i] = random() * 2 - 1;
  return buf;
}

export function buildGraph(engine, ctx) {
  const pick = (label, value, fallback) => engine._sane(label, value, fallback);
  const stems = engine.stems;
  const detune = pick('detune', engine.detune, 8);
  const beat = pick('beat', engine.beat, 0);
  const sculpt = (Array.isArray(engine.sculpt) ? engine.sculpt : [1]).map((v) => pick('sculpt', v, 0));
  const waves = makeWaves(ctx, sculpt);
  const routing = routingTargets({
    ...routingStateOf(engine),
    balance: pick('balance', engine.balance, 0),
    playLevel: pick('playLevel', engine.playLevel, 1),
  });
  const n = {};

  // Stem and bus gains.
  n.bankGain = gainNode(ctx, pick('stems.pedal', stems.pedal, 1));
  n.suiteGain = gainNode(ctx, 0);
  n.bassGain = gainNode(ctx, 0);
  n.figureGain = gainNode(ctx, 1);
  n.synthBus = gainNode(ctx, 1);
  for (const g of [n.bankGain, n.suiteGain, n.bassGain, n.figureGain]) g.connect(n.synthBus);
  n.sum = gainNode(ctx, 1);
  n.playGain = gainNode(ctx, routing.played);
  n.playGain.connect(n.sum);
  n.sourceBus = gainNode(ctx, 1);
  n.bedGain = gainNode(ctx, 0);
  n.inputGain = gainNode(ctx, 0);
  n.ambGain = gainNode(ctx, 1);
  for (const g of [n.bedGain, n.inputGain, n.ambGain]) g.connect(n.sourceBus);
  n.fieldGate = gainNode(ctx, routing.field);
  n.synthBus.connect(n.fieldGate);
  n.sourceBus.connect(n.fieldGate);
  n.fieldGate.connect(n.sum);

  // Bass.
  n.bassOsc = oscillator(ctx, 'sine', 68);
  n.bassOsc.connect(n.bassGain);
  n.bassOsc.start();

  // Chain and master.
  n.filter = filterNode(ctx, 'lowpass', pick('cutoff', engine.cutoff, 2600), pick('resonance', engine.resonance, 0.8));
  // The aperture follows the breath ten times a second: coefficients once a quantum, not
  // once a sample while every move glides.
  kRate(n.filter.frequency);
  kRate(n.filter.Q);
  n.shaper = ctx.createWaveShaper();
  n.shaper.curve = softClipCurve(pick('drive', engine.drive, 1.15));
  n.shaper.oversample = '4x';
  n.breathGain = gainNode(ctx, 1);
  n.analyser = ctx.createAnalyser();
  n.analyser.fftSize = 2048;
  n.analyser.smoothingTimeConstant = 0.85;
  n.master = gainNode(ctx, 0);
  n.limiter = ctx.createDynamicsCompressor();
  n.limiter.threshold.value = LIMITER.threshold;
  n.limiter.knee.value = LIMITER.knee;
  n.limiter.ratio.value = LIMITER.ratio;
  n.limiter.attack.value = LIMITER.attack;
  n.limiter.release.value = LIMITER.release;

  // Chamber with its modulated pre-delay and wandering wet return.
  const chamber = pick('chamber', engine.chamber, 0.32);
  n.chamberGain = gainNode(ctx, wetGain(chamber));
  n.dryGain = gainNode(ctx, dryGainFor(chamber));
  n.preDelay = ctx.createDelay(0.2);
  n.preDelay.delayTime.value = 0.022;
  n.preDelayLfo = lfo(ctx, 0.15, 0.006, n.preDelay.delayTime);
  n.wetPan = panner(ctx, 0);
  n.wetPanLfo = lfo(ctx, 0.05, 0.35, n.wetPan.pan, { slow: true });

  // Echo.
  n.echoDelay = ctx.createDelay(2.0);
  n.echoDelay.delayTime.value = Math.min(2, Math.max(0, pick('echoTime', engine.echoTime, 0.375)));
  n.echoFilter = filterNode(ctx, 'lowpass', 2800, 1);
  n.echoFeedback = gainNode(ctx, 0.38);
  n.echoGain = gainNode(ctx, pick('echo', engine.echo, 0.18));

  // Live and frozen buses.
  n.liveBus = gainNode(ctx, routing.live);
  n.freezeBus = gainNode(ctx, pick('freezeLevel', engine.freezeLevel, 1));
  n.liveBus.connect(n.master);
  n.freezeBus.connect(n.master);

  n.sum.connect(n.filter);
  n.filter.connect(n.shaper);
  n.shaper.connect(n.breathGain);
  n.breathGain.connect(n.dryGain);
  n.dryGain.connect(n.liveBus);
  n.breathGain.connect(n.preDelay);
  n.chamber = new LiveChamber(ctx, n.preDelay, n.wetPan, buildImpulse(ctx), { onError: (m) => engine._warn('chamber', m) });
  // The node the room's impulse sounds through first (the whole room offline).
  Object.defineProperty(n, 'convolver', { get: () => n.chamber.convolver, enumerable: true });
  n.wetPan.connect(n.chamberGain);
  n.chamberGain.connect(n.liveBus);
  n.breathGain.connect(n.echoDelay);
  n.echoDelay.connect(n.echoFilter);
  n.echoFilter.connect(n.echoFeedback);
  n.echoFeedback.connect(n.echoDelay);
  n.echoFilter.connect(n.echoGain);
  n.echoGain.connect(n.liveBus);

  n.adaptiveGain = gainNode(ctx, 1);
  n.masterOut = gainNode(ctx, pick('masterLevel', engine.masterLevel, 1));
  n.master.connect(n.analyser);
  n.analyser.connect(n.adaptiveGain);
  n.adaptiveGain.connect(n.masterOut);
  n.masterOut.connect(n.limiter);
  // The limiter's overs bend under full scale on their way out (and into every take).
  n.ceilingIn = gainNode(ctx, 1 / CEILING.span);
  n.ceiling = ctx.createWaveShaper();
  n.ceiling.curve = ceilingCurve();
  n.limiter.connect(n.ceilingIn);
  n.ceilingIn.connect(n.ceiling);
  n.ceiling.connect(ctx.destination);

  // The bank: voice A is the carrier.
  const stackOpts = { waves, detune, beat };
  n.voiceNodes = engine.voices.map((v, i) => {
    const freq = pick('voice.freq', v.freq, 136.1);
    const st = buildStack(ctx, n.bankGain, v.wave, freq, i === 0, { ...stackOpts, driftSeed: 0 });
    st.gain.gain.value = v.on ? pick('voice.level', v.level, 0) : 0;
    st.userPan.pan.value = Math.max(-1, Math.min(1, pick('voice.pan', v.pan, 0)));
    return st;
  });

  // The suite pool.
  const spread = pick('suiteSpread', engine.suiteSpread, 0.5);
  n.suiteNodes = [];
  for (let i = 0; i < POOL_SIZE; i++) {
    const st = buildStack(ctx, n.suiteGain, engine.suiteWave, 220, false, { ...stackOpts, driftSeed: i });
    st.userPan.pan.value = spread * ((i / 4) * 2 - 1);
    n.suiteNodes.push(st);
  }

  // Breath air.
  n.noiseSource = ctx.createBufferSource();
  n.noiseSource.buffer = noiseBuffer(ctx, engine._random);
  n.noiseSource.loop = true;
  n.noiseFilter = filterNode(ctx, 'bandpass', 750, 0.7);
  n.noiseGain = gainNode(ctx, 0);
  n.noiseSource.connect(n.noiseFilter);
  n.noiseFilter.connect(n.noiseGain);
  n.noiseGain.connect(n.synthBus);
  n.noiseSource.start();

  // The shimmer register bypasses the lowpass but still breathes.
  n.shimmerGain = gainNode(ctx, 0);
  n.shimmerShelf = filterNode(ctx, 'highshelf', 6000);
  n.shimmerShelf.gain.value = -6;
  n.shimmerGate = gainNode(ctx, routing.field);
  n.shimmerGain.connect(n.shimmerShelf);
  n.shimmerShelf.connect(n.shimmerGate);
  n.shimmerGate.connect(n.breathGain);
  const carrierHz = pick('voice.freq', engine.voices[0].freq, 136.1);
  n.shimmerOscs = shimmerHz(carrierHz).map((hz, i) => {
    const osc = oscillator(ctx, 'sine', hz);
    const g = gainNode(ctx, 0.24);
    const sway = lfo(ctx, 0.07 + 0.043 * i, 0.18, g.gain, { slow: true });
    const p = panner(ctx, (i / 3) * 2 - 1);
    osc.connect(g); g.connect(p); p.connect(n.shimmerGain);
    osc.start();
    return { osc, gain: g, sway, pan: p };
  });

  // The ceremony bus joins at the limiter: bells sound at standby and skip the trims.
  n.ceremonyGain = gainNode(ctx, 1);
  n.ceremonyGain.connect(n.limiter);

  return { nodes: n, waves, waveData: new Float32Array(2048), spectrumData: new Uint8Array(1024), branches: idleBranchesOf(n) };
}

// The connections that may leave the pull while their level rests at 0: each is the one
// output of a source side that nothing else reads (no tap, no lens). The carrier stays: the
// beat and the real pad's ducking live on it. `inner` is every param behind
// the connection, whose glides need the branch in the pull while they run.
function idleBranchesOf(n) {
  const out = [
    { name: 'suite', from: n.suiteGain, to: n.synthBus, level: n.suiteGain.gain, inner: n.suiteNodes.flatMap(stackParams) },
    { name: 'bass', from: n.bassGain, to: n.synthBus, level: n.bassGain.gain, inner: paramsOf([n.bassOsc]) },
    {
      name: 'shimmer', from: n.shimmerGain, to: n.shimmerShelf, level: n.shimmerGain.gain,
      inner: paramsOf(n.shimmerOscs.flatMap((s) => [s.osc, s.gain, s.pan, s.sway.osc, s.sway.depth])),
    },
  ];
  n.voiceNodes.forEach((st, i) => {
    if (i > 0) out.push({ name: `voice ${'ABC'[i] || i}`, from: st.userPan, to: n.bankGain, level: st.gain.gain, inner: stackParams(st) });
  });
  // The isochronic gate's rounded square reaches the carrier's gate only through its depth,
  // 0 outside the isochronic mode: the carrier sounds on, its gate held at its base.
  const gate = n.voiceNodes[0] && n.voiceNodes[0].gate;
  if (gate) out.push({ name: 'beat gate', from: gate.depth, to: gate.gate.gain, level: gate.depth.gain, inner: paramsOf([gate.lfo, gate.smooth]) });
  return out;
}

const PARAM_NAMES = ['gain', 'pan', 'frequency', 'detune', 'Q'];

function paramsOf(nodes) {
  const out = [];
  for (const node of nodes) {
    for (const name of PARAM_NAMES) {
      const p = node && node[name];
      if (p && typeof p.setTargetAtTime === 'function') out.push(p);
    }
  }
  return out;
}

function stackParams(st) {
  const lfoNodes = st.lfo ? [st.lfo.osc, st.lfo.depth] : [];
  return paramsOf([st.gain, st.makeup, st.userPan, st.drift, st.uniGain, ...st.main, ...st.unison, ...lfoNodes]);
}
