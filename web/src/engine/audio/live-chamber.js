// The chamber of the live graph. The platform's convolver keeps every partition of a long
// impulse in memory several times over, and its many small early partitions cost the audio
// thread a third of the live graph's time. Where audio worklets run, a live context plays the
// room on the audio thread instead (the chamber-room processor: direct taps, then partitioned
// FFT stages), the same convolution at no latency.
// Until that processor has loaded, the platform's convolver plays the room's first HEAD_FRAMES
// and the rest waits behind a lag, so a worklet that arrives a little after the graph still
// hears the first sounds. Once it is in, the room moves to it at one exact frame: what came
// before rings out where it was heard, everything after plays in the worklet alone.
// Offline contexts keep the single convolver node, so every print stays as it was.
import { normalizationScale } from '../fft-convolve.js';
import { roomParts } from '../room-convolver.js';
import { TAIL_BLOCK, tailLatency } from '../tail-convolver.js';
import { CONVOLVER_NORMALIZE, roomConvolver } from '../chamber.js';

const MODULE = new URL('./chamber-room-processor.js', import.meta.url).href;
// A retired room keeps ringing out its last input for as long as its impulse, then goes.
const RING_OUT_SPARE_S = 0.5;
// How far ahead of the audio thread the hand-over is scheduled, so both of its switches reach
// that thread before the moment they name.
export const HANDOVER_S = 0.2;
// While the worklet loads, its part of the room hears the input this late.
export const LAG_FRAMES = 4 * TAIL_BLOCK;
export const HEAD_FRAMES = LAG_FRAMES + tailLatency(TAIL_BLOCK);
// What the lagged worklet plays: from HEAD_FRAMES on, in blocks where a frame costs least.
const LATE_PLAN = Object.freeze({ direct: 0, blocks: Object.freeze([TAIL_BLOCK]) });

const isOffline = (ctx) => typeof ctx.startRendering === 'function';

/** Whether this context plays its chamber on the audio thread. */
export function splitsChamber(ctx) {
  return !isOffline(ctx) && Boolean(ctx.audioWorklet) && typeof globalThis.AudioWorkletNode === 'function';
}

/**
 * How a stereo impulse plays (scaled as the platform's node would): `whole`, the worklet's
 * options for all of it; `head`, the platform convolver's buffer until the worklet is in; and
 * `late`, the lagged worklet's options for the rest (null when the head holds all of it).
 * Null for any other impulse.
 */
export function workletRoom(ctx, impulse) {
  if (!impulse || impulse.numberOfChannels !== 2 || impulse.length < 1) return null;
  const channels = [impulse.getChannelData(0), impulse.getChannelData(1)];
  const scale = CONVOLVER_NORMALIZE ? normalizationScale(channels, impulse.sampleRate) : 1;
  const frames = Math.min(HEAD_FRAMES, impulse.length);
  const head = ctx.createBuffer(2, frames, impulse.sampleRate);
  for (let c = 0; c < 2; c++) {
    const dst = head.getChannelData(c);
    for (let i = 0; i < frames; i++) dst[i] = channels[c][i] * scale;
  }
  return {
    whole: () => roomParts(channels, scale),
    head,
    late: impulse.length > HEAD_FRAMES ? () => roomParts(channels.map((ch) => ch.subarray(LAG_FRAMES)), scale, LATE_PLAN) : null,
  };
}

export class LiveChamber {
  /**
   * `input` feeds the chamber and `output` takes its wet signal; `impulse` is the first room.
   * `onError(message)` hears a worklet that could not be loaded (the platform's convolver stays).
   * `timers` schedules the end of a retired or handed-over convolver (default the page's timers);
   * `loadWorklet(ctx, url)` loads the room's processor (default the context's worklet).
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
    this.workletIn = false;
    this.room = null;
    this.failed = false;
    this.install(impulse);
  }

  /**
   * The node the chamber's impulse sounds through (the graph's `convolver`): the platform's
   * convolver, or the worklet node, whose `buffer` reads and takes the room as the convolver's does.
   */
  get convolver() { return this.room.convolver; }
  /** Whether the room installed last plays on the audio thread. */
  get split() { return Boolean(this.room && this.room.node); }
  /** Settles once the room installed last plays where it will stay. */
  ready() { return Promise.resolve(this.room && this.room.ready); }

  load() {
    if (!this.loaded) {
      this.loaded = Promise.resolve().then(() => this.loadWorklet(this.ctx, MODULE)).then(() => {
        this.workletIn = true;
        return true;
      }, (e) => {
        this.onError(`the chamber worklet did not load: ${e && e.message}`);
        return false;
      });
    }
    return this.loaded;
  }

