// The edge fade of a looping take: a short equal-power fade in at the start and out at the
// end, with both end samples exactly 0, so the loop seam never clicks. Length and window stay.

export const FREEZE_EDGE_FADE_SECONDS = 0.008;

// The frames of the edge fade at each end of a take of `length` frames.
export function edgeFadeFrames(length, rate, seconds = FREEZE_EDGE_FADE_SECONDS) {
  const s = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
  return Math.min(Math.max(1, Math.round(rate * s)), Math.max(1, Math.floor(length / 4)));
}

export function softenLoopBoundary(buffer, seconds = FREEZE_EDGE_FADE_SECONDS) {
  const length = buffer ? buffer.length : NaN;
  const rate = buffer ? buffer.sampleRate : NaN;
  if (!Number.isFinite(length) || !Number.isFinite(rate) || length < 2 || !(rate > 0)) return { frames: 0, seconds: 0 };
  const F = edgeFadeFrames(length, rate, seconds);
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

// A bed's seam overlaps its end into its start, as a loop editor makes it, so a sustained sound
// keeps its level across it where two fades would dip it.
export const SEAM_OVERLAP_SECONDS = 0.03;
// How far back the end may move for the overlap to match the start: a period of 40 Hz.
export const SEAM_SEARCH_SECONDS = 0.025;

/**
 * Makes the loop of a buffer whose ends carry the edge fade hold its level: the loop runs from
 * past the faded start to an end E chosen, within the search, where what follows E best matches
 * the loop's start, and the frames after E are crossfaded into the start. So the loop's last
 * frame leads into the very frame that followed it, and the crossfade is shaped by how alike
 * the two stretches are (equal gain for alike ones, equal power for unrelated ones). Changes
 * the buffer in place; answers the loop {start, end} in frames, the whole buffer when it is too
 * short to overlap.
 */
export function overlapSeam(buffer, overlapSeconds = SEAM_OVERLAP_SECONDS, searchSeconds = SEAM_SEARCH_SECONDS) {
  const L = buffer.length;
  const rate = buffer.sampleRate;
  const whole = { start: 0, end: L };
  if (!(L >= 16) || !(rate > 0)) return whole;
  const S = edgeFadeFrames(L, rate);
  const room = L - 2 * S;
  const O = Math.min(Math.round(overlapSeconds * rate), Math.floor(room / 4));
  const D = Math.min(Math.round(searchSeconds * rate), Math.floor(room / 4));
  if (O < 2) return whole;
  const chans = [];
  for (let c = 0; c < buffer.numberOfChannels; c++) chans.push(buffer.getChannelData(c));
  // The end's candidates keep the stretch after it clear of the faded end.
  const last = L - S - O;
  let E = last;
  let best = -Infinity;
  for (let e = last; e >= last - D; e--) {
    let dot = 0;
    let energy = 0;
    for (const d of chans) {
      for (let j = 0; j < O; j++) {
        dot += d[S + j] * d[e + j];
        energy += d[e + j] * d[e + j];
      }
    }
    const score = energy > 0 ? dot / Math.sqrt(energy) : 0;
    if (score > best) { best = score; E = e; }
  }
  let dot = 0;
  let eh = 0;
  let et = 0;
  for (const d of chans) {
    for (let j = 0; j < O; j++) {
      dot += d[S + j] * d[E + j];
      eh += d[S + j] * d[S + j];
      et += d[E + j] * d[E + j];
    }
  }
  const rho = eh > 0 && et > 0 ? Math.max(0, Math.min(1, dot / Math.sqrt(eh * et))) : 0;
  for (const d of chans) {
    for (let j = 0; j < O; j++) {
      const u = j / O;
      const k = 1 / Math.sqrt(u * u + (1 - u) * (1 - u) + 2 * rho * u * (1 - u));
      d[S + j] = d[S + j] * u * k + d[E + j] * (1 - u) * k;
    }
  }
  return { start: S, end: E };
}
