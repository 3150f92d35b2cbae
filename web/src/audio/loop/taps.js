// The block tap: copies what one node sounds, in blocks of 4096 stereo frames, onto per-channel
// lists on the page's thread. Two kinds serve it, the same to callers:
// - the worklet tap (live contexts with the module loaded): a processor on the audio thread
//   fills the blocks and posts them; a busy page receives them late, never loses one;
// - the script processor (offline contexts, no worklet support, a module that did not load):
//   the platform hands it blocks on the page's thread and drops those the page is too late for.
// A tap opened while the module still loads starts as a script processor and also feeds a
// delay line of LAG_SECONDS; once the module is in (any time well inside the lag), a worklet
// hears that late copy, catches up to the live signal, and its first block replaces everything
// the script processor caught, so the take is a worklet take from the moment the tap opened.
// Until that bridge settles the script processor's blocks are held aside, uncounted, so no
// caller closes on them; they become the take only if the bridge cannot be made (a module that
// fails, or arrives too late in the lag, or a processor that began after the late copy had
// passed the tap's start), or if the tap closes before it settles.
// Every node's output runs into a gain of 0 at the destination only so the platform keeps
// rendering it; nothing of it is heard.
//
// What a tap holds: `blocks` are whole blocks in order and without a gap, from the first frame
// the tap heard (`start`, context seconds) on; `frames` counts them. (A worklet tap moves
// `start` on by the frames its processor ran before it was wired in, with its first block.) `closeTap` keeps exactly
// the blocks that reached the page before it; whatever was still on its way (the processor's
// unfinished block, blocks queued behind a busy page) lies after all of them, so a take may end
// early but never misses frames in its middle. A caller that needs the frames up to some time
// waits until `frames` reaches them (the bar-locked looper, the line-in capture and the
// console's field capture do). In an offline render that is paused, `closeTapAt` has them at
// once: a tap there also feeds a pair of analysers, which hold the latest frames of each
// channel, so the unfinished block is read from them; it serves a press that falls within
// the render's last block, whose block would never arrive.
import { addWorkletModule, runsWorklets, isOffline } from '../worklet-modules.js';
import { stereoLag } from '../voices/stack.js';

export const TAP_BLOCK = 4096;
export const TAP_PROCESSOR = 'block-tap';
export const LAG_SECONDS = 2.5;
// A worklet made this close to the end of the lag might begin after the late copy has passed the
// tap's start (a page held up in between); its processor tells, but then the bridge is lost.
const BRIDGE_MARGIN_SECONDS = 0.5;
// How long a caller may wait for a tap's blocks beyond its own time: the lag of a bridged take.
export const TAP_LATE_MS = LAG_SECONDS * 1000;
const QUANTUM = 128;
// The analysers' window of an offline tap: more than the unfinished block can hold.
const TAIL_FRAMES = 2 * TAP_BLOCK;
const MODULE = new URL('./tap-processor.js', import.meta.url).href;

// Per context: {ready, failed, promise} once loading began.
const worklets = new WeakMap();

/**
 * Starts loading the tap's processor into `ctx` (once per context) and settles with whether it
 * loaded. `onError(message)` hears a module that failed; taps then stay script processors.
 * `loadWorklet(ctx, url)` loads the module (default the context's worklet).
 */
export function loadTapWorklet(ctx, { onError = () => {}, loadWorklet = addWorkletModule } = {}) {
  if (!runsWorklets(ctx)) return Promise.resolve(false);
  let entry = worklets.get(ctx);
  if (!entry) {
    entry = { ready: false, failed: false, promise: null };
    worklets.set(ctx, entry);
    entry.promise = Promise.resolve().then(() => loadWorklet(ctx, MODULE)).then(() => {
      entry.ready = true;
      return true;
    }, (e) => {
      entry.failed = true;
      if (e && e.cancelled) return false;
      try { onError(`the tap worklet did not load, taps use a script processor: ${e && e.message}`); } catch {}
      return false;
    });
  }
  return entry.promise;
}

/** Whether taps opened on `ctx` now are worklet taps. */
export function tapWorkletReady(ctx) {
  const entry = worklets.get(ctx);
  return Boolean(entry && entry.ready) && runsWorklets(ctx);
}

function silentSink(ctx, node) {
  const sink = ctx.createGain();
  sink.gain.value = 0;
  node.connect(sink);
  sink.connect(ctx.destination);
  return sink;
}

function append(tap, left, right, onBlock) {
  tap.blocks[0].push(left);
  tap.blocks[1].push(right);
  tap.frames += left.length;
  onBlock(tap);
}

function unplug(tap, part) {
  if (!part) return;
  const p = part.processor;
  if (p && p.port) {
    p.port.onmessage = null;
    try { p.port.postMessage('close'); } catch {}
  } else if (p) {
    p.onaudioprocess = null;
  }
  for (const n of part.inputs) { try { tap.source.disconnect(n); } catch {} }
  for (const n of part.nodes) { try { n.disconnect(); } catch {} }
  if (part.arm) { try { part.arm.stop(); } catch {} }
}

