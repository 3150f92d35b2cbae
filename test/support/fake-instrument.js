// The page's engine objects over a fake audio context, engaged, for tests that apply outside
// recipes: every AudioParam of the fake throws on a non-finite value, so such a value reaching
// the graph fails the test. Assets are never fetched (layers, rooms and the real pad are stubs).
import { AudioEngine } from '../../web/src/audio/audio.js';
import { SuiteEngine } from '../../web/src/composition/suite-engine.js';
import { Arranger } from '../../web/src/composition/arranger.js';
import { CycleEngine } from '../../web/src/composition/cycle-engine.js';
import { BreathClock } from '../../web/src/composition/breath.js';
import { suiteById } from '../../web/src/composition/suites.js';
import { normalizeLegacyRecipe } from '../../web/src/seal/moment.js';
import { FakeAudioContext } from './fake-audio-context.js';

export function fakeInstrument() {
  const ctx = new FakeAudioContext();
  const audio = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  const layers = [];
  audio.ambienceList = () => layers.map((l) => ({ ...l }));
  audio.ambienceClear = () => { layers.length = 0; };
  audio.ambienceAdd = (id, url, level) => { layers.push({ id, url, level }); return Promise.resolve(true); };
  audio.setChamberIR = (id) => { audio.chamberIR = id; };
  audio.setProphetReal = (on) => { audio.prophetReal = on; };
  audio.engage();
  const suite = new SuiteEngine(audio);
  let lens = 0;
  const deps = {
    audio, suite, arranger: new Arranger(audio, suite), cycle: new CycleEngine(audio, suite), breath: new BreathClock(),
    play: null, input: null, desk: { protocolId: null, minutes: 20, vector: null },
    getLens: () => lens, setLens: (i) => { lens = i; },
    instrumentAllowed: () => true, materialAllowed: () => true, bankFiles: () => null,
    suiteById, normalizeV1: normalizeLegacyRecipe, after: () => {},
  };
  return { ctx, audio, deps, layers };
}

/** Runs the instrument's clocks for a few frames, so scheduled values reach the graph too. */
export function runFrames(instrument, frames = 3, dt = 0.05) {
  const { deps, ctx } = instrument;
  for (let i = 0; i < frames; i++) {
    ctx.currentTime += dt;
    deps.breath.update(dt);
    deps.audio.update();
    deps.audio.setBreath(deps.breath.value);
    deps.suite.update(dt, deps.breath);
    deps.arranger.update(dt);
    deps.cycle.update(dt);
  }
}
