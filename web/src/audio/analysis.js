// What the lenses, readouts and the state engine read from the live field.
import { SUITE_LEVELS } from './constants.js';

export function followAmplitude(engine) {
  const n = engine.nodes;
  if (!n) {
    engine.amp *= 0.95;
    return engine.amp;
  }
  const data = engine._waveData;
  n.analyser.getFloatTimeDomainData(data);
  let sum = 0;
  for (let i = 0; i < data.length; i += 4) sum += data[i] * data[i];
  const rms = Math.sqrt(sum / Math.ceil(data.length / 4));
  const target = Math.min(1, 1.8 * rms);
  if (Number.isFinite(target)) engine.amp += (target - engine.amp) * 0.08;
  return engine.amp;
}

export function visualVoicesOf(engine) {
  const out = [];
  const duck = engine.suiteActive ? 0.3 : 1;
  for (const v of engine.voices) if (v.on) out.push({ on: true, freq: v.freq, wave: v.wave, level: v.level * duck });
  engine.suiteFreqs.forEach((freq, i) => out.push({ on: true, freq, wave: engine.suiteWave, level: SUITE_LEVELS[i] * 2 }));
  for (const freq of engine.midiFreqs()) out.push({ on: true, freq, wave: engine.suiteWave, level: 0.3 });
  return out;
}

// The simplicity of the interval between the first two sounding bank voices.
export function coherenceOf(voices) {
  const on = voices.filter((v) => v.on);
  if (on.length < 2) return { ratio: null, coherence: null };
  const a = on[0].freq;
  const b = on[1].freq;
  const lo = Math.min(a, b);
  const hi = Math.max(a, b);
  if (!(lo > 0) || !Number.isFinite(hi)) return { ratio: null, coherence: null };
  const r = hi / lo;
  let best = null;
  for (let q = 1; q <= 8; q++) {
    const p = Math.round(r * q);
    if (p < 1 || p > 16) continue;
    const error = Math.abs(r - p / q) / r;
    if (!best || error < best.error) best = { p, q, error };
  }
  if (!best) return { ratio: null, coherence: null };
  return { ratio: `${best.p}:${best.q}`, coherence: Math.max(0, 1 - 40 * best.error) };
}
