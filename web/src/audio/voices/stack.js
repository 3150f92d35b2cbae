// A stack: the nodes that sound one voice. gain → makeup → [isochronic gate] → userPan → dest.
// The carrier has a left/right oscillator pair (the beat's ears); every other stack has one
// main oscillator with a slow stereo drift. Both have a detuned unison pair.
import { applyWave } from './waves.js';
import { waveMakeup } from '../curves.js';

export function gainNode(ctx, value) {
  const g = ctx.createGain();
  g.gain.value = value;
  return g;
}

/**
 * A delay line that holds `frames` of two channels. Always two: a delay line whose input count
 * changes (its source fell silent) starts again empty and would lose the tail of the last sound.
 */
export function stereoLag(ctx, frames) {
  const lag = ctx.createDelay(frames / ctx.sampleRate + 0.1);
  lag.delayTime.value = frames / ctx.sampleRate;
  lag.channelCount = 2;
  lag.channelCountMode = 'explicit';
  lag.channelInterpretation = 'speakers';
  return lag;
}

// No oscillator of the live graph has an audio-rate input on its pitch; its glides are
// smooth at one value per render quantum, and the platform then computes the phase once a
// quantum instead of once a sample.
export function oscillator(ctx, type, freq) {
  const o = ctx.createOscillator();
  o.type = type;
  o.frequency.value = freq;
  kRate(o.frequency);
  kRate(o.detune);
  return o;
}

export function panner(ctx, pan) {
  const p = ctx.createStereoPanner();
  p.pan.value = pan;
  return p;
}

// A slow modulation needs no per-sample evaluation: once per render quantum (under 3 ms) is
// smooth for these sub-hertz sweeps and saves audio-thread time. Where the platform cannot
// change a param's rate, it stays as it is.
export function kRate(param) {
  try { if ('automationRate' in param) param.automationRate = 'k-rate'; } catch {}
}

// A sine LFO through a depth gain into `param`, started at once; `slow` runs the param k-rate.
export function lfo(ctx, hz, depth, param, { slow = false } = {}) {
  if (slow) kRate(param);
  const osc = oscillator(ctx, 'sine', hz);
  const amount = gainNode(ctx, depth);
  osc.connect(amount);
  amount.connect(param);
  osc.start();
  return { osc, depth: amount };
}

function gateRateFor(beat) { return beat > 0 ? Math.max(0.5, beat) : 10; }

// opts: {waves, detune, beat, driftSeed}
export function buildStack(ctx, dest, wave, freq, isCarrier, opts) {
  const { waves, detune, beat = 0, driftSeed = 0 } = opts;
  const gain = gainNode(ctx, 0);
  const makeup = gainNode(ctx, waveMakeup(wave));
  const userPan = panner(ctx, 0);
  gain.connect(makeup);
  const stack = { gain, makeup, userPan, main: [], unison: [], wave };

  if (isCarrier) {
    const gate = gainNode(ctx, 1);
    makeup.connect(gate);
    gate.connect(userPan);
    const square = oscillator(ctx, 'square', gateRateFor(beat));
    const smooth = ctx.createBiquadFilter();
    smooth.type = 'lowpass';
    smooth.frequency.value = 120;
    smooth.Q.value = 1;
    const depth = gainNode(ctx, 0);
    square.connect(smooth);
    smooth.connect(depth);
    depth.connect(gate.gain);
    square.start();
    stack.gate = { gate, lfo: square, depth, smooth };

    const left = oscillator(ctx, 'sine', freq);
    const right = oscillator(ctx, 'sine', freq + beat);
    const gL = gainNode(ctx, 0.5);
    const gR = gainNode(ctx, 0.5);
    const pL = panner(ctx, -1);
    const pR = panner(ctx, 1);
    left.connect(gL); gL.connect(pL); pL.connect(gain);
    right.connect(gR); gR.connect(pR); pR.connect(gain);
    stack.main.push(left, right);
    stack.beatEars = { pL, pR, gL, gR };
  } else {
    makeup.connect(userPan);
    const main = oscillator(ctx, 'sine', freq);
    const drift = panner(ctx, 0);
    main.connect(drift);
    drift.connect(gain);
    stack.main.push(main);
    stack.drift = drift;
    stack.lfo = lfo(ctx, 0.27 + 0.037 * driftSeed, 0.14, drift.pan, { slow: true });
  }
  userPan.connect(dest);

  const uniGain = gainNode(ctx, 0.35);
  for (const sign of [1, -1]) {
    const o = oscillator(ctx, 'sine', freq);
    o.detune.value = sign * detune;
    o.connect(uniGain);
    stack.unison.push(o);
  }
  uniGain.connect(gain);
  stack.uniGain = uniGain;

  for (const o of [...stack.main, ...stack.unison]) {
    applyWave(o, wave, waves);
    o.start();
  }
  return stack;
}

export function stackOscillators(stack) { return [...stack.main, ...stack.unison]; }
