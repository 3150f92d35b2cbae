// The plate's standing field over its packed mode slots, shared by the page and the grains' worker.

export const PACK = 5;

/** The slots that shape the plate (w ≥ 0.005) packed as [w, k, m, mPrev, mix]; answers their count. */
export function packSlots(slots, out) {
  let n = 0;
  for (const s of slots) {
    if (!(s.w >= 0.005)) continue;
    out[n * PACK] = s.w;
    out[n * PACK + 1] = s.k;
    out[n * PACK + 2] = s.m;
    out[n * PACK + 3] = s.mPrev;
    out[n * PACK + 4] = s.mix;
    n++;
  }
  return n;
}

// cos(m·θ) from cos θ by the Chebyshev recurrence (m a whole number, 0…9): the same value as
// Math.cos(m * Math.atan2(y, x)) without the angle, which three fields a grain a frame made costly.
function cosMultiple(m, c, x, y) {
  if (!(Number.isInteger(m) && m >= 0 && m <= 32)) return Math.cos(m * Math.atan2(y, x));
  if (m === 0) return 1;
  let a = 1;
  let b = c;
  for (let j = 1; j < m; j++) {
    const next = 2 * c * b - a;
    a = b;
    b = next;
  }
  return b;
}

/** Φ at a point of the unit disc over n packed slots. */
export function plateField(P, n, x, y) {
  const r = Math.sqrt(x * x + y * y);
  // At the centre θ is 0 (as atan2 gives it).
  const c = r > 0 ? x / r : 1;
  let z = 0;
  for (let i = 0; i < n; i++) {
    const o = i * PACK;
    const m = P[o + 2];
    const mix = P[o + 4];
    const a = mix >= 1 ? cosMultiple(m, c, x, y) : (1 - mix) * cosMultiple(P[o + 3], c, x, y) + mix * cosMultiple(m, c, x, y);
    z += P[o] * Math.cos(P[o + 1] * Math.PI * r) * a;
  }
  return z;
}
