// The nine waveforms: four standard shapes and five periodic spectra made once per context.
const STANDARD_WAVES = Object.freeze(['sine', 'triangle', 'sawtooth', 'square']);

const WAVE_PARTIALS = Object.freeze({
  harmonic: Object.freeze([1, 0.5, 0.33, 0.25, 0.2, 0.167, 0.143, 0.125]),
  glass: Object.freeze([1, 0, 0, 0.4, 0, 0, 0.25, 0, 0, 0.15, 0, 0, 0.08]),
  vox: Object.freeze([1, 0.7, 0.35, 0.15, 0.3, 0.25, 0.1, 0.05, 0.15, 0.1]),
  prophet: Object.freeze([1, 0.33, 0.128, 0.036, 0.016, 0.004, 0.004, 0.002, 0.003, 0.001, 0.002, 0.001]),
});

const CUSTOM_WAVES = Object.freeze(['harmonic', 'glass', 'vox', 'prophet', 'sculpt']);

// Sine coefficients are the partials (index 0 the fundamental), cosine terms zero; the
// platform's peak normalisation stays on.
export function periodicWave(ctx, partials) {
  const n = partials.length + 1;
  const real = new Float32Array(n);
  const imag = new Float32Array(n);
  for (let k = 0; k < partials.length; k++) imag[k + 1] = partials[k];
  return ctx.createPeriodicWave(real, imag);
}

export function makeWaves(ctx, sculpt) {
  const waves = {};
  for (const [name, partials] of Object.entries(WAVE_PARTIALS)) waves[name] = periodicWave(ctx, partials);
  waves.sculpt = periodicWave(ctx, sculpt);
  return waves;
}

// Unknown names sound as "sine".
export function applyWave(osc, wave, waves) {
  if (STANDARD_WAVES.includes(wave)) osc.type = wave;
  else if (waves && CUSTOM_WAVES.includes(wave) && waves[wave]) osc.setPeriodicWave(waves[wave]);
  else osc.type = 'sine';
}
