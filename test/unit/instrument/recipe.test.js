import test from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { SuiteEngine } from '../../../web/src/composition/suite-engine.js';
import { Arranger } from '../../../web/src/composition/arranger.js';
import { CycleEngine } from '../../../web/src/composition/cycle-engine.js';
import { BreathClock } from '../../../web/src/composition/breath.js';
import { suiteById, SUITES } from '../../../web/src/composition/suites.js';
import { normalizeLegacyRecipe } from '../../../web/src/seal/moment.js';
import { captureRecipe, applyRecipe, layerUrlAllowed, suiteClock, breathRatio } from '../../../web/src/instrument/recipe.js';

const KEYS = ['v', 'material', 'figure', 'played', 'voices', 'suiteSpread', 'beat', 'beatMode', 'ambience', 'detune',
  'drive', 'cutoff', 'resonance', 'chamber', 'chamberIR', 'echo', 'echoTime', 'shimmer', 'masterTune', 'bedLevel',
  'inputLevel', 'cycle', 'sculpt', 'arp', 'suite', 'bpm', 'pitch', 'click', 'complexity', 'stems', 'suiteWave',
  'prophetReal', 'seance', 'breath', 'lens'];

// The page's engine objects without sound: the engine only stores values until it is built.
function instrument() {
  const audio = new AudioEngine({ createContext: () => { throw new Error('no audio in node'); }, warn: () => {} });
  const layers = [];
  audio.ambienceList = () => layers.map((l) => ({ ...l }));
  audio.ambienceClear = () => { layers.length = 0; };
  audio.ambienceAdd = (id, url, level) => { layers.push({ id, url, level }); return Promise.resolve(true); };
  audio.setChamberIR = (id) => { audio.chamberIR = id; };
  audio.setPlayedInstrument = (id) => { audio.playedInstrument = id; return id; };
  audio.setPlayMode = (m) => { audio.playMode = m; return m; };
  const suite = new SuiteEngine(audio);
  let lens = 0;
  let rebuilt = 0;
  const deps = {
    audio, suite, arranger: new Arranger(audio, suite), cycle: new CycleEngine(audio, suite), breath: new BreathClock(),
    play: null, input: null, desk: { protocolId: null, minutes: 20, vector: null },
    getLens: () => lens, setLens: (i) => { lens = i; },
    instrumentAllowed: () => true, materialAllowed: () => true, bankFiles: () => null,
    suiteById, normalizeV1: normalizeLegacyRecipe, after: () => { rebuilt++; },
  };
  return { deps, layers, rebuilt: () => rebuilt };
}

const base = () => ({ v: 2, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.5, pan: 0 }] });

test('capture writes the keys in order, and capture → apply → capture is identical text', () => {
  const a = instrument();
  a.deps.audio.setVoice(1, { freq: 250.5, wave: 'glass', level: 0.3, pan: -0.4 });
  a.deps.audio.setCutoff(1800);
  a.deps.audio.ambienceAdd('wind-trees', 'assets/bank/wind_trees.ogg', 0);
  a.deps.suite.setClock(16);
  a.deps.suite.select(SUITES[3].id);
  a.deps.suite.chordIndex = 1;
  a.deps.cycle.setCell(2, 5, 0.7);
  a.deps.breath.setRatio(5.5, 1, 5.5);
  a.deps.setLens(3);
  const first = captureRecipe(a.deps);
  assert.deepEqual(Object.keys(first), KEYS);
  const text = JSON.stringify(first);
  const b = instrument();
  applyRecipe(b.deps, JSON.parse(text));
  assert.equal(JSON.stringify(captureRecipe(b.deps)), text);
  assert.equal(b.layers[0].level, 0, 'a silent layer comes back silent');
  assert.equal(b.rebuilt(), 1);
});

test('apply: voice values fall back and clamp', () => {
  const cases = [
    [{ freq: 0 }, { freq: 136.1, wave: 'sine', level: 0, pan: 0 }],
    [{ freq: 'x', wave: 'noise' }, { freq: 136.1, wave: 'sine' }],
    [{}, { freq: 136.1 }],
    [{ freq: 5000, level: 3, pan: -7 }, { freq: 2000, level: 1, pan: -1 }],
    [{ freq: 10, wave: 'glass', on: 1 }, { freq: 30, wave: 'glass', on: true }],
  ];
  for (const [entry, want] of cases) {
    const a = instrument();
    applyRecipe(a.deps, { v: 2, voices: [entry] });
    for (const [k, v] of Object.entries(want)) assert.equal(a.deps.audio.voices[0][k], v, `${JSON.stringify(entry)} ${k}`);
  }
});

