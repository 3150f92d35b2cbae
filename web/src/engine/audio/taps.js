// The block tap: a script processor of 4096 frames, two channels in and out, that copies each
// block it hears onto per-channel lists on the page's thread. Its output runs into a gain of 0
// at the destination only so the platform keeps calling it; nothing of it is heard.
// (A script processor, not a worklet: the copy must be synchronous with the operation that
// starts it, and it runs unchanged in live and offline contexts.)

export const TAP_BLOCK = 4096;

export function openTap(ctx, node, onBlock) {
  const processor = ctx.createScriptProcessor(TAP_BLOCK, 2, 2);
  const sink = ctx.createGain();
  sink.gain.value = 0;
  const tap = { processor, sink, blocks: [[], []], frames: 0, sampleRate: ctx.sampleRate, start: ctx.currentTime, open: true };
  processor.onaudioprocess = (e) => {
    if (!tap.open) return;
    const input = e.inputBuffer;
    const left = input.getChannelData(0);
    const right = input.numberOfChannels > 1 ? input.getChannelData(1) : left;
    tap.blocks[0].push(Float32Array.from(left));
    tap.blocks[1].push(Float32Array.from(right));
    tap.frames += left.length;
    onBlock(tap);
  };
  node.connect(processor);
  processor.connect(sink);
  sink.connect(ctx.destination);
  tap.source = node;
  return tap;
}

export function closeTap(tap) {
  if (!tap || !tap.open) return;
  tap.open = false;
  tap.processor.onaudioprocess = null;
  try { tap.source.disconnect(tap.processor); } catch {}
  tap.processor.disconnect();
  tap.sink.disconnect();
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
