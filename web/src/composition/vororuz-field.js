// How a VORORUZ field reaches an engine and the catalogue: laid down whole, tuned when the
// intention moves, filed as a catalogue entry. One copy for the bench and the wander.
import { BANKS, resolve } from './vororuz.js';
import { roundHalfUp, roundTo } from '../util/seeded.js';

const LAYER_PREFIX = 'assets/bank/';

/** The catalogue entry that files this field exactly, resolved at the intention. */
export function keptField(d, intent) {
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
    // `clock` (the suite's seconds clock) and `droneLevel` (the root pedal on the first voice)
    // make the field return the same; a reader that knows neither still sounds it without them.
    config: {
      carrier: roundTo(r.carrier, 2),
      drone: false,
      wave: 'prophet',
      suiteWave: 'prophet',
      suiteId: r.suiteId,
      clock: r.clock,
      chamber: r.chamber,
      spread: r.spread,
      cutoff: r.cutoff,
      droneLevel: r.droneLevel,
      ambience: [{ id: r.layer.id, file: r.layer.file, level: r.layerLevel }],
    },
  };
}

// A load that fails (or throws at once) is handed to `report`; the field sounds on without it.
function settle(what, start, report) {
  let pending;
  try {
    pending = Promise.resolve(start());
  } catch (e) {
    pending = Promise.reject(e);
  }
  return pending.then(() => true, (e) => {
    report(what, e);
    return false;
  });
}

/**
 * Lays the whole field down on an engine and a suite engine. A chamber or layer that cannot be
 * loaded is reported as `onLoadError('chamber' | 'layer', error)`; a layer the profile withholds
 * is not asked for. Returns the resolved field and `loading`, which settles to
 * {chamber, layer} (true loaded, false failed, null not asked).
 */
export function layField({ audio, suite, d, intent, materialAllowed = () => true, onLoadError = () => {} }) {
  const r = resolve(d, intent);
  audio.setMasterTune(0);
  audio.setVoice(0, { on: r.droneLevel > 0, freq: roundTo(r.carrier, 2), wave: 'prophet', level: r.droneLevel });
  audio.setVoice(1, { on: false });
  audio.setVoice(2, { on: false });
  audio.setSuiteWave('prophet');
  suite.setPitch(0);
  suite.setClock(r.clock);
  suite.select(r.suiteId);
  audio.setCutoff(r.cutoff);
  audio.setSuiteSpread(r.spread);
  const chamber = settle('chamber', () => audio.setChamberIR(r.chamber), onLoadError);
  audio.ambienceClear();
  const layer = materialAllowed(r.layer.id)
    ? settle('layer', () => audio.ambienceAdd(r.layer.id, `${LAYER_PREFIX}${r.layer.file}`, r.layerLevel), onLoadError)
    : Promise.resolve(null);
  return { ...r, loading: Promise.all([chamber, layer]).then(([c, l]) => ({ chamber: c, layer: l })) };
}

/** The intention moved: only cutoff, spread, clock, the layer's level and the drone change. */
export function tuneField({ audio, suite, d, intent, materialAllowed = () => true }) {
  const r = resolve(d, intent);
  audio.setCutoff(r.cutoff);
  audio.setSuiteSpread(r.spread);
  suite.setClock(r.clock);
  if (materialAllowed(r.layer.id)) audio.ambienceSetLevel(r.layer.id, r.layerLevel);
  audio.setVoice(0, { on: r.droneLevel > 0, level: r.droneLevel });
  return r;
}

/** The line that tells a failed load of the field `d`. */
export function loadFailureLine(what, d) {
  return what === 'chamber'
    ? `CHAMBER ${String(d.chamber).toUpperCase()} COULD NOT BE LOADED — THE FIELD KEEPS THE ROOM IT HAD`
    : `LAYER ${String(d.layer && d.layer.id).toUpperCase()} COULD NOT BE LOADED — THE FIELD SOUNDS WITHOUT IT`;
}
