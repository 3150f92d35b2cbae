// `v` held to [lo, hi]; the unit range when no bounds are given.
export const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));

// `v` as a number in the unit range; anything that is not a finite number is 0.
export const unitOrZero = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? clamp(n) : 0;
};