function scriptPart(ctx, tap, onBlock) {
  const processor = ctx.createScriptProcessor(TAP_BLOCK, 2, 2);
  processor.onaudioprocess = (e) => {
    if (!tap.open) return;
    const input = e.inputBuffer;
    const left = input.getChannelData(0);
    const right = input.numberOfChannels > 1 ? input.getChannelData(1) : left;
    const l = Float32Array.from(left);
    const r = Float32Array.from(right);
    if (tap.aside) tap.aside.push([l, r]);
    else append(tap, l, r, onBlock);
  };
  tap.source.connect(processor);
  return { processor, inputs: [processor], nodes: [processor, silentSink(ctx, processor)] };
}

// `late`: the late line and mark of a tap opened while the module loaded, and their lag.
// The processor may run before the page has wired it in (a page held up between the node and
// its connections), hearing silence; so a mark connected after every other input tells it
// when they are in, and it begins there (`lead` frames after its first quantum).
function workletPart(ctx, tap, onBlock, late = null) {
  const canArm = typeof ctx.createConstantSource === 'function';
  const processor = new globalThis.AudioWorkletNode(ctx, TAP_PROCESSOR, {
    numberOfInputs: 4, numberOfOutputs: 1, outputChannelCount: [1],
    channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers',
    processorOptions: { block: TAP_BLOCK, lag: late ? late.frames : 0, armed: canArm },
  });
  let first = true;
  processor.port.onmessage = (e) => {
    const m = e.data;
    if (!tap.open || !m || !(m.left instanceof ArrayBuffer) || !(m.right instanceof ArrayBuffer)) return;
    const left = new Float32Array(m.left);
    const right = new Float32Array(m.right);
    if (left.length !== TAP_BLOCK || right.length !== TAP_BLOCK) return;
    // A late take begins at the late mark, where the tap opened; a live one where it was armed.
    if (first && !late && Number.isInteger(m.lead) && m.lead > 0) tap.start += m.lead / tap.sampleRate;
    if (first && late && m.bridged !== true) {
      // Begun after the late copy had passed the tap's start: the script processor's take stays.
      first = false;
      unplug(tap, tap.worklet);
      tap.worklet = null;
      keepScript(tap, onBlock);
      return;
    }
    first = false;
    if (tap.kind !== 'worklet') {
      // The first block of a worklet that took over: the script processor's take goes.
      unplug(tap, tap.script);
      tap.script = null;
      // The worklet pulls the delay line now; it stays until the close, for the catch-up.
      if (tap.early) { try { tap.early.sink.disconnect(); } catch {} }
      tap.kind = 'worklet';
      tap.aside = null;
      tap.blocks = [[], []];
      tap.frames = 0;
    }
    append(tap, left, right, onBlock);
  };
  tap.source.connect(processor, 0, 0);
  if (late) {
    late.delay.connect(processor, 0, 1);
    late.markDelay.connect(processor, 0, 2);
  }
  const nodes = [processor, silentSink(ctx, processor)];
  let arm = null;
  if (canArm) {
    arm = ctx.createConstantSource();
    arm.offset.value = 1;
    arm.start();
    arm.connect(processor, 0, 3);
    nodes.push(arm);
  }
  return { processor, arm, inputs: [processor], nodes };
}

// The late copy for a tap opened while the module loads, and its mark (1 from the moment the
// tap opened), both pulled until a worklet hears them.
function earlyPart(ctx, tap) {
  const frames = Math.ceil((LAG_SECONDS * ctx.sampleRate) / QUANTUM) * QUANTUM;
  const delay = stereoLag(ctx, frames);
  const markDelay = stereoLag(ctx, frames);
  const mark = ctx.createConstantSource();
  mark.offset.value = 1;
  tap.source.connect(delay);
  mark.connect(markDelay);
  mark.start();
  const sink = ctx.createGain();
  sink.gain.value = 0;
  delay.connect(sink);
  markDelay.connect(sink);
  sink.connect(ctx.destination);
  return { processor: null, delay, markDelay, mark, sink, frames, inputs: [delay], nodes: [mark, delay, markDelay, sink] };
}

// An offline tap's analysers: the latest TAIL_FRAMES of each channel, mixed to two channels as
// the script processor hears them.
function tailPart(ctx, tap) {
  const stereo = ctx.createGain();
  stereo.channelCount = 2;
  stereo.channelCountMode = 'explicit';
  stereo.channelInterpretation = 'speakers';
  const split = ctx.createChannelSplitter(2);
  tap.source.connect(stereo);
  stereo.connect(split);
  const sink = ctx.createGain();
  sink.gain.value = 0;
  const analysers = [0, 1].map((c) => {
    const a = ctx.createAnalyser();
    a.fftSize = TAIL_FRAMES;
    a.channelCount = 1;
    a.channelCountMode = 'explicit';
    split.connect(a, c);
    a.connect(sink);
    return a;
  });
  sink.connect(ctx.destination);
  return { processor: null, analysers, inputs: [stereo], nodes: [stereo, split, ...analysers, sink] };
}