// A transposed bank is captured as it sounds; applied, it sounds the same chord again, and the
// tune taken back to 0 returns the bank as it was set. A recipe at 0 keeps its range.
test('apply: a transposed bank comes back as it sounded', () => {
  const cases = [[12, [1000, 1500], [2000, 3000]], [-12, [40, 60], [20, 30]], [24, [2000, 1999], [8000, 7996]]];
  for (const [tune, set, sounded] of cases) {
    const a = instrument();
    set.forEach((freq, i) => a.deps.audio.setVoice(i, { freq }));
    a.deps.audio.setMasterTune(tune);
    const captured = captureRecipe(a.deps);
    assert.deepEqual(captured.voices.slice(0, 2).map((v) => v.freq), sounded, `captured at ${tune}`);
    const b = instrument();
    applyRecipe(b.deps, JSON.parse(JSON.stringify(captured)));
    assert.deepEqual(b.deps.audio.voices.slice(0, 2).map((v) => v.freq), sounded, `applied at ${tune}`);
    b.deps.audio.setMasterTune(0);
    assert.deepEqual(b.deps.audio.voices.slice(0, 2).map((v) => v.freq), set, `returned from ${tune}`);
  }
  const c = instrument();
  applyRecipe(c.deps, { v: 2, masterTune: 0, voices: [{ on: true, freq: 3000 }, { on: true, freq: 20 }] });
  assert.deepEqual(c.deps.audio.voices.slice(0, 2).map((v) => v.freq), [2000, 30]);
});

test('apply: absent keys that are always set take their resting values', () => {
  const a = instrument();
  a.deps.audio.setBeat(7);
  a.deps.audio.setDetune(3);
  a.deps.audio.setDrive(2);
  a.deps.suite.click = true;
  a.deps.suite.select(SUITES[0].id);
  applyRecipe(a.deps, base());
  assert.deepEqual([a.deps.audio.beat, a.deps.audio.detune, a.deps.audio.drive, a.deps.suite.click], [0, 8, 1.15, false]);
  assert.equal(a.deps.suite.suite, null, 'no suite key stops the suite');
});

test('apply: the suite clock rules and the chord clamp', () => {
  assert.deepEqual([0, '16', -3, 'bpm', 'breath', 8, 'x', null].map(suiteClock), ['breath', 16, 'breath', 'bpm', 'breath', 8, 'breath', 'breath']);
  const four = SUITES.find((s) => s.chords.length === 4);
  const a = instrument();
  applyRecipe(a.deps, { ...base(), suite: { id: four.id, clock: '16', chord: 99 } });
  assert.equal(a.deps.suite.clockMode, 16);
  assert.equal(a.deps.suite.chordIndex, 3);
  applyRecipe(a.deps, { ...base(), suite: { id: 'no-such-suite', clock: 0 } });
  assert.equal(a.deps.suite.suite, null);
});

test('apply: of nine layers only the first eight count, and only plain bank files', () => {
  const url = (i) => `assets/bank/layer_${i}.ogg`;
  const ambience = Array.from({ length: 9 }, (_, i) => ({ id: `l${i}`, url: url(i), level: 0.4 }));
  ambience[1].url = 'https://elsewhere.example/x.ogg';
  ambience[2].url = 'assets/bank/../../secret.ogg';
  ambience[3].url = 'assets/bank//x.ogg';
  ambience[4].level = 'loud';
  const a = instrument();
  applyRecipe(a.deps, { ...base(), ambience });
  assert.deepEqual(a.layers.map((l) => l.id), ['l0', 'l4', 'l5', 'l6', 'l7']);
  assert.equal(a.layers[1].level, 0.5);
  assert.equal(layerUrlAllowed('assets/bank/wind_trees.ogg', new Set(['wind_trees.ogg'])), true);
  assert.equal(layerUrlAllowed('assets/bank/other.ogg', new Set(['wind_trees.ogg'])), false);
  assert.equal(layerUrlAllowed('assets/bank/sub/x.ogg', null), false);
});

