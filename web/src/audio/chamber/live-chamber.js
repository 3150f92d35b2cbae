// The chamber of the live graph. The platform's convolver keeps every partition of a long
// impulse in memory several times over, and its many small early partitions cost the audio
// thread a third of the live graph's time. Where audio worklets run, a live context plays the
// room on the audio thread instead (the chamber-room processor: direct taps, then partitioned
// FFT stages), the same convolution at no latency.
// Until that processor has loaded, the platform's convolver plays the room's first HEAD_FRAMES
// and the rest waits behind a lag, so a worklet that arrives a little after the graph still
// hears the first sounds. Once it is in, the room moves to it at one exact frame: the head
// rings out the sounds from before it, the worklet plays the lagged rest of them (from its
// second input) and everything after.
// Offline contexts keep the single convolver node, so every print stays as it was.
import { normalizationScale } from './fft-convolve.js';
import { roomParts } from './room-convolver.js';
import { TAIL_BLOCK, tailLatency } from './tail-convolver.js';
import { CONVOLVER_NORMALIZE, roomConvolver } from './chamber.js';
import { addWorkletModule, runsWorklets } from '../worklet-modules.js';
import { stereoLag } from '../voices/stack.js';

const MODULE = new URL('./chamber-room-processor.js', import.meta.url).href;
// A retired room keeps ringing out its last input for as long as its impulse, then goes.
const RING_OUT_SPARE_S = 0.5;
// How far ahead of the audio thread the hand-over is scheduled, so both of its switches reach
// that thread before the moment they name.
const HANDOVER_S = 0.2;
// While the worklet loads, its part of the room hears the input this late.
const LAG_FRAMES = 4 * TAIL_BLOCK;
const HEAD_FRAMES = LAG_FRAMES + tailLatency(TAIL_BLOCK);

/**
 * How a stereo impulse plays (scaled as the platform's node would): `whole()`, the worklet's
 * parts; `head`, the platform convolver's buffer until the worklet is in; `late`, whether the
 * impulse goes on past the head (the worklet then plays the rest of the sounds heard before it).
 * Null for any other impulse.
 */
function workletRoom(ctx, impulse) {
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
    late: impulse.length > HEAD_FRAMES,
  };
}

// A worklet node rung out: its processor drops the room and ends, and the node lets go of its
// port and of the room it reads, so nothing keeps either alive.
function letGo(node) {
  node.port.postMessage('end');
  node.port.onmessage = null;
  node.port.close();
  delete node.buffer;
}

