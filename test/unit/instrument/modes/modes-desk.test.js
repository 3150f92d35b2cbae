// The séance desk across an experience: the page's own engine objects (no sound in node), the
// page's recipe capture and apply, and the modes launching catalogue entries over them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { SuiteEngine } from '../../../../web/src/composition/suite-engine.js';
import { Arranger } from '../../../../web/src/composition/arranger.js';
import { CycleEngine } from '../../../../web/src/composition/cycle-engine.js';
import { BreathClock } from '../../../../web/src/composition/breath.js';
import { suiteById } from '../../../../web/src/composition/suites.js';
import { normalizeLegacyRecipe } from '../../../../web/src/seal/moment.js';
import { EXPERIENCES } from '../../../../web/src/catalogue/experiences.js';
import { captureRecipe, applyRecipe } from '../../../../web/src/instrument/recipe.js';
import { createModes } from '../../../../web/src/instrument/modes/modes.js';

const READ = { motility: 0.2, lux: 0.4, warmth: 0.1, respiration: 9, respConfidence: 0.8, hour: 22, takenAt: '2026-12-24T21:00:00.000Z' };

function page() {
  const audio = new AudioEngine({ createContext: () => { throw new Error('no audio in node'); }, warn: () => {} });
  Object.assign(audio, {
    ambienceList: () => [], ambienceClear() {}, ambienceAdd: () => Promise.resolve(true),
    setChamberIR(id) { this.chamberIR = id; }, engage() {}, standby() {}, bloomShimmer() {},
  });
  const suite = new SuiteEngine(audio);
  const desk = { protocolId: 'descente', minutes: 20, vector: null };
  const engines = {
    audio, suite, arranger: new Arranger(audio, suite), cycle: new CycleEngine(audio, suite), breath: new BreathClock(),
    play: null, input: null, desk, getLens: () => 0, setLens() {},
    instrumentAllowed: () => true, materialAllowed: () => true, bankFiles: () => null,
    suiteById, normalizeV1: normalizeLegacyRecipe, after() {},
  };
  const errors = [];
  const modes = createModes({
    ...engines, seance: null, startSeance: null,
    captureRecipe: () => captureRecipe(engines), applyRecipe: (r) => applyRecipe(engines, r),
    setLens() {}, rebuildControls() {}, showTransport() {}, markSessionStart() {}, clearSessionStart() {}, updateCarrierReadout() {},
    status: { show() {}, showError: (e) => errors.push(e.message) },
    getSession: () => null, experienceById: (id) => EXPERIENCES.find((x) => x.id === id),
    ribbon: { refresh() {} }, observe: { inChamber: false },
  });
  return { modes, desk, errors };
}

const experience = (x) => ({ kind: 'experience', ref: x.id, name: x.name });

test('an experience leaves the séance desk\'s protocol, minutes and reading as the operator set them', () => {
  // [how the desk was set, protocol, minutes, reading]
  const rows = [
    ['chosen on the bench', (p) => { p.desk.protocolId = 'sommeil'; p.desk.minutes = 45; }, 'sommeil', 45, null],
    ['a room read', (p) => { p.desk.vector = { ...READ }; }, 'descente', 20, READ],
    ['a recipe applied', (p) => p.modes.launchSession({ kind: 'recipe', name: 'KEPT', recipe: { v: 2, voices: [], seance: { protocol: 'sommeil', minutes: 10, vector: READ } } }), 'sommeil', 10, READ],
  ];
  for (const [label, set, protocol, minutes, vector] of rows) {
    for (const x of [EXPERIENCES[0], EXPERIENCES.at(-1)]) {
      const p = page();
      set(p);
      assert.deepEqual(p.errors, [], label);
      assert.ok(p.modes.launchSession(experience(x)), `${label}, ${x.id}: ${p.errors}`);
      assert.deepEqual({ protocol: p.desk.protocolId, minutes: p.desk.minutes, vector: p.desk.vector },
        { protocol, minutes, vector }, `${label}, then ${x.id}`);
    }
  }
});
