// Moving the bank: voice patches, unison spread, global transpose and the drawn "sculpt" wave.
import { applyWave, periodicWave } from './waves.js';
import { waveMakeup, shimmerHz } from '../curves.js';
import { stackOscillators } from './stack.js';
import { beatOffset } from './beat.js';
import { toFinite } from '../param-guard.js';
import { SOUNDING_HZ } from './voice-range.js';

const NUMERIC_KEYS = ['freq', 'level', 'pan'];

// The patch as it will be merged: numbers must be finite (a bad one is dropped with a warning).
export function cleanPatch(engine, patch) {
  const out = {};
  if (!patch || typeof patch !== 'object') return out;
  if ('on' in patch) out.on = !!patch.on;
  if ('wave' in patch) out.wave = String(patch.wave);
  for (const key of NUMERIC_KEYS) {
    if (!(key in patch)) continue;
    const v = toFinite(patch[key]);
    if (v === null) engine._warn(`setVoice.${key}`, `setVoice ignored a non-finite ${key}: ${String(patch[key])}`);
    else out[key] = v;
  }
  return out;
}

export function voiceGainTarget(voice) { return voice.on ? voice.level : 0; }

export function moveVoice(engine, i, patch) {
  const voice = engine.voices[i];
  Object.assign(voice, patch);
  const n = engine.nodes;
  if (!n) return;
  const stack = n.voiceNodes[i];
  const now = engine.ctx.currentTime;
  const p = engine.params;
  const isCarrier = i === 0;
  if ('wave' in patch) {
    for (const o of stackOscillators(stack)) applyWave(o, patch.wave, engine._waves);
    stack.wave = patch.wave;
    p.to(stack.makeup.gain, waveMakeup(patch.wave), now, 0.05, 'makeup');
  }
  if ('freq' in patch) {
    const f = patch.freq;
    p.to(stack.main[0].frequency, f, now, 0.08, 'voice.freq');
    if (isCarrier) p.to(stack.main[1].frequency, f + beatOffset(engine), now, 0.08, 'voice.freq');
    for (const o of stack.unison) p.to(o.frequency, f, now, 0.08, 'voice.freq');
    if (isCarrier) {
      shimmerHz(f).forEach((hz, k) => p.to(n.shimmerOscs[k].osc.frequency, hz, now, 0.12, 'shimmer.freq'));
      const pad = engine._pad;
      if (engine.prophetReal && pad && pad.source && pad.anchor && pad.anchor.freq > 0) {
        p.to(pad.source.playbackRate, f / pad.anchor.freq, now, 0.1, 'pad.rate');
      }
    }
  }
  if (('on' in patch || 'level' in patch) && !(isCarrier && engine.prophetReal)) {
    p.to(stack.gain.gain, voiceGainTarget(voice), now, 0.15, 'voice.level');
  }
  if ('pan' in patch) p.to(stack.userPan.pan, patch.pan, now, 0.1, 'voice.pan');
}

export function applyDetune(engine) {
  const n = engine.nodes;
  if (!n) return;
  const now = engine.ctx.currentTime;
  for (const stack of [...n.voiceNodes, ...n.suiteNodes]) {
    engine.params.to(stack.unison[0].detune, engine.detune, now, 0.1, 'detune');
    engine.params.to(stack.unison[1].detune, -engine.detune, now, 0.1, 'detune');
  }
}

// A voice's frequency under the tune `semis`, from its untransposed frequency: rounded to
// 0.01 Hz, held to what the engine sounds. Each is derived from the untransposed one, so steps
// of the tune never round onto earlier roundings.
export function transposed(base, semis) {
  const f = Math.round(base * 2 ** (semis / 12) * 100) / 100;
  return Math.min(SOUNDING_HZ.max, Math.max(SOUNDING_HZ.min, f));
}

/**
 * The untransposed frequency of each voice, before the tune moves from `engine.masterTune`: the
 * one remembered at the last transpose while the voice still sounds what that gave, else its
 * frequency taken back through the tune (it was set since, or the tune value was stored).
 */
export function untransposed(engine) {
  const memo = engine._tuneBase;
  return engine.voices.map((v, i) => {
    const m = memo && memo.tune === engine.masterTune ? memo.voices[i] : null;
    if (m && m.freq === v.freq) return m.base;
    return v.freq / 2 ** (engine.masterTune / 12);
  });
}

export function cleanSculpt(partials) {
  const list = partials.slice(0, 16).map((v) => Math.min(1, Math.max(0, v)));
  if (list.every((v) => v < 0.01)) {
    if (list.length === 0) list.push(0.01);
    else list[0] = 0.01;
  }
  return list;
}

export function applySculpt(engine) {
  const n = engine.nodes;
  if (!n) return;
  engine._waves.sculpt = periodicWave(engine.ctx, engine.sculpt);
  const stacks = n.voiceNodes.filter((s) => s.wave === 'sculpt');
  if (engine.suiteWave === 'sculpt') stacks.push(...n.suiteNodes);
  for (const s of stacks) for (const o of stackOscillators(s)) applyWave(o, 'sculpt', engine._waves);
}
