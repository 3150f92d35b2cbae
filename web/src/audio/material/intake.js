// A recording's bytes placed in the field from outside (a dropped file, the bench's chooser):
// refused in words before anything is decoded when it is empty, too large, or too long or too
// short by its own header; decoded once, straight from the bytes handed in (the caller's own,
// read from the file for this); given a time limit, past which it fails with a line and is
// forgotten even if the platform answers later (a decoder that stalls never holds a placement
// up); then placed through the engine's buffer operations.
import { PlacementRefused, PLACEMENT_SAMPLE_LIMIT, lengthRefusal, recordingRefusal, sizeRefusal } from './placement.js';

// Six minutes of stereo decode in about a second here; a busy machine takes a few times that.
export const DECODE_TIME_LIMIT_MS = 20000;

export const KINDS = Object.freeze({
  wave: (engine, buf) => engine.waveFromBuffer(buf),
  bed: (engine, buf, name) => engine.bedFromBuffer(buf, name),
  chamber: (engine, buf) => engine.chamberFromBuffer(buf),
});

// The platform decoder, in its promise or its callback form, whichever the runtime has.
function platformDecode(ctx, bytes) {
  return new Promise((resolve, reject) => {
    const p = ctx.decodeAudioData(bytes, resolve, reject);
    if (p && typeof p.then === 'function') p.then(resolve, reject);
  });
}

/** The text of a decode given up on after `ms`. */
export const decodeTimeoutText = (ms) => `NOT PLACED · THE RECORDING DID NOT DECODE WITHIN ${Math.round(ms / 1000)} s`;

/**
 * Decodes `bytes` for a placement as `kind` ("wave", "bed", "chamber") and places it; resolves
 * to what the engine's placement answers. Rejects with PlacementRefused for every refusal and
 * for a decode past the time limit; a decode failure rejects with the platform's error.
 * Options: `limitMs`, and `timers` {setTimeout, clearTimeout} (the page's by default).
 */
export async function placeRecording(engine, kind, bytes, name, { limitMs = DECODE_TIME_LIMIT_MS, timers = globalThis } = {}) {
  const place = KINDS[kind];
  if (!place) throw new Error(`unknown placement: ${kind}`);
  const size = sizeRefusal(bytes ? bytes.byteLength : 0);
  if (size) throw new PlacementRefused(size);
  // Before the graph exists the page's rate is not known: 48 kHz, the usual device rate.
  const pageRate = engine.ctx ? engine.ctx.sampleRate : 48000;
  const refused = recordingRefusal(kind, bytes, pageRate);
  if (refused) throw new PlacementRefused(refused);
  engine._build();
  const own = bytes instanceof ArrayBuffer ? bytes : new Uint8Array(bytes).buffer;
  let timer = null;
  const expired = new Promise((_, reject) => {
    timer = timers.setTimeout(() => reject(new PlacementRefused(decodeTimeoutText(limitMs))), limitMs);
  });
  let buf;
  try {
    buf = await Promise.race([platformDecode(engine.ctx, own), expired]);
  } finally {
    // A clock without clearTimeout lets the timer run out against a race already settled.
    if (typeof timers.clearTimeout === 'function') timers.clearTimeout(timer);
  }
  // A container that names no length is bounded once decoded: the buffer is let go unplaced.
  const decoded = buf && { rate: buf.sampleRate, channels: buf.numberOfChannels, frames: buf.length };
  const tooLong = decoded && buf.length * buf.numberOfChannels > PLACEMENT_SAMPLE_LIMIT && lengthRefusal(kind, decoded, buf.sampleRate);
  if (tooLong) throw new PlacementRefused(tooLong);
  return place(engine, buf, name);
}

/** A copy of a buffer the caller keeps (a held capture), for a placement that writes into it. */
export function copyOfBuffer(engine, buf) {
  engine._build();
  const copy = engine.ctx.createBuffer(buf.numberOfChannels, buf.length, buf.sampleRate);
  for (let c = 0; c < buf.numberOfChannels; c++) copy.copyToChannel(buf.getChannelData(c), c);
  return copy;
}
