// Constants of the live graph: the values every stack, bus and law is built from.

export const RAMP = 0.35;
export const APERTURE = Object.freeze({ floor: 0.72, span: 0.6 });
export const CUTOFF_FLOOR_HZ = 80;
export const SHIMMER_RATIOS = Object.freeze([16, 24, 32, 48]);
export const SHIMMER_MIN = 1500;
export const SHIMMER_MAX = 7200;
export const SHIMMER_SCALE = 0.085;
export const SUITE_LEVELS = Object.freeze([0.17, 0.13, 0.115, 0.10, 0.09]);
export const POOL_SIZE = 5;
export const MASTER_ENGAGED = 0.8;

export const WAVE_MAKEUP = Object.freeze({ sine: 1.0, triangle: 0.92, sawtooth: 0.62, square: 0.5 });

export const BEAT_MODES = Object.freeze(['binaural', 'monaural', 'isochronic']);
export const BEAT_MAX = 40;
export const STEM_NAMES = Object.freeze(['pedal', 'field', 'bass', 'figure', 'air']);

export const DEFAULT_SCULPT = Object.freeze([1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.13, 0.11, 0.09, 0.07, 0.05, 0.04, 0, 0, 0, 0]);

export const DEFAULT_VOICES = Object.freeze([
  Object.freeze({ id: 'A', on: true, freq: 136.10, wave: 'sine', level: 0.50, pan: 0 }),
  Object.freeze({ id: 'B', on: true, freq: 204.15, wave: 'sine', level: 0.22, pan: 0 }),
  Object.freeze({ id: 'C', on: false, freq: 272.20, wave: 'sine', level: 0.14, pan: 0 }),
]);

export const DEFAULT_STEMS = Object.freeze({ pedal: 1, field: 1, bass: 0.85, figure: 0.8, air: 1 });

export const LIMITER = Object.freeze({ threshold: -6, knee: 4, ratio: 16, attack: 0.003, release: 0.25 });
