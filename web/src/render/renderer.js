// The tape machine: one loop of a recipe re-synthesised in an offline context, through the
// live chain's laws (sum, aperture, soft clip, breath gain, chamber and echo beside the dry
// path, master, limiter), with the breath laid down as automation curves.
import {
  readRecipe, loopDuration, breathCurves, chordTimeline, bassFor, figureNotes, airNoise, passFrames,
  RENDER_RATE, RENDER_CHANNELS, STEM_NAMES, POOL_LEVELS,
} from './render-plan.js';
import { makeWaves, applyWave } from '../audio/voices/waves.js';
import { getImpulse } from '../audio/chamber/chamber-rooms.js';
import { gain, mixInto, buildFront, convolve, finishInput, renderFinish } from './render-chain.js';
import { renderChecked } from './render-pilot.js';
import { renderConcurrency, resumesFreely } from './render-queue.js';
import { channelsOf, openPrintShop, pairKey, passGate, PAIRS_KEPT, release } from './print-shop.js';

export { loopDuration, STEM_NAMES };

const POOL_GLIDE_TAU = 0.6;
const BASS_GLIDE_TAU = 0.3;
const BASS_GAIN = 0.22;
const UNISON_GAIN = 0.35;
const SUITE_PEDAL_SCALE = 0.3;
const FIGURE_PEAK = 0.14;

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

const defaultContext = (channels, frames, rate) => new OfflineAudioContext(channels, frames, rate);

function osc(ctx, wave, freq, waves) {
  const o = ctx.createOscillator();
  o.frequency.value = freq;
  applyWave(o, wave, waves);
  return o;
}

function pan(ctx, value) {
  const p = ctx.createStereoPanner();
  p.pan.value = value;
  return p;
}

// One voice: level → pan → sum; main oscillator (or the carrier's binaural pair) and a
// detuned unison pair. Answers every oscillator so a glide can move them together.
function stack(ctx, out, { wave, freq, level, panValue, carrierBeat = null }, s, waves, loop) {
  const g = gain(ctx, level);
  const p = pan(ctx, panValue);
  g.connect(p);
  out.push(p);
  const oscs = [];
  const glide = [];
  const inputs = [];
  if (carrierBeat !== null) {
    for (const [f, side] of [[freq, -1], [freq + carrierBeat, 1]]) {
      const o = osc(ctx, wave, f, waves);
      const half = gain(ctx, 0.5);
      const ear = pan(ctx, side);
      o.connect(half);
      half.connect(ear);
      inputs.push(ear);
      oscs.push(o);
    }
  } else {
    const o = osc(ctx, wave, freq, waves);
    inputs.push(o);
    oscs.push(o);
    glide.push(o);
  }
  const uni = gain(ctx, UNISON_GAIN);
  inputs.push(uni);
  mixInto(ctx, inputs, g);
  for (const sign of [1, -1]) {
    const o = osc(ctx, wave, freq, waves);
    o.detune.value = sign * s.detune;
    o.connect(uni);
    oscs.push(o);
    glide.push(o);
  }
  for (const o of oscs) {
    o.start(0);
    o.stop(loop);
  }
  return glide;
}

function addPedal(ctx, out, s, timeline, waves, loop) {
  const scale = (timeline.length > 0 ? SUITE_PEDAL_SCALE : 1) * s.stems.pedal;
  s.voices.forEach((v, i) => {
    if (!v.on) return;
    stack(ctx, out, { wave: v.wave, freq: v.freq, level: v.level * scale, panValue: v.pan, carrierBeat: i === 0 ? s.beat : null }, s, waves, loop);
  });
}

function addField(ctx, out, s, timeline, waves, loop) {
  if (timeline.length === 0) return;
  timeline[0].freqs.forEach((f, j) => {
    const level = POOL_LEVELS[j] * 0.95 * s.stems.field;
    const glide = stack(ctx, out, { wave: s.suiteWave, freq: f, level, panValue: s.suiteSpread * ((j / 4) * 2 - 1) }, s, waves, loop);
    for (const chord of timeline.slice(1)) {
      const target = chord.freqs[j];
      if (target === undefined) continue;
      for (const o of glide) o.frequency.setTargetAtTime(target, chord.start, POOL_GLIDE_TAU);
    }
  });
}

function addBass(ctx, out, s, timeline, loop) {
  if (timeline.length === 0 || s.complexity < 2) return;
  const o = osc(ctx, 'sine', bassFor(timeline[0].freqs), null);
  const g = gain(ctx, BASS_GAIN * s.stems.bass);
  o.connect(g);
  out.push(g);
  for (const chord of timeline.slice(1)) o.frequency.setTargetAtTime(bassFor(chord.freqs), chord.start, BASS_GLIDE_TAU);
  o.start(0);
  o.stop(loop);
}

// Notes go to lanes in which they never overlap, so no lane sums two sounding notes. A
// source node that waits for its start still costs the platform a pass per render quantum,
// so where a render may be suspended (`windowed`) notes are made window by window while it
// is, just ahead of time; the printed samples are the same either way.
const FIGURE_WINDOW_S = 1;
const FIGURE_LEAD_S = 0.25;

