// The tape: a take of exactly what leaves the limiter and its ceiling, joined at the stop into one stereo
// buffer. The head holds one take at a time. It is capped well below what a 16-bit stereo WAV
// can hold and what a page can keep in memory: at the cap it stops catching, keeps the take
// and says why (`tapeNotice`, and `onTapeFull(notice)` once).
import { openTap, closeTap, closeTapAt, joinBlocks, TAP_LATE_MS } from './taps.js';
import { WAV_MAX_DATA_BYTES, sampleToInt16 } from '../../util/wav.js';

export const TAPE_MAX_SECONDS = 30 * 60;
// How long `endTape` waits for the frames up to the press before it files what has arrived (a
// bridged tap's arrive up to its lag late).
export const TAPE_END_WAIT_MS = 3000 + TAP_LATE_MS;

/** A limit as the status line names it: "30 MIN", "0.2 S". */
export function limitLabel(seconds) {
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

// `owner` names who started the take, so each take is ended and filed by whoever started it.
export function startTape(engine, owner = null) {
  const nodes = engine._build();
  if (engine._tape) return false;
  const ctx = engine.ctx;
  const limit = tapeFrameLimit(engine.tapeLimitSeconds, ctx.sampleRate);
  const tape = { tap: null, limit, full: false, channels: 2, sampleRate: ctx.sampleRate, owner: typeof owner === 'string' ? owner : null, stopFrame: null, settle: null };
  engine.tapeNotice = null;
  tape.tap = openTap(ctx, nodes.ceiling, (tap) => {
    if (tape.settle && tap.frames >= tape.stopFrame) {
      stopTape(engine);
      return;
    }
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
  const end = Math.min(tape.tap.frames, tape.limit, tape.stopFrame ?? Infinity);
  const buf = end > 0 ? joinBlocks(engine.ctx, tape.tap, 0, end) : null;
  tape.tap.blocks = [[], []];
  if (tape.settle) tape.settle(buf);
  return buf;
}

/**
 * Ends the take at this moment and resolves with every frame up to it: the frames still on
 * their way (the tap's unfinished block) are waited for, at most TAPE_END_WAIT_MS of wall time.
 * null when no tape runs or nothing was caught.
 */
export function endTape(engine) {
  const tape = engine._tape;
  if (!tape) return Promise.resolve(null);
  if (tape.ending) return tape.ending;
  const tap = tape.tap;
  tape.stopFrame = Math.max(0, Math.min(tape.limit, Math.round((engine.ctx.currentTime - tap.start) * tap.sampleRate)));
  if (tape.full || !tap.open || closeTapAt(tap, tape.stopFrame)) return Promise.resolve(stopTape(engine));
  tape.ending = new Promise((resolve) => {
    const timer = setTimeout(() => { if (engine._tape === tape) stopTape(engine); }, TAPE_END_WAIT_MS);
    tape.settle = (buf) => {
      clearTimeout(timer);
      tape.settle = null;
      resolve(buf);
    };
  });
  return tape.ending;
}

/** Who started the running take (null without one, or when nobody said). */
export function tapeOwner(engine) {
  return engine._tape ? engine._tape.owner : null;
}

// Frames the running take holds so far (0 without one), for callers that tape a span.
export function tapeFrames(engine) {
  const tape = engine._tape;
  return tape ? Math.min(tape.tap.frames, tape.limit) : 0;
}

/**
 * True when the take, as a 16-bit file holds it, is silence: no sample further than one step
 * from zero (the last bit's flicker of a field not yet up is not a recording).
 */
export function isSilentTake(buffer) {
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const x = buffer.getChannelData(c);
    for (let i = 0; i < x.length; i++) if (Math.abs(sampleToInt16(x[i])) > 1) return false;
  }
  return true;
}
