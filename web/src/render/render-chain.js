// The shared chain of an offline pass, in three stages: (1) sum → aperture → soft clip →
// breath gain, rendered in one context; (2) the chamber, a linear and time-invariant
// convolution, computed on the whole signal by one FFT pass (or, as the reference, by the
// platform's convolver node); (3) dry, chamber and echo → master → limiter. The signal is
// the one the single graph gives; only the work is done another way.
import { softClipCurve } from '../audio/curves.js';
import { CONVOLVER_NORMALIZE, roomConvolver } from '../audio/chamber/chamber.js';
import { LIMITER, MASTER_ENGAGED } from '../audio/constants.js';
import { renderChecked } from './render-pilot.js';
import { channelsOf } from './print-shop.js';
import { normalizationScale } from '../audio/chamber/fft-convolve.js';

const MASTER_GAIN = MASTER_ENGAGED; // fixed: a render has no engage ramp
const ECHO_MAX_S = 2;
const ECHO_TONE_HZ = 2800;
const ECHO_FEEDBACK = 0.38;
const ECHO_SLACK_S = 0.05;

export function gain(ctx, value) {
  const g = ctx.createGain();
  g.gain.value = value;
  return g;
}

// The platform sums a node's inputs in an order of its own (it varies between runs), and a
// float sum of three or more terms depends on the order. Summing through a tree of nodes
// with at most two inputs each keeps a render bit-identical from run to run.
export function mixInto(ctx, sources, dest) {
  let level = sources;
  while (level.length > 2) {
    const next = [];
    for (let i = 0; i < level.length; i += 2) {
      if (i + 1 === level.length) { next.push(level[i]); continue; }
      const node = ctx.createGain();
      level[i].connect(node);
      level[i + 1].connect(node);
      next.push(node);
    }
    level = next;
  }
  for (const node of level) node.connect(dest);
}

/** Stage 1: the sum node to feed; the breath gain's output goes to `dest`. */
export function buildFront(ctx, s, curves, loop, dest = ctx.destination) {
  const sum = gain(ctx, 1);
  const aperture = ctx.createBiquadFilter();
  aperture.type = 'lowpass';
  aperture.Q.value = s.resonance;
  aperture.frequency.setValueCurveAtTime(curves.aperture, 0, loop);
  const shaper = ctx.createWaveShaper();
  shaper.curve = softClipCurve(s.drive);
  shaper.oversample = '2x';
  const breath = gain(ctx, 1);
  breath.gain.setValueCurveAtTime(curves.gain, 0, loop);
  sum.connect(aperture);
  aperture.connect(shaper);
  shaper.connect(breath);
  breath.connect(dest);
  return sum;
}

function isSilent(channels) {
  for (const d of channels) for (let i = 0; i < d.length; i++) if (d[i] !== 0) return false;
  return true;
}


// A stereo pair from a buffer of one or more channels (the convolver's up-mix of a mono one).
const stereo = (list) => [list[0], list[Math.min(1, list.length - 1)]];

/**
 * Stage 2: `input` (channel arrays at `rate`) through the chamber `impulse`, cut to the input's
 * length; answers {dry: the input's samples (its arrays may have moved), wet}. `method` "fft" (the default) convolves the whole signal at once, through `shop`'s
 * helpers (see print-shop.js); "graph" renders the platform's convolver node in `segments`
 * time segments (the reference the FFT pass is measured against). Neither depends on how many
 * renders may run at once, so a pass prints the same bytes everywhere.
 */
export async function convolve(input, rate, impulse, { createContext, shop }, { method = 'fft', segments = 1 } = {}) {
  const channels = input.length;
  const frames = input[0].length;
  if (isSilent(input)) return { dry: input, wet: Array.from({ length: channels }, () => new Float32Array(frames)) };
  if (method === 'fft') {
    const ir = stereo(channelsOf(impulse));
    const scale = CONVOLVER_NORMALIZE ? normalizationScale(channelsOf(impulse), impulse.sampleRate) : 1;
    return shop.convolve(stereo(input), ir, scale);
  }
  const out = Array.from({ length: channels }, () => new Float32Array(frames));
  const seg = Math.ceil(frames / segments);
  const tail = Math.ceil((impulse.length / impulse.sampleRate) * rate) + 128;
  const jobs = [];
  for (let from = 0; from < frames; from += seg) {
    const len = Math.min(seg, frames - from);
    const plan = { createContext, channels, frames: Math.min(len + tail, frames - from), rate, pilots: 1 };
    jobs.push(renderChecked(plan, (ctx, { play, dest }) => {
      const src = play(input.map((d) => d.subarray(from, from + len)));
      const convolver = roomConvolver(ctx, impulse);
      src.connect(convolver);
      convolver.connect(dest);
    }).then((buf) => ({ from, buf })));
  }
  // Added in segment order, so the sum is the same on every run.
  for (const { from, buf } of await Promise.all(jobs)) {
    for (let c = 0; c < channels; c++) {
      const d = buf.getChannelData(c);
      const o = out[c];
      for (let i = 0; i < d.length; i++) o[from + i] += d[i];
    }
  }
  return { dry: input, wet: out };
}

const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The buffer stage 3 plays: the dry pair, the chamber's pair, the pilot (one buffer, one copy),
 * filled a channel per task so the page keeps drawing; `reuse`, an earlier pass's of the same
 * shape, when there is one.
 */
export async function finishInput(dry, wet, rate, reuse = null) {
  const data = [...dry, ...wet];
  const buffer = reuse ?? new AudioBuffer({ numberOfChannels: data.length + 1, length: dry[0].length, sampleRate: rate });
  for (const [c, d] of data.entries()) {
    buffer.copyToChannel(d, c);
    await yieldToPage();
  }
  buffer.getChannelData(data.length).fill(1);
  return buffer;
}

/**
 * Stage 3: dry and chamber (already computed, in one `finishInput` buffer) and the echo →
 * master → limiter. Answers the rendered buffer, its pilot channel last (see renderChecked).
 */
export function renderFinish(s, input, createContext) {
  const { length: frames, sampleRate: rate } = input;
  const channels = (input.numberOfChannels - 1) / 2;
  return renderChecked({ createContext, channels, frames, rate, pilots: 1, whole: true }, (ctx, { play, dest }) => {
    const [drySrc, wetSrc] = play(input, { groups: [channels, channels] });
    const chamber = gain(ctx, s.chamber);
    wetSrc.connect(chamber);

    // A line no longer than the echo needs: WebKitGTK does not free this stage's contexts once
    // rendered (their nodes stay after the print), so each print leaves its line behind.
    const delay = ctx.createDelay(Math.min(ECHO_MAX_S, s.echoTime + ECHO_SLACK_S));
    delay.delayTime.value = s.echoTime;
    const echoTone = ctx.createBiquadFilter();
    echoTone.type = 'lowpass';
    echoTone.frequency.value = ECHO_TONE_HZ;
    const feedback = gain(ctx, ECHO_FEEDBACK);
    const echo = gain(ctx, s.echo);
    drySrc.connect(delay);
    delay.connect(echoTone);
    echoTone.connect(feedback);
    feedback.connect(delay);
    echoTone.connect(echo);

    const master = gain(ctx, MASTER_GAIN);
    mixInto(ctx, [drySrc, chamber, echo], master);
    const limiter = ctx.createDynamicsCompressor();
    for (const [k, v] of Object.entries(LIMITER)) limiter[k].value = v;
    master.connect(limiter);
    limiter.connect(dest);
  });
}