function addFigure(ctx, out, s, timeline, loop, windowed) {
  if (timeline.length === 0 || s.complexity < 3) return;
  const notes = figureNotes(s, loop, timeline);
  const lanes = [];
  for (const n of notes) {
    let lane = lanes.find((l) => l.free <= n.t);
    if (!lane) {
      lane = { node: gain(ctx, 1), free: 0 };
      lanes.push(lane);
      out.push(lane.node);
    }
    lane.free = n.stop;
    n.lane = lane.node;
  }
  const level = FIGURE_PEAK * s.stems.figure;
  const make = (from, to) => {
    for (const n of notes) {
      if (n.t < from || n.t >= to) continue;
      const o = osc(ctx, 'triangle', n.freq, null);
      const g = gain(ctx, 0);
      g.gain.setValueAtTime(0, n.t);
      g.gain.linearRampToValueAtTime(level * n.level, n.t + 0.03);
      g.gain.setTargetAtTime(0, n.t + 0.05, n.duration / 3);
      o.connect(g);
      g.connect(n.lane);
      o.start(n.t);
      o.stop(n.stop);
    }
  };
  if (!windowed) {
    make(-Infinity, Infinity);
    return;
  }
  make(-Infinity, FIGURE_WINDOW_S);
  const frames = passFrames(loop);
  for (let from = FIGURE_WINDOW_S; from < loop; from += FIGURE_WINDOW_S) {
    const at = from - FIGURE_LEAD_S;
    const to = from + FIGURE_WINDOW_S;
    if (Math.ceil(at * RENDER_RATE) >= frames) { make(from, Infinity); break; }
    ctx.suspend(at).then(() => {
      make(from, to);
      return ctx.resume();
    });
  }
}

let noise = null; // the air's noise, the same for every pass (only ever copied from)

function addAir(ctx, out, curves, loop, play) {
  noise ??= airNoise();
  const src = play([noise], { loop: true, stop: loop });
  const band = ctx.createBiquadFilter();
  band.type = 'bandpass';
  band.frequency.value = 750;
  band.Q.value = 0.7;
  const g = gain(ctx, 0);
  g.gain.setValueCurveAtTime(curves.air, 0, loop);
  src.connect(band);
  band.connect(g);
  out.push(g);
}

/**
 * How many passes of one print may be under way at once. Each holds its signal a few times over
 * (about 120 MB at the longest loop while it finishes), so not all six of an archive at once:
 * where contexts render side by side, three (most of the speed of six, at half the memory; two
 * hold less but take a quarter to a third longer); where they render one at a time, two, so one
 * pass's chamber is convolved while the next one renders. Only one of them finishes at a time:
 * the last stage is the shortest, and a second one finishing beside it held 120 MB more for
 * no gain in speed.
 */
export const passesAtOnce = () => (renderConcurrency() > 1 ? 3 : 2);

// Passes spend most of their time rendering, so two chamber helpers print three passes as fast
// as three helpers do, and each helper holds the room's spectrum and its scratch (about 42 MB at
// the longest loop). Where contexts render one at a time, one helper convolves a pass while the
// next one renders.
const helpersAtOnce = (passes) => (renderConcurrency() > 1 ? Math.min(passes, 2) : 1);

// The room of a print, decoded and shaped once for all its passes (an impulse buffer serves any
// context of the same rate, and every pass renders at one rate).
const rooms = new WeakMap(); // shop → Map(id → Promise<AudioBuffer>)
function roomOf(shop, ctx, id) {
  if (!rooms.has(shop)) rooms.set(shop, new Map());
  const known = rooms.get(shop);
  if (!known.has(id)) known.set(id, getImpulse(ctx, id));
  return known.get(id);
}

// Stages 1 and 2 of a pass: {dry, wet, spare: the pairs of arrays the pass may give back}.
async function dryAndWet(recipe, s, stems, { createContext, chamber, shop, windowed }) {
  const loop = loopDuration(recipe);
  const curves = breathCurves(s, loop);
  const timeline = chordTimeline(s, loop);
  const want = new Set(stems);
  let impulse = null;
  const plan = { createContext, channels: RENDER_CHANNELS, frames: passFrames(loop), rate: RENDER_RATE, pilots: want.has('air') ? 1 : 0, whole: true };
  const front = await renderChecked(plan, async (ctx, { play, dest }) => {
    if (!impulse) {
      impulse = await roomOf(shop, ctx, s.chamberIR);
      // The room is shaped on the page's thread: the graph is built in a task after it.
      await nextTask();
    }
    // The mix's graph took one task of 90–150 ms at the longest loop: a task per stem.
    const sum = buildFront(ctx, s, curves, loop, dest);
    const waves = makeWaves(ctx, s.sculpt);
    const sources = [];
    const stages = [
      ['pedal', () => addPedal(ctx, sources, s, timeline, waves, loop)],
      ['field', () => addField(ctx, sources, s, timeline, waves, loop)],
      ['bass', () => addBass(ctx, sources, s, timeline, loop)],
      ['figure', () => addFigure(ctx, sources, s, timeline, loop, windowed)],
      ['air', () => addAir(ctx, sources, curves, loop, play)],
    ];
    for (const [name, add] of stages) {
      if (!want.has(name)) continue;
      await nextTask();
      add();
    }
    mixInto(ctx, sources, sum);
  });
  const frontChannels = channelsOf(front, 0, RENDER_CHANNELS);
  const { dry, wet } = s.chamber > 0
    ? await convolve(frontChannels, RENDER_RATE, impulse, { createContext, shop }, chamber)
    : { dry: frontChannels, wet: frontChannels.map(() => new Float32Array(frontChannels[0].length)) };
  shop.chamberDone();
  release(channelsOf(front, RENDER_CHANNELS)); // its pilot, read
  // Arrays that came back from a helper are the pass's own: a later pass may fill them again.
  return { dry, wet, spare: [...(s.chamber > 0 ? [wet] : []), ...(dry !== frontChannels ? [dry] : [])] };
}