test('apply: a malformed or refused recipe changes nothing', () => {
  const refused = [
    { v: 1, played: { instrument: 'sine' }, voices: [{ on: true, freq: 300 }], cutoff: 400 },
    { v: 2, voices: [{ on: true, freq: 300 }, 'not a voice'], cutoff: 400 },
    { v: 2, voices: [{ on: true, freq: 300 }, null], cutoff: 400 },
    { v: 2, voices: 'none', cutoff: 400 },
    null,
  ];
  for (const recipe of refused) {
    const a = instrument();
    a.deps.audio.setCutoff(1234);
    const before = JSON.stringify(captureRecipe(a.deps));
    assert.throws(() => applyRecipe(a.deps, recipe));
    assert.equal(JSON.stringify(captureRecipe(a.deps)), before, JSON.stringify(recipe));
  }
});

test('apply: a genuine version-1 recipe is normalised and applied once', () => {
  const a = instrument();
  applyRecipe(a.deps, { v: 1, voices: [{ on: true, freq: 220, wave: 'triangle', level: 0.4 }], suite: { id: SUITES[0].id, clock: 0 } });
  assert.equal(a.deps.audio.voices[0].freq, 220);
  assert.equal(a.deps.audio.playedInstrument, 'triangle');
  assert.equal(a.deps.suite.clockMode, 'breath');
});

test('apply: breath, master tune and lens', () => {
  assert.deepEqual(breathRatio({ inhale: 0, hold: 'x', exhale: 1e9 }), { inhale: 4, hold: 0, exhale: 60 });
  assert.deepEqual(breathRatio({ inhale: '5', hold: -2, exhale: null }), { inhale: 5, hold: 0, exhale: 6 });
  const a = instrument();
  applyRecipe(a.deps, { ...base(), masterTune: 3.5, breath: { inhale: 5, exhale: 7 }, lens: 13 });
  assert.equal(a.deps.audio.masterTune, 3.5);
  assert.equal(a.deps.audio.voices[0].freq, 136.1, 'the voices keep their stored frequencies');
  assert.deepEqual([a.deps.breath.inhale, a.deps.breath.hold, a.deps.breath.exhale], [5, 0, 7]);
  assert.equal(a.deps.getLens(), 0, 'an index past 12 is ignored');
  applyRecipe(a.deps, { ...base(), lens: 5 });
  assert.equal(a.deps.getLens(), 5);
});

test('apply: with the line-in armed and not monitoring, the input stays silent and keeps the level', () => {
  const a = instrument();
  const sent = [];
  a.deps.audio.setInputLevel = (v) => { sent.push(v); a.deps.audio.inputLevel = v; };
  a.deps.input = { monitorLevel: 0.45, armed: true, monitoring: false };
  applyRecipe(a.deps, { ...base(), inputLevel: 1.2 });
  assert.deepEqual(sent, [0]);
  assert.equal(a.deps.input.monitorLevel, 1.2);
  assert.equal(a.deps.audio.inputLevel, 1.2);
  assert.equal(captureRecipe(a.deps).inputLevel, 1.2);
});

test('a stored reading is checked member by member before the desk takes it', async () => {
  const a = instrument();
  const recipe = JSON.parse('{"v":2,"voices":[{"freq":136.1}],"seance":{"protocol":null,"minutes":20,"vector":{"motility":0.4,"lux":1e999,"warmth":"hot","hour":9,"respiration":"12"}}}');
  await applyRecipe(a.deps, recipe);
  const v = a.deps.desk.vector;
  assert.deepEqual([v.motility, v.lux, v.warmth, v.hour, v.respiration], [0.4, 0.5, 0, 9, null]);
  // A reading without a finite motility is not a reading: the desk keeps the one it has.
  await applyRecipe(a.deps, JSON.parse('{"v":2,"voices":[{"freq":136.1}],"seance":{"vector":{"motility":1e999,"lux":0.7}}}'));
  assert.equal(a.deps.desk.vector, v);
});

test('apply: the figure takes its gate up to 1.5 and its direction, steps and span from their lists', () => {
  const cases = [
    [{ gate: 1.4 }, { gate: 1.4 }], [{ gate: 9 }, { gate: 1.5 }], [{ gate: 0 }, { gate: 0.2 }], [{ gate: 'x' }, { gate: 0.9 }],
    [{ dir: 'DRAW', subdiv: 4, span: 2 }, { dir: 'DRAW', subdiv: 4, span: 2 }],
    [{ dir: 'SIDEWAYS', subdiv: 5, span: 3 }, { dir: 'UP·DN', subdiv: 2, span: 1 }],
  ];
  for (const [arp, want] of cases) {
    const a = instrument();
    applyRecipe(a.deps, { ...base(), arp });
    for (const [k, v] of Object.entries(want)) assert.equal(a.deps.arranger.arp[k], v, `${JSON.stringify(arp)} ${k}`);
  }
});
