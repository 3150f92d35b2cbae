// The edge fade of a looping take: a short equal-power fade in at the start and out at the
// end, with both end samples exactly 0, so the loop seam never clicks. Length and window stay.

export const FREEZE_EDGE_FADE_SECONDS = 0.008;

export function softenLoopBoundary(buffer, seconds = FREEZE_EDGE_FADE_SECONDS) {
  const length = buffer ? buffer.length : NaN;
  const rate = buffer ? buffer.sampleRate : NaN;
  if (!Number.isFinite(length) || !Number.isFinite(rate) || length < 2 || !(rate > 0)) return { frames: 0, seconds: 0 };
  const s = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
  const F = Math.min(Math.max(1, Math.round(rate * s)), Math.max(1, Math.floor(length / 4)));
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const d = buffer.getChannelData(c);
    if (F > 1) {
      for (let j = 0; j < F; j++) {
        const p = (j / (F - 1)) * (Math.PI / 2);
        d[j] *= Math.sin(p);
        d[length - F + j] *= Math.cos(p);
      }
    }
    d[0] = 0;
    d[length - 1] = 0;
  }
  return { frames: F, seconds: F / rate };
}
