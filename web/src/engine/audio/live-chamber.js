// The chamber of the live graph. The platform's convolver keeps every partition of a long
// impulse in memory several times over and re-transforms the input once per partition; for the
// 5 s rooms that is most of the live graph's memory and a third of its audio time. Where audio
// worklets run, a live context splits the room instead: the platform's convolver plays the first
// HEAD frames, and the rest is one partitioned FFT convolution on the audio thread (the
// chamber-tail processor), fed through a lag so it may start a little after the graph. Offline
// contexts keep the single convolver node, so every print stays as it was.
import { normalizationScale } from '../fft-convolve.js';
import { TAIL_BLOCK, tailLatency, tailPartitions, tailSpectra } from '../tail-convolver.js';
import { CONVOLVER_NORMALIZE, roomConvolver } from '../chamber.js';

const BLOCK = TAIL_BLOCK;
// The tail hears the chamber's input this late, so the worklet may arrive that long after the
// graph was built without missing the first sounds.
export const LAG_FRAMES = 4 * BLOCK;
export const HEAD_FRAMES = LAG_FRAMES + tailLatency(BLOCK);
const MODULE = new URL('./chamber-tail-processor.js', import.meta.url).href;
// A retired room keeps ringing out its last input for as long as its impulse, then goes.
const RING_OUT_SPARE_S = 0.5;

const isOffline = (ctx) => typeof ctx.startRendering === 'function';

/** Whether this context plays a split chamber. */
export function splitsChamber(ctx) {
  return !isOffline(ctx) && Boolean(ctx.audioWorklet) && typeof globalThis.AudioWorkletNode === 'function';
}

/** The head convolver and the tail's options for a stereo impulse, or null for any other. */
export function splitImpulse(ctx, impulse) {
  if (!impulse || impulse.numberOfChannels !== 2 || impulse.length <= HEAD_FRAMES) return null;
  const channels = [impulse.getChannelData(0), impulse.getChannelData(1)];
  const scale = CONVOLVER_NORMALIZE ? normalizationScale(channels, impulse.sampleRate) : 1;
  const head = ctx.createBuffer(2, HEAD_FRAMES, impulse.sampleRate);
  for (let c = 0; c < 2; c++) {
    const dst = head.getChannelData(c);
    const src = channels[c];
    for (let i = 0; i < HEAD_FRAMES; i++) dst[i] = src[i] * scale;
  }
  const partitions = tailPartitions(impulse.length, BLOCK, HEAD_FRAMES);
  return { head, tail: { spectra: tailSpectra(channels, scale, BLOCK, HEAD_FRAMES), partitions, block: BLOCK } };
}

export class LiveChamber {
  /**
   * `input` feeds the chamber and `output` takes its wet signal; `impulse` is the first room.
   * `onError(message)` hears a worklet that could not be loaded (the whole convolver stays).
   * `timers` schedules the ring-out of a retired room (default the page's timers);
   * `loadWorklet(ctx, url)` loads the tail's processor (default the context's worklet).
   */
  constructor(ctx, input, output, impulse, {
    onError = () => {}, timers = globalThis, split = splitsChamber(ctx),
    loadWorklet = (c, url) => c.audioWorklet.addModule(url),
  } = {}) {
    this.ctx = ctx;
    this.splits = split;
    this.loadWorklet = loadWorklet;
    this.input = input;
    this.output = output;
    this.onError = onError;
    this.timers = timers;
    this.loaded = null;
    this.room = null;
    this.failed = false;
    this.install(impulse);
  }

  /** The node the chamber's impulse sounds through first (the graph's `convolver`). */
  get convolver() { return this.room.convolver; }
  get split() { return Boolean(this.room && this.room.lag); }
  /** Settles once the room installed last sounds whole (its tail running, where it has one). */
  ready() { return Promise.resolve(this.room && this.room.ready); }

  load() {
    if (!this.loaded) {
      this.loaded = Promise.resolve().then(() => this.loadWorklet(this.ctx, MODULE)).then(() => true, (e) => {
        this.onError(`the chamber worklet did not load: ${e && e.message}`);
        return false;
      });
    }
    return this.loaded;
  }

  /** Sounds `impulse` from now on; the room before rings out what it already heard. */
  install(impulse) {
    const parts = !this.failed && this.splits ? splitImpulse(this.ctx, impulse) : null;
    const before = this.room;
    // A whole convolver takes a new room in place, as the platform's node always has (offline
    // prints depend on it: nothing is retired on a timer there).
    if (!parts && before && !before.lag) {
      before.convolver.buffer = impulse;
      before.seconds = impulse ? impulse.duration : 0;
      return before.convolver;
    }
    let room;
    if (!parts) {
      room = { convolver: roomConvolver(this.ctx, impulse), seconds: impulse ? impulse.duration : 0 };
      this.input.connect(room.convolver);
    } else {
      const convolver = this.ctx.createConvolver();
      convolver.normalize = false;
      convolver.buffer = parts.head;
      const lag = this.ctx.createDelay(1 + LAG_FRAMES / this.ctx.sampleRate);
      lag.delayTime.value = LAG_FRAMES / this.ctx.sampleRate;
      // Always two channels: a delay line whose input count changes (its source fell silent)
      // starts again empty and would lose the tail of the last sound.
      lag.channelCount = 2;
      lag.channelCountMode = 'explicit';
      lag.channelInterpretation = 'speakers';
      // A node nothing pulls is not rendered: until the tail is in, a silent gain pulls the
      // lag so it keeps what it hears.
      const keep = this.ctx.createGain();
      keep.gain.value = 0;
      room = { convolver, lag, keep, tail: null, seconds: impulse.duration };
      this.input.connect(convolver);
      this.input.connect(lag);
      lag.connect(keep);
      keep.connect(this.output);
      room.ready = this.load().then((ok) => {
        if (room.retired) return;
        if (!ok) {
          this.failed = true;
          this.install(impulse);
          return;
        }
        room.tail = new AudioWorkletNode(this.ctx, 'chamber-tail', {
          numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
          channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers',
          processorOptions: parts.tail,
        });
        lag.connect(room.tail);
        room.tail.connect(this.output);
        try { keep.disconnect(); } catch {}
        room.keep = null;
      });
    }
    room.convolver.connect(this.output);
    this.room = room;
    if (before) this.retire(before);
    return room.convolver;
  }

  retire(room) {
    room.retired = true;
    for (const node of [room.convolver, room.lag]) {
      if (node) { try { this.input.disconnect(node); } catch {} }
    }
    const done = () => {
      for (const node of [room.convolver, room.lag, room.keep, room.tail]) {
        if (node) { try { node.disconnect(); } catch {} }
      }
      if (room.tail) room.tail.port.postMessage('end');
    };
    this.timers.setTimeout(done, (room.seconds + RING_OUT_SPARE_S) * 1000 + (room.lag ? 1000 * LAG_FRAMES / this.ctx.sampleRate : 0));
  }
}
