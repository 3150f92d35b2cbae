// A buffer source may play a render quantum of silence when its lock is contended (WebKit's
// does, now and then, on a loaded machine), and a print would then differ from run to run.
// So every buffer a pass plays carries a pilot channel of ones, routed to a channel of the
// pass's own; a pass whose pilot shows a gap where its buffer plays is rendered again. The
// audio channels go through exact copies (splitters and mergers), so the bytes do not change.
import { startRendering, holdNodes } from './render-queue.js';
import { release } from './print-shop.js';

const ATTEMPTS = 4;

const PILOT_SLICE = 1 << 18; // frames read between yields (a few ms at most)

/**
 * True when `pilot` holds ones over [0, end - 1): the last frame is left to the stop's rounding.
 * Read in slices, a task each: a whole loop's pilot held the page's thread for over 100 ms.
 */
async function pilotWhole(pilot, end) {
  for (let from = 0; from < end - 1; from += PILOT_SLICE) {
    if (from > 0) await new Promise((resolve) => setTimeout(resolve, 0));
    const to = Math.min(end - 1, from + PILOT_SLICE);
    for (let i = from; i < to; i++) if (pilot[i] !== 1) return false;
  }
  return true;
}

async function pilotsWhole(rendered, channels, played) {
  for (const [k, p] of played.entries()) if (!(await pilotWhole(rendered.getChannelData(channels + k), p.end))) return false;
  return true;
}

/** An AudioBuffer of `data`'s channels and a last channel of ones, the pilot. */
function withPilot(data, rate) {
  const n = data.length;
  const buffer = new AudioBuffer({ numberOfChannels: n + 1, length: data[0].length, sampleRate: rate });
  data.forEach((d, c) => buffer.copyToChannel(d, c));
  buffer.getChannelData(n).fill(1);
  return buffer;
}

const isBuffer = (data) => typeof data.getChannelData === 'function';

// `data`: channel arrays, or a buffer from `withPilot` (played as it is, so one buffer serves
// every attempt). `groups`: the audio channels' split into nodes of their own (one by default).
function playWithPilot(ctx, frames, data, { loop = false, stop = null, groups = null }, route) {
  const buffer = isBuffer(data) ? data : withPilot(data, ctx.sampleRate);
  const n = buffer.numberOfChannels - 1;
  const length = buffer.length;
  const src = ctx.createBufferSource();
  src.buffer = buffer;
  src.loop = loop;
  const split = ctx.createChannelSplitter(n + 1);
  src.connect(split);
  let first = 0;
  const nodes = (groups ?? [n]).map((size) => {
    let node;
    if (size === 1) {
      node = ctx.createGain(); // unity: exact
      split.connect(node, first);
    } else {
      node = ctx.createChannelMerger(size);
      for (let c = 0; c < size; c++) split.connect(node, first + c, c);
    }
    first += size;
    return node;
  });
  route(split, n);
  src.start(0);
  if (stop !== null) src.stop(stop);
  const end = Math.min(frames, stop !== null ? Math.round(stop * ctx.sampleRate) : (loop ? frames : length));
  return { audio: groups ? nodes : nodes[0], end };
}

/**
 * One offline render of `channels` × `frames` at `rate`. `build(ctx, { play, dest })` makes the
 * graph (it may be async), connects its output to `dest`, and plays each of its buffers through
 * `play(channels[] or a buffer with its pilot last, { loop, stop, groups })`, which answers the node to take
 * the sound from (a list of them with `groups`); `pilots` is how many buffers it plays. Answers
 * the rendered AudioBuffer of `channels` channels (with `whole`, the rendered buffer as it is,
 * its pilot channels after the audio, so nothing is copied); throws when every attempt dropped
 * audio.
 */
export async function renderChecked({ createContext, channels, frames, rate, pilots = 0, whole = false }, build) {
  for (let attempt = 1; ; attempt++) {
    const ctx = holdNodes(createContext(channels + pilots, frames, rate));
    let dest = ctx.destination;
    const played = [];
    let route = null;
    if (pilots > 0) {
      const merge = ctx.createChannelMerger(channels + pilots);
      merge.connect(ctx.destination);
      // Takes the output as the destination would (up-mixed by speaker rules), then splits it.
      dest = ctx.createGain();
      dest.channelCount = channels;
      dest.channelCountMode = 'explicit';
      dest.channelInterpretation = 'speakers';
      const split = ctx.createChannelSplitter(channels);
      dest.connect(split);
      for (let c = 0; c < channels; c++) split.connect(merge, c, c);
      route = (split, n) => split.connect(merge, n, channels + played.length);
    }
    const play = (data, options = {}) => {
      if (played.length >= pilots) throw new Error('a pass played more buffers than it counted');
      const p = playWithPilot(ctx, frames, data, options, route);
      played.push(p);
      return p.audio;
    };
    await build(ctx, { play, dest });
    const rendered = await startRendering(ctx);
    if (pilots === 0) return rendered;
    if (await pilotsWhole(rendered, channels, played)) {
      if (whole) return rendered;
      const out = ctx.createBuffer(channels, rendered.length, rendered.sampleRate);
      for (let c = 0; c < channels; c++) out.copyToChannel(rendered.getChannelData(c), c);
      return out;
    }
    // The attempt thrown away goes at once (WebKitGTK may keep its context, and so its samples).
    release(Array.from({ length: rendered.numberOfChannels }, (_, c) => rendered.getChannelData(c)));
    if (attempt === ATTEMPTS) throw new Error('the offline render dropped audio on every attempt');
  }
}
