// A block tap on a starved page, measured: run in Chromium by the browser test and inside the
// desktop window by its probe. The tapped signal's left channel is a sample counter (a buffer of
// the integers 0, 1, 2 … played at the context's rate), so each caught frame says which audio
// frame it is; the right channel is a steady sine whose recurrence breaks at any gap. `root` is
// where the front end is served ('' in the window, '/web' from the repository root).
const TONE_HZ = 997;

const waitFor = (holds) => new Promise((resolve) => {
  const look = () => (holds() ? resolve() : setTimeout(look, 10));
  look();
});

// The busy spell lasts until the audio clock itself has run this long (a loaded machine runs it
// slower than the wall clock), within a generous wall-clock bound.
const BUSY_AUDIO_SECONDS = 0.3;
const BUSY_LIMIT_MS = 20000;

/**
 * Opens a tap with the worklet `opened` ('loaded' or 'loading'), keeps the page busy for `busyMs`
 * and until the audio clock has run BUSY_AUDIO_SECONDS once blocks flow, waits until the tap
 * holds every frame up to the end of the busy spell, and answers what the take holds.
 */
export async function starvedTake({ root = '', opened = 'loaded', busyMs = 450 } = {}) {
  const T = await import(`${root}/src/audio/loop/taps.js`);
  const ctx = new AudioContext();
  await ctx.resume();
  const rate = ctx.sampleRate;
  try {
    const counter = ctx.createBuffer(1, 1 << 21, rate);
    const c = counter.getChannelData(0);
    for (let i = 0; i < c.length; i++) c[i] = i;
    const clock = ctx.createBufferSource();
    clock.buffer = counter;
    const tone = ctx.createOscillator();
    tone.frequency.value = TONE_HZ;
    const level = ctx.createGain();
    level.gain.value = 0.5;
    tone.connect(level);
    const merge = ctx.createChannelMerger(2);
    clock.connect(merge, 0, 0);
    level.connect(merge, 0, 1);
    // Pulled from the start, so the counter runs on audio time whether or not a tap listens.
    const hush = ctx.createGain();
    hush.gain.value = 0;
    merge.connect(hush);
    hush.connect(ctx.destination);
    const startFrame = Math.ceil((ctx.currentTime + 0.05) * rate);
    clock.start(startFrame / rate);
    tone.start();
    // Open the tap once the counter runs, so its first frame is already counted.
    await waitFor(() => ctx.currentTime * rate > startFrame + 256);
    const loading = T.loadTapWorklet(ctx);
    if (opened === 'loaded') await loading;
    const tap = T.openTap(ctx, merge, () => {});
    const kindAtOpen = tap.kind;
    await waitFor(() => tap.kind === 'worklet' && tap.frames >= 4 * T.TAP_BLOCK);
    const t0 = ctx.currentTime;
    const began = performance.now();
    const starving = () => {
      const spent = performance.now() - began;
      return spent < BUSY_LIMIT_MS && (spent < busyMs || ctx.currentTime - t0 < BUSY_AUDIO_SECONDS);
    };
    while (starving()) { /* starve the page */ }
    const t1 = ctx.currentTime;
    // Every frame up to the end of the busy spell arrives.
    await waitFor(() => tap.frames >= (t1 - tap.start) * rate);
    const nowFrames = Math.round((ctx.currentTime - tap.start) * rate);
    T.closeTap(tap);
    const buf = T.joinBlocks(ctx, tap);
    const L = buf.getChannelData(0);
    const R = buf.getChannelData(1);
    let jumps = 0;
    let firstJump = -1;
    for (let i = 1; i < L.length; i++) {
      // The counter may play from a fraction of a frame (WebKit lets it wander a little), which a
      // float holds only to its precision (a quarter of a frame near 2^21); a lost or repeated
      // frame moves it by a whole step, and only that counts.
      if (Math.abs(L[i] - L[i - 1] - 1) > 0.5) { jumps++; if (firstJump < 0) firstJump = i; }
    }
    const k = 2 * Math.cos((2 * Math.PI * TONE_HZ) / rate);
    let residual = 0;
    let peak = 0;
    for (let i = 1; i < R.length - 1; i++) residual = Math.max(residual, Math.abs(R[i + 1] + R[i - 1] - k * R[i]));
    for (const v of R) peak = Math.max(peak, Math.abs(v));
    return {
      kindAtOpen, kind: tap.kind, rate, busy: t1 - t0, frames: tap.frames, length: buf.length, blocks: tap.blocks[0].length,
      around: firstJump < 0 ? [] : Array.from(L.subarray(Math.max(0, firstJump - 3), firstJump + 4)), nowFrames, jumps, firstJump, offset: L[0] - (Math.round(tap.start * rate) - startFrame), residual, peak,
    };
  } finally {
    await ctx.close();
  }
}
