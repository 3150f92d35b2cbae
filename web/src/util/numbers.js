// `v` held to [lo, hi]; the unit range when no bounds are given.
export const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