// The last stage's input, kept on the page from one print to the next: a context has played
// it, so WebKitGTK will not let it go but at a collection, which an idle page does not bring
// (each print left one more, 80 MB at the longest loop).
let finishKept = null;
const takeFinish = (frames) => {
  const b = finishKept?.length === frames ? finishKept : null;
  if (b) finishKept = null;
  return b;
};

/**
 * One pass, as the rendered buffer of stage 3 (its first two channels are the print; its pilot
 * channel follows, read and emptied). Each stage's input is let go as soon as the next stage has it.
 */
export async function printPass(recipe, stems, { createContext = defaultContext, chamber = {}, shop, windowed = resumesFreely() }) {
  // A task of its own for each pass's graph: passes that start together do not build in one.
  await nextTask();
  const s = readRecipe(recipe);
  let signal = await dryAndWet(recipe, s, stems, { createContext, chamber, shop, windowed });
  return shop.finishing(async () => {
    const frames = signal.dry[0].length;
    const input = await finishInput(signal.dry, signal.wet, RENDER_RATE, takeFinish(frames));
    for (const pair of signal.spare) shop.spare.keep(pairKey(frames), pair, PAIRS_KEPT);
    signal = null;
    const rendered = await renderFinish(s, input, createContext);
    finishKept = input;
    release(channelsOf(rendered, RENDER_CHANNELS)); // its pilot, read
    return rendered;
  });
}

const COPY_SLICE = 1 << 20; // frames copied a task (a whole loop's channels held the page ~50 ms)

// The print's first two channels as a buffer of their own; the rendered buffer is spent.
async function stereoOf(rendered) {
  const out = new AudioBuffer({ numberOfChannels: RENDER_CHANNELS, length: rendered.length, sampleRate: rendered.sampleRate });
  for (let c = 0; c < RENDER_CHANNELS; c++) {
    const from = rendered.getChannelData(c);
    for (let at = 0; at < from.length; at += COPY_SLICE) {
      await nextTask();
      out.copyToChannel(from.subarray(at, at + COPY_SLICE), c, at);
    }
  }
  release(channelsOf(rendered));
  return out;
}

/**
 * Runs `work(shop)` with the helpers of one print of `chambers` passes (`options.shop` when the
 * caller has them), and ends the helpers it opened.
 */
export async function withPrintShop(options, chambers, work) {
  if (options.shop) return work(options.shop);
  const passes = passesAtOnce();
  const shop = openPrintShop({ passes, helpers: helpersAtOnce(passes), finishing: 1, chambers });
  try { return await work(shop); } finally { shop.close(); }
}

/**
 * One pass: the stems named in `stems` through the shared chain, as a two-channel buffer.
 * `createContext(channels, frames, rate)` makes each offline context (injected so tests and
 * benches can watch them); `chamber` chooses how the chamber is computed (see `convolve`);
 * `windowed` whether the figure's notes are made while the render is suspended (by default
 * where the platform resumes freely).
 */
export function renderPass(recipe, stems = STEM_NAMES, options = {}) {
  return withPrintShop(options, 1, async (shop) => await stereoOf(await printPass(recipe, stems, { ...options, shop })));
}

/** One loop with all five stems. */
export function renderMix(recipe, options) {
  return renderPass(recipe, STEM_NAMES, options);
}

/**
 * Each stem alone, a full pass each: {field, bass, figure, pedal, air}. The passes are
 * independent, so they render side by side (`parallel`, the default, up to `passesAtOnce`) or
 * one after another; the room's spectrum is computed once for all five.
 */
export function renderStems(recipe, { parallel = true, ...options } = {}) {
  return withPrintShop(options, STEM_NAMES.length, async (shop) => {
    const gate = parallel ? shop.passes : passGate(1);
    const buffers = await Promise.all(STEM_NAMES.map((name) => gate(async () => await stereoOf(await printPass(recipe, [name], { ...options, shop })))));
    return Object.fromEntries(STEM_NAMES.map((name, i) => [name, buffers[i]]));
  });
}
