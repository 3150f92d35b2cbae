// The console object's capture members: a field recorded off the limiter for automation.
// Both waits are in audio time (the context clock, the frames the tape holds), so a busy page
// or a slow machine changes when the take ends, never how long it is.
import { tapeFrames } from '../audio/loop/tape.js';
import { loadTapWorklet } from '../audio/loop/taps.js';

const POLL_MS = 20;
// Wall time allowed per second of audio before a wait counts as failed (a clock that stalled),
// on top of a fixed allowance.
const LIMIT_PER_SECOND_MS = 4000;
const LIMIT_SPARE_MS = 30000;

const wallNow = (win) => (win.performance && typeof win.performance.now === 'function' ? win.performance.now() : Date.now());

// Resolves true once `holds()` is true, false when `limitMs` of wall time passed first.
function until(win, holds, limitMs) {
  const began = wallNow(win);
  return new Promise((resolve) => {
    const look = () => {
      if (holds()) resolve(true);
      else if (wallNow(win) - began > limitMs) resolve(false);
      else win.setTimeout(look, POLL_MS);
    };
    look();
  });
}

// The first `frames` of a buffer (the buffer itself when it is no longer).
function headOf(ctx, buffer, frames) {
  if (buffer.length <= frames) return buffer;
  const out = ctx.createBuffer(buffer.numberOfChannels, frames, buffer.sampleRate);
  for (let c = 0; c < buffer.numberOfChannels; c++) out.getChannelData(c).set(buffer.getChannelData(c).subarray(0, frames));
  return out;
}

/**
 * `captureFieldWav(session, {seconds, settle})`: launches the catalogue entry (an entry or its
 * id), lets `settle` seconds of audio pass, tapes exactly `seconds` of audio (less only when the
 * tape's cap comes first) and answers {wav, seconds}, or null when nothing was caught. Rejects
 * when the audio clock does not deliver the audio within a generous wall-clock limit (the tape
 * is stopped first). deps: {win, audio, launch(entry) → boolean, getSession(id), encodeWav}.
 */
export function makeCaptureFieldWav({ win, audio, launch, getSession, encodeWav }) {
  return async function captureFieldWav(session, { seconds = 50, settle = 4 } = {}) {
    const entry = typeof session === 'string' ? getSession(session) : session;
    if (!entry || !launch(entry)) return null;
    const ctx = audio.ctx;
    if (ctx && ctx.state === 'suspended' && typeof ctx.resume === 'function') await ctx.resume();
    const settleS = Math.max(0, Number(settle) || 0);
    const takeS = Math.max(0, Number(seconds) || 0);
    const limit = (s) => s * LIMIT_PER_SECOND_MS + LIMIT_SPARE_MS;
    const settleFrom = audio.ctx.currentTime;
    if (!(await until(win, () => audio.ctx.currentTime - settleFrom >= settleS, limit(settleS)))) {
      throw new Error(`captureFieldWav: the audio clock did not run for the ${settleS} s settle`);
    }
    // The launch built the graph, which began loading the tap's worklet: tape through it.
    await loadTapWorklet(audio.ctx);
    if (!audio.startTape()) return null;
    const need = Math.round(takeS * audio.ctx.sampleRate);
    const whole = await until(win, () => tapeFrames(audio) >= need || audio.tapeFull, limit(takeS));
    const caught = tapeFrames(audio);
    const buffer = audio.stopTape();
    if (!whole) {
      throw new Error(`captureFieldWav: the tape caught ${(caught / audio.ctx.sampleRate).toFixed(3)} of ${takeS} s before the time limit`);
    }
    if (!buffer) return null;
    const take = headOf(audio.ctx, buffer, need);
    return { wav: encodeWav(take), seconds: take.length / take.sampleRate };
  };
}