export class LiveChamber {
  /**
   * `input` feeds the chamber and `output` takes its wet signal; `impulse` is the first room.
   * `onError(message)` hears a worklet that could not be loaded (the platform's convolver stays).
   * `timers` schedules the end of a retired or handed-over convolver (default the page's timers);
   * `loadWorklet(ctx, url)` loads the room's processor (default the context's worklet).
   */
  constructor(ctx, input, output, impulse, {
    onError = () => {}, timers = globalThis, split = runsWorklets(ctx),
    loadWorklet = addWorkletModule,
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
    // How many rooms replaced are still ringing out.
    this.retiring = 0;
    this.install(impulse);
  }

  /**
   * The node the chamber's impulse sounds through (the graph's `convolver`): the platform's
   * convolver, or the worklet node, whose `buffer` reads and takes the room as the convolver's does.
   */
  get convolver() { return this.room.convolver; }
  /** Whether the room installed last plays on the audio thread. */
  get split() { return Boolean(this.room && this.room.node); }
  /** Settles once the room installed last plays where it will stay (its parts in the worklet). */
  ready() { return Promise.resolve(this.room && this.room.ready); }

  load() {
    if (!this.loaded) {
      this.loaded = Promise.resolve().then(() => this.loadWorklet(this.ctx, MODULE)).then(() => {
        this.workletIn = true;
        return true;
      }, (e) => {
        if (!(e && e.cancelled)) this.onError(`the chamber worklet did not load: ${e && e.message}`);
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
    let room;
    if (!parts) room = this.wholeRoom(impulse);
    else if (this.workletIn) room = this.workletRoom(impulse, parts.whole());
    else room = this.waitingRoom(impulse, parts);
    this.room = room;
    if (before) this.close(before, room.opensAt);
    return room.convolver;
  }

  wholeRoom(impulse) {
    const convolver = roomConvolver(this.ctx, impulse);
    this.input.connect(convolver);
    convolver.connect(this.output);
    return { whole: true, impulse, seconds: impulse ? impulse.duration : 0, convolver, inlet: convolver, nodes: [convolver], opensAt: null };
  }

  // A room in the worklet, heard from a frame far enough ahead that its parts (sent along
  // through the port, not copied) are there before it. `lag`: the waiting room's lag, whose
  // sounds it plays from HEAD_FRAMES on.
  workletRoom(impulse, parts, lag = null) {
    const { ctx } = this;
    const opensAt = ctx.currentTime + HANDOVER_S;
    const gate = ctx.createGain();
    gate.gain.value = 0;
    gate.gain.setValueAtTime(1, opensAt);
    const room = { impulse, seconds: impulse.duration, gate, inlet: gate, opensAt, ready: null };
    const node = this.worklet(parts, lag);
    room.ready = new Promise((resolve) => {
      node.port.onmessage = (e) => { if (e.data === 'in') resolve(); };
    });
    Object.defineProperty(node, 'buffer', {
      configurable: true,
      get: () => room.impulse,
      set: (b) => { if (this.room === room) this.install(b); },
    });
    this.input.connect(gate);
    gate.connect(node);
    node.connect(this.output);
    Object.assign(room, { node, convolver: node, nodes: [gate, node] });
    return room;
  }

  // Until the worklet is in: the room's head in the platform's convolver, the rest kept behind
  // the lag. Both hear the input through a gate that closes when the worklet takes over.
  waitingRoom(impulse, parts) {
    const { ctx } = this;
    const gate = ctx.createGain();
    const head = ctx.createConvolver();
    head.normalize = false;
    head.buffer = parts.head;
    this.input.connect(gate);
    gate.connect(head);
    head.connect(this.output);
    const room = { impulse, seconds: impulse.duration, gate, inlet: gate, convolver: head, nodes: [gate, head], opensAt: null, lagged: 0 };
    let lag = null;
    let keep = null;
    if (parts.late) {
      lag = stereoLag(ctx, LAG_FRAMES);
      // A node nothing pulls is not rendered: until the worklet is in, a silent gain pulls the
      // lag so it keeps what it hears.
      keep = ctx.createGain();
      keep.gain.value = 0;
      gate.connect(lag);
      lag.connect(keep);
      keep.connect(this.output);
      room.nodes.push(lag, keep);
      room.lagged = LAG_FRAMES / ctx.sampleRate;
    }
    room.ready = this.load().then((ok) => {
      if (!ok) {
        this.failed = true;
        if (this.room === room) this.install(impulse);
        return;
      }
      if (room.ended) return null;
      // The worklet plays the lagged rest of what this room heard; a room closed meanwhile
      // gets a node of its own for that.
      let late;
      if (this.room === room) {
        this.room = this.workletRoom(impulse, parts.whole(), lag);
        late = this.room.node;
        this.close(room, this.room.opensAt);
      } else if (lag) {
        late = this.worklet(parts.whole(), lag);
        late.connect(this.output);
        room.nodes.push(late);
      }
      if (lag) {
        try { keep.disconnect(); } catch {}
        room.lateNode = late;
      }
      return this.room.ready;
    });
    return room;
  }

  worklet(parts, lag = null) {
    const node = new AudioWorkletNode(this.ctx, 'chamber-room', {
      numberOfInputs: 2, numberOfOutputs: 1, outputChannelCount: [2],
      channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers',
    });
    if (lag) {
      parts.lateFrom = HEAD_FRAMES;
      lag.connect(node, 0, 1);
    }
    node.port.postMessage(parts, [parts.taps.buffer, ...parts.stages.map((st) => st.spectra.buffer)]);
    return node;
  }

  // The room stops hearing at `at` (now when not given) and rings out what it heard, then goes.
  close(room, at = null) {
    const now = this.ctx.currentTime;
    const from = at !== null && at > now ? at : now;
    if (room.gate && from > now) {
      room.gate.gain.setValueAtTime(0, from);
    } else {
      try { this.input.disconnect(room.inlet); } catch {}
    }
    this.retiring++;
    const done = () => {
      this.retiring--;
      room.ended = true;
      // The next room's node played this one's lagged sounds; it goes on without them.
      if (room.lateNode && !room.nodes.includes(room.lateNode)) room.lateNode.port.postMessage('late-end');
      try { this.input.disconnect(room.inlet); } catch {}
      for (const node of room.nodes) {
        try { node.disconnect(); } catch {}
        if (node.port) letGo(node);
      }
      // Nothing of the room is kept: its impulse and nodes go with it.
      room.nodes = [];
      room.impulse = null;
      room.convolver = null;
      room.node = null;
      room.gate = null;
      room.inlet = null;
      room.lateNode = null;
    };
    this.timers.setTimeout(done, (from - now + room.seconds + (room.lagged || 0) + RING_OUT_SPARE_S) * 1000);
  }
}
