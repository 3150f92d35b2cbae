// A buffer source may play a render quantum of silence when its lock is contended (WebKit's
// does, now and then, on a loaded machine), and a print would then differ from run to run.
// So every buffer a pass plays carries a pilot channel of ones, routed to a channel of the
// pass's own; a pass whose pilot shows a gap where its buffer plays is rendered again. The
// audio channels go through exact copies (splitters and mergers), so the bytes do not change.
import { startRendering, holdNodes } from './render-queue.js';

const ATTEMPTS = 4;

/** True when `pilot` holds ones over [0, end - 1): the last frame is left to the stop's rounding. */
function pilotWhole(pilot, end) {
  for (let i = 0; i < end - 1; i++) if (pilot[i] !== 1) return false;
  return true;
}

function playWithPilot(ctx, frames, data, { loop = false, stop = null }, route) {
  const n = data.length;
  const length = data[0].length;
  const buffer = ctx.createBuffer(n + 1, length, ctx.sampleRate);
  data.forEach((d, c) => buffer.copyToChannel(d, c));
  buffer.getChannelData(n).fill(1);
  const src = ctx.createBufferSource();
  src.buffer = buffer;
  src.loop = loop;
  const split = ctx.createChannelSplitter(n + 1);
  src.connect(split);
  let audio;
  if (n === 1) {
    audio = ctx.createGain(); // unity: exact
    split.connect(audio, 0);
  } else {
    audio = ctx.createChannelMerger(n);
    for (let c = 0; c < n; c++) split.connect(audio, c, c);
  }
  route(split, n);
  src.start(0);
  if (stop !== null) src.stop(stop);
  const end = Math.min(frames, stop !== null ? Math.round(stop * ctx.sampleRate) : (loop ? frames : length));
  return { audio, end };
}

/**
 * One offline render of `channels` × `frames` at `rate`. `build(ctx, { play, dest })` makes the
 * graph (it may be async), connects its output to `dest`, and plays each of its buffers through
 * `play(channels[], { loop, stop })`, which answers the node to take the sound from; `pilots` is
 * how many buffers it plays. Answers the rendered AudioBuffer of `channels` channels; throws
 * when every attempt dropped audio.
 */
export async function renderChecked({ createContext, channels, frames, rate, pilots = 0 }, build) {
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
    if (played.every((p, k) => pilotWhole(rendered.getChannelData(channels + k), p.end))) {
      const out = ctx.createBuffer(channels, rendered.length, rendered.sampleRate);
      for (let c = 0; c < channels; c++) out.copyToChannel(rendered.getChannelData(c), c);
      return out;
    }
    if (attempt === ATTEMPTS) throw new Error('the offline render dropped audio on every attempt');
  }
}
