// Chamber impulses: the seeded synthetic room, the shaping that turns any decoded recording
// into an impulse, and the chamber table. Recorded rooms, and the impulse for a chamber id,
// come from chamber-rooms.js, which builds on this module.
import { lcgStep } from '../../util/seeded.js';

// One ConvolverNode setting for the live graph and the offline renderer. The platform's
// normalisation is kept: the synthetic room carries far more energy than the dry path
// (thousands of unit-scale samples), and recorded rooms are only peak-scaled, so without it
// the wet send would be tens of decibels too loud and differ from room to room.
export const CONVOLVER_NORMALIZE = true;

const IR_SECONDS = 6;

/** The platform's convolver node playing a whole room, with the normalisation above. */
export function roomConvolver(ctx, impulse) {
  const c = ctx.createConvolver();
  c.normalize = CONVOLVER_NORMALIZE;
  c.buffer = impulse;
  return c;
}

export const CHAMBERS = Object.freeze([
  Object.freeze({ id: 'synth', label: 'SYNTH', file: null }),
  Object.freeze({ id: 'glass', label: 'GLASS', file: 'assets/chambers/glass.mp3' }),
  Object.freeze({ id: 'deep', label: 'DEEP', file: 'assets/chambers/deep.mp3' }),
  Object.freeze({ id: 'grain', label: 'GRAIN', file: 'assets/chambers/grain.mp3' }),
  Object.freeze({ id: 'shimmer', label: 'SHIMMER', file: 'assets/chambers/shimmer.mp3' }),
]);

const ROOM = Object.freeze([
  { seed: 0x51ab3, undulation: 2.9, phase: 0, taps: [0.011, 0.019, 0.029, 0.041, 0.056, 0.073, 0.091], sign: 1 },
  { seed: 0x2f9c7d, undulation: 3.7, phase: 0.6 * Math.PI, taps: [0.013, 0.023, 0.034, 0.047, 0.061, 0.079, 0.097], sign: -1 },
]);

// The generator a plate reproduces: a double-precision LCG step (the product rounds to a
// double before the modulo), keeping the low 31 bits. ToInt32 inside `&` is that modulo.
export function roomSeedNext(seed) {
  return lcgStep(seed);
}

function fillRoomChannel(out, rate, decay, c) {
  const { seed: seed0, undulation, phase, taps, sign } = ROOM[c];
  const L = out.length;
  const P = Math.floor(0.010 * rate);
  const swell = 0.035 * rate;
  let seed = seed0;
  let lp = 0;
  for (let i = 0; i < L; i++) {
    seed = roomSeedNext(seed);
    const n = seed / 0x3fffffff - 1;
    lp += (n - lp) * (1 - 0.9 * i / L);
    const t = i / rate;
    const build = i < P ? 0.06 * i / P : Math.min(1, (i - P) / swell);
    const und = 1 + 0.16 * Math.sin(2 * Math.PI * undulation * t + phase);
    out[i] = lp * Math.exp(-t * decay) * build * und;
  }
  taps.forEach((s, k) => {
    const frame = Math.floor(s * rate);
    if (frame < L) out[frame] += 0.5 * Math.exp(-9 * s) * (k % 2 === 0 ? 1 : -1) * sign;
  });
  return out;
}

export function buildImpulse(ctx, { seconds = 5.2, decay = 1.85 } = {}) {
  const rate = ctx.sampleRate;
  const L = Math.max(1, Math.floor(seconds * rate));
  const buf = ctx.createBuffer(2, L, rate);
  for (let c = 0; c < 2; c++) {
    const data = new Float32Array(L);
    fillRoomChannel(data, rate, decay, c);
    buf.copyToChannel(data, c);
  }
  return buf;
}

// Any decoded recording as a stereo impulse: at most IR_SECONDS, a 64-sample fade-in, a
// squared fade over the last 35 %, peak 0.5.
export function shapeImpulse(ctx, decoded) {
  const rate = decoded.sampleRate;
  const L = Math.max(1, Math.min(decoded.length, Math.floor(IR_SECONDS * rate)));
  const F = Math.floor(0.35 * L);
  const chans = Math.max(1, decoded.numberOfChannels);
  const out = [new Float32Array(L), new Float32Array(L)];
  let peak = 1e-9;
  for (let c = 0; c < 2; c++) {
    const src = decoded.getChannelData(c % chans);
    const dst = out[c];
    const n = Math.min(L, src.length);
    for (let i = 0; i < n; i++) {
      const fadeIn = i < 64 ? i / 64 : 1;
      const g = F > 0 && i > L - F ? (L - i) / F : 1;
      const v = src[i] * fadeIn * g * g;
      dst[i] = v;
      const a = Math.abs(v);
      if (a > peak) peak = a;
    }
  }
  const scale = 0.5 / peak;
  const buf = ctx.createBuffer(2, L, rate);
  for (let c = 0; c < 2; c++) {
    const dst = out[c];
    for (let i = 0; i < L; i++) dst[i] *= scale;
    buf.copyToChannel(dst, c);
  }
  return buf;
}

export function chamberById(id) {
  return CHAMBERS.find((c) => c.id === id) || CHAMBERS[0];
}