  /** Sounds `impulse` from now on; the room before rings out what it already heard. */
  install(impulse) {
    const parts = !this.failed && this.splits ? workletRoom(this.ctx, impulse) : null;
    const before = this.room;
    // A whole convolver takes a new room in place, as the platform's node always has (offline
    // prints depend on it: nothing is retired on a timer there).
    if (!parts && before && before.whole) {
      before.convolver.buffer = impulse;
      before.seconds = impulse ? impulse.duration : 0;
      return before.convolver;
    }
    const room = { impulse, seconds: impulse ? impulse.duration : 0, inlets: [], nodes: [], node: null, pending: false };
    if (parts && this.workletIn) {
      this.playInWorklet(room, parts.whole(), this.input);
    } else if (!parts) {
      room.whole = true;
      room.convolver = roomConvolver(this.ctx, impulse);
      this.input.connect(room.convolver);
      room.convolver.connect(this.output);
      room.inlets = [room.convolver];
      room.nodes = [room.convolver];
    } else {
      this.wait(room, parts);
    }
    this.room = room;
    if (before) this.retire(before);
    return room.convolver;
  }

  // Until the worklet is in: the head in the platform's convolver, the rest kept behind the lag.
  // Both hear the input through a gate the hand-over closes.
  wait(room, parts) {
    const { ctx } = this;
    const gate = ctx.createGain();
    const head = ctx.createConvolver();
    head.normalize = false;
    head.buffer = parts.head;
    this.input.connect(gate);
    gate.connect(head);
    head.connect(this.output);
    Object.assign(room, { convolver: head, gate, inlets: [gate], nodes: [gate, head], pending: true });
    let lag = null;
    let keep = null;
    if (parts.late) {
      lag = ctx.createDelay(1 + LAG_FRAMES / ctx.sampleRate);
      lag.delayTime.value = LAG_FRAMES / ctx.sampleRate;
      // Always two channels: a delay line whose input count changes (its source fell silent)
      // starts again empty and would lose the tail of the last sound.
      lag.channelCount = 2;
      lag.channelCountMode = 'explicit';
      lag.channelInterpretation = 'speakers';
      // A node nothing pulls is not rendered: until the worklet is in, a silent gain pulls the
      // lag so it keeps what it hears.
      keep = ctx.createGain();
      keep.gain.value = 0;
      gate.connect(lag);
      lag.connect(keep);
      keep.connect(this.output);
      room.nodes.push(lag, keep);
    }
    room.ready = this.load().then((ok) => {
      room.pending = false;
      if (!ok) {
        this.failed = true;
        if (!room.retired) this.install(room.impulse);
        return;
      }
      // The lagged part plays what the room heard, even if it was retired meanwhile.
      if (lag && !room.ended) {
        const late = this.worklet(parts.late(), null);
        lag.connect(late);
        late.connect(this.output);
        try { keep.disconnect(); } catch {}
        room.nodes.push(late);
      }
      if (!room.retired) this.handOver(room, parts.whole(), [...room.nodes]);
    });
  }

  worklet(parts, room) {
    const node = new AudioWorkletNode(this.ctx, 'chamber-room', {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
      channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers',
      processorOptions: parts,
    });
    if (room) {
      Object.defineProperty(node, 'buffer', {
        get: () => room.impulse,
        set: (b) => { if (this.room === room) this.install(b); },
      });
    }
    return node;
  }

  playInWorklet(room, parts, from) {
    const node = this.worklet(parts, room);
    from.connect(node);
    node.connect(this.output);
    room.node = node;
    room.convolver = node;
    room.nodes.push(node);
    if (from === this.input) room.inlets.push(node);
    return node;
  }

  // The waiting room stops hearing at one frame and the worklet starts at the same one: the
  // head and the lagged part ring out every earlier sound, the worklet plays every later one.
  handOver(room, parts, held) {
    const at = this.ctx.currentTime + HANDOVER_S;
    const open = this.ctx.createGain();
    open.gain.value = 0;
    open.gain.setValueAtTime(1, at);
    room.gate.gain.setValueAtTime(0, at);
    this.input.connect(open);
    room.inlets.push(open);
    room.nodes.push(open);
    this.playInWorklet(room, parts, open);
    const end = () => {
      for (const node of held) {
        try { node.disconnect(); } catch {}
        if (node.port) node.port.postMessage('end');
      }
      try { this.input.disconnect(room.gate); } catch {}
      room.nodes = room.nodes.filter((n) => !held.includes(n));
      room.inlets = room.inlets.filter((n) => n !== room.gate);
    };
    this.timers.setTimeout(end, (HANDOVER_S + room.seconds + RING_OUT_SPARE_S) * 1000 + 1000 * LAG_FRAMES / this.ctx.sampleRate);
  }

  retire(room) {
    room.retired = true;
    for (const node of room.inlets) {
      try { this.input.disconnect(node); } catch {}
    }
    const done = () => {
      room.ended = true;
      for (const node of room.nodes) {
        try { node.disconnect(); } catch {}
        if (node.port) node.port.postMessage('end');
      }
    };
    this.timers.setTimeout(done, (room.seconds + RING_OUT_SPARE_S + (room.gate ? HANDOVER_S + LAG_FRAMES / this.ctx.sampleRate : 0)) * 1000);
  }
}
