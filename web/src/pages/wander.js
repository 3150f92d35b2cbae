// The wander's pure parts: the seeded terrain, the horizon, the flick, the kept field and how a
// resolved field reaches an engine. No DOM and no audio context here.
import { BANKS, mulberry32, resolve } from '../composition/vororuz.js';
import { roundHalfUp } from '../util/seeded.js';

export const TERRAIN_POINTS = 96;
export const ZONE = Object.freeze({ top: 0.24, bottom: 0.78 });
export const ENGAGE_FADE = 2.6;
export const STANDBY_FADE = 2.4;

export const BANK_PIGMENT = Object.freeze({ repos: 'copper', derive: 'dust', clarte: 'amber', rituel: 'smoke', vaste: 'sage' });
export const bankPigment = (bank) => (Object.hasOwn(BANK_PIGMENT, bank ?? '') ? BANK_PIGMENT[bank] : 'dust');

/** The ridge a seed grows: smoothed heights, the far ridge and a drift in [-1, 1). */
export function growTerrain(seed) {
  const draw = mulberry32(seed >>> 0);
  const raw = Array.from({ length: TERRAIN_POINTS }, () => draw());
  const heights = raw.map((_, i) => {
    let sum = 0;
    let n = 0;
    for (let k = Math.max(0, i - 2); k <= Math.min(TERRAIN_POINTS - 1, i + 2); k++) {
      sum += raw[k];
      n++;
    }
    return sum / n;
  });
  const far = heights.map((_, i) => 0.32 + 0.3 * heights[(i + 29) % TERRAIN_POINTS]);
  return { heights, far, drift: 2 * draw() - 1 };
}

/** The intention a pointer height gives: the zone's top is 0, its bottom 100, clamped. */
export function intentionAt(y, height) {
  const top = ZONE.top * height;
  const span = (ZONE.bottom - ZONE.top) * height;
  if (!(span > 0)) return 0;
  return Math.min(100, Math.max(0, ((y - top) / span) * 100));
}

export const horizonY = (intent, height) => ZONE.top * height + (intent / 100) * (ZONE.bottom - ZONE.top) * height;

/** A flick lets the field go: over 90 px sideways, 2.2 times the vertical, within 600 ms. */
export const isFlick = (dx, dy, ms) => Math.abs(dx) > 90 && Math.abs(dx) > 2.2 * Math.abs(dy) && ms <= 600;

/** The catalogue entry that files this field exactly, resolved at the current intention. */
export function keptEntry(d, intent) {
  const b = BANKS[d.bank];
  const r = resolve(d, intent);
  return {
    id: `pan-${d.bank}-${d.seedHex}`,
    kind: 'compose',
    code: `PAN·${d.seedHex.slice(0, 4).toUpperCase()}`,
    name: `VORORUZ ${b.label}`,
    meta: `#${d.seedHex}`,
    rev: '1.0',
    tier: 'orientation · seeded field, reproducible',
    note: `${b.note} — ${d.progression} · intention ${roundHalfUp(intent)}`,
    config: {
      carrier: Math.round(r.carrier * 100) / 100,
      drone: false,
      suiteWave: 'prophet',
      suiteId: r.suiteId,
      chamber: r.chamber,
      spread: r.spread,
      cutoff: r.cutoff,
      ambience: [{ id: r.layer.id, file: r.layer.file, level: r.layerLevel }],
    },
  };
}

/** Lays the whole field down on an engine and a suite engine. */
export function applyField({ audio, suite, d, intent, materialAllowed = () => true }) {
  const r = resolve(d, intent);
  audio.setMasterTune(0);
  audio.setVoice(0, { on: r.droneLevel > 0, freq: Math.round(r.carrier * 100) / 100, wave: 'prophet', level: r.droneLevel });
  audio.setVoice(1, { on: false });
  audio.setVoice(2, { on: false });
  audio.setSuiteWave('prophet');
  suite.setPitch(0);
  suite.setClock(r.clock);
  suite.select(r.suiteId);
  audio.setCutoff(r.cutoff);
  audio.setSuiteSpread(r.spread);
  const chamber = audio.setChamberIR(r.chamber);
  if (chamber && typeof chamber.catch === 'function') chamber.catch(() => {});
  audio.ambienceClear();
  let layer = null;
  if (materialAllowed(r.layer.id)) {
    const added = audio.ambienceAdd(r.layer.id, `assets/bank/${r.layer.file}`, r.layerLevel);
    // A layer that fails to load leaves the field sounding without it.
    if (added && typeof added.then === 'function') layer = added.then(() => true, () => false);
  }
  return { ...r, layer: r.layer, loading: layer };
}

/** The horizon moved: only what the intention reshapes changes. */
export function tuneField({ audio, suite, d, intent, materialAllowed = () => true }) {
  const r = resolve(d, intent);
  audio.setCutoff(r.cutoff);
  audio.setSuiteSpread(r.spread);
  suite.setClock(r.clock);
  if (materialAllowed(r.layer.id)) audio.ambienceSetLevel(r.layer.id, r.layerLevel);
  audio.setVoice(0, { on: r.droneLevel > 0, level: r.droneLevel });
  return r;
}