// The bridge will not be made: the script processor's held blocks become the take, and it
// runs on as the tap.
function keepScript(tap, onBlock) {
  const held = tap.aside || [];
  tap.aside = null;
  if (tap.early) { unplug(tap, tap.early); try { tap.early.mark.stop(); } catch {} tap.early = null; }
  for (const [l, r] of held) {
    tap.blocks[0].push(l);
    tap.blocks[1].push(r);
    tap.frames += l.length;
  }
  if (held.length && tap.open) onBlock(tap);
}

/** Taps `node`: `onBlock(tap)` runs after each block is appended. Synchronous. */
export function openTap(ctx, node, onBlock) {
  const tap = { kind: 'script', blocks: [[], []], aside: null, frames: 0, sampleRate: ctx.sampleRate, start: ctx.currentTime, open: true, source: node, script: null, worklet: null, early: null, tail: null, ctx };
  const entry = worklets.get(ctx);
  if (tapWorkletReady(ctx)) {
    try {
      tap.worklet = workletPart(ctx, tap, onBlock);
      tap.kind = 'worklet';
      return tap;
    } catch { tap.worklet = null; }
  }
  tap.script = scriptPart(ctx, tap, onBlock);
  if (isOffline(ctx)) tap.tail = tailPart(ctx, tap);
  if (entry && !entry.ready && !entry.failed && runsWorklets(ctx) && typeof ctx.createConstantSource === 'function') {
    tap.early = earlyPart(ctx, tap);
    tap.aside = [];
    entry.promise.then((ok) => {
      if (!tap.open || !tap.early) return;
      // A worklet that arrives inside the lag bridges the wait; a later one would begin the take
      // after the tap opened, so the script processor keeps it.
      if (ok && ctx.currentTime - tap.start < LAG_SECONDS - BRIDGE_MARGIN_SECONDS) {
        try { tap.worklet = workletPart(ctx, tap, onBlock, tap.early); return; } catch {}
      }
      keepScript(tap, onBlock);
    });
  }
  return tap;
}

export function closeTap(tap) {
  if (!tap || !tap.open) return;
  tap.open = false;
  // Closed before its bridge settled: what the script processor caught is the take.
  if (tap.aside) keepScript(tap, () => {});
  for (const part of [tap.worklet, tap.script, tap.early, tap.tail]) unplug(tap, part);
  if (tap.early) { try { tap.early.mark.stop(); } catch {} }
}

/**
 * Closes the tap now holding every frame up to `frame` (counted from its first), if that can be
 * done now: in an offline render paused at this moment, the frames after the last whole block
 * come from the tap's analysers. False, and the tap stays open, anywhere else; the caller then
 * waits for the blocks.
 */
export function closeTapAt(tap, frame) {
  if (!tap || !tap.open) return false;
  if (tap.frames >= frame) {
    closeTap(tap);
    return true;
  }
  const ctx = tap.ctx;
  // Paused: an offline render reads "suspended" at its suspensions (and before it starts).
  if (!tap.tail || ctx.state !== 'suspended') return false;
  // The analysers end at this moment: `behind` frames after the last block, `frame` among them.
  const behind = Math.round((ctx.currentTime - tap.start) * tap.sampleRate) - tap.frames;
  const need = frame - tap.frames;
  if (need > behind || behind > TAIL_FRAMES) return false;
  const latest = tap.tail.analysers.map((a) => {
    const all = new Float32Array(TAIL_FRAMES);
    a.getFloatTimeDomainData(all);
    return all.slice(TAIL_FRAMES - behind, TAIL_FRAMES - behind + need);
  });
  tap.blocks[0].push(latest[0]);
  tap.blocks[1].push(latest[1]);
  tap.frames += need;
  closeTap(tap);
  return true;
}

// Frames [from, to) of the caught blocks as one stereo buffer, or null when the window is empty.
export function joinBlocks(ctx, tap, from = 0, to = tap.frames) {
  const a = Math.max(0, Math.min(tap.frames, from));
  const b = Math.max(a, Math.min(tap.frames, to));
  if (b <= a) return null;
  const out = ctx.createBuffer(2, b - a, tap.sampleRate);
  for (let c = 0; c < 2; c++) {
    const dst = out.getChannelData(c);
    let at = 0;
    for (const block of tap.blocks[c]) {
      const end = at + block.length;
      if (end > a && at < b) {
        const s = Math.max(a, at);
        const e = Math.min(b, end);
        dst.set(block.subarray(s - at, e - at), s - a);
      }
      at = end;
      if (at >= b) break;
    }
  }
  return out;
}
