// The console object's capture members: a field recorded off the limiter for automation.

const sleep = (win, ms) => new Promise((resolve) => win.setTimeout(resolve, ms));

/**
 * `captureFieldWav(session, {seconds, settle})`: launches the catalogue entry (an entry or its
 * id), waits `settle` seconds, tapes `seconds` and answers {wav, seconds}, or null when nothing
 * was caught. deps: {win, audio, launch(entry) → boolean, getSession(id), encodeWav}.
 */
export function makeCaptureFieldWav({ win, audio, launch, getSession, encodeWav }) {
  return async function captureFieldWav(session, { seconds = 50, settle = 4 } = {}) {
    const entry = typeof session === 'string' ? getSession(session) : session;
    if (!entry || !launch(entry)) return null;
    const ctx = audio.ctx;
    if (ctx && ctx.state === 'suspended' && typeof ctx.resume === 'function') await ctx.resume();
    await sleep(win, Math.max(0, Number(settle) || 0) * 1000);
    if (!audio.startTape()) return null;
    await sleep(win, Math.max(0, Number(seconds) || 0) * 1000);
    const buffer = audio.stopTape();
    if (!buffer) return null;
    return { wav: encodeWav(buffer), seconds: buffer.length / buffer.sampleRate };
  };
}
