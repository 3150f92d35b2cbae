// The tape: a take of exactly what leaves the limiter, joined at the stop into one stereo
// buffer. The head holds one take at a time. It is capped well below what a 16-bit stereo WAV
// can hold and what a page can keep in memory: at the cap it stops catching, keeps the take
// and says why (`tapeNotice`, and `onTapeFull(notice)` once).
import { openTap, closeTap, joinBlocks } from './taps.js';
import { WAV_MAX_DATA_BYTES } from '../../util/wav.js';

export const TAPE_MAX_SECONDS = 30 * 60;

function limitLabel(seconds) {
  return seconds >= 60 ? `${Math.round(seconds / 60)} MIN` : `${Math.round(seconds * 10) / 10} S`;
}

export function tapeNoticeFor(seconds) {
  return `TAPE FULL AT ${limitLabel(seconds)} · TAKE KEPT`;
}

// Frames a take may hold at this rate: the engine's limit, never past the RIFF size.
export function tapeFrameLimit(limitSeconds, rate) {
  const s = Number.isFinite(limitSeconds) && limitSeconds > 0 ? Math.min(limitSeconds, TAPE_MAX_SECONDS) : TAPE_MAX_SECONDS;
  return Math.min(Math.ceil(s * rate), Math.floor(WAV_MAX_DATA_BYTES / 4));
}

export function startTape(engine) {
  const nodes = engine._build();
  if (engine._tape) return false;
  const ctx = engine.ctx;
  const limit = tapeFrameLimit(engine.tapeLimitSeconds, ctx.sampleRate);
  const tape = { tap: null, limit, full: false, channels: 2, sampleRate: ctx.sampleRate };
  engine.tapeNotice = null;
  tape.tap = openTap(ctx, nodes.limiter, (tap) => {
    if (tape.full || tap.frames < limit) return;
    tape.full = true;
    closeTap(tap);
    engine.tapeNotice = tapeNoticeFor(limit / tap.sampleRate);
    if (typeof engine.onTapeFull === 'function') {
      try { engine.onTapeFull(engine.tapeNotice); } catch (e) { engine._warn('onTapeFull', `tape hook failed: ${e && e.message}`); }
    }
  });
  engine._tape = tape;
  return true;
}

export function stopTape(engine) {
  const tape = engine._tape;
  if (!tape) return null;
  engine._tape = null;
  closeTap(tape.tap);
  const buf = tape.tap.frames ? joinBlocks(engine.ctx, tape.tap, 0, Math.min(tape.tap.frames, tape.limit)) : null;
  tape.tap.blocks = [[], []];
  return buf;
}

// Frames the running take holds so far (0 without one), for callers that tape a span.
export function tapeFrames(engine) {
  const tape = engine._tape;
  return tape ? Math.min(tape.tap.frames, tape.limit) : 0;
}
