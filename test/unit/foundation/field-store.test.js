import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EventBus } from '../../../web/src/foundation/event-bus.js';
import { FieldStore, blankField } from '../../../web/src/foundation/field-store.js';

// An engine with the fields and setters the store reads and drives; every call is recorded.
function fakeEngine() {
  const calls = [];
  const engine = {
    calls,
    voices: ['A', 'B', 'C'].map((id, i) => ({ id, on: true, freq: [136.1, 272.2, 408.3][i], wave: 'sine', level: 0.5, pan: 0 })),
    cutoff: 2400, resonance: 1, drive: 1.2, chamber: 0.3, echo: 0.2, suiteSpread: 0.4,
    setVoice(index, patch) {
      calls.push(['setVoice', index, { ...patch }]);
      const v = engine.voices[index];
      if ('freq' in patch) v.freq = patch.freq;
      if ('level' in patch) v.level = patch.level;
      if ('pan' in patch) v.pan = patch.pan;
      if ('on' in patch) v.on = patch.on;
      if ('wave' in patch) v.wave = patch.wave;
    },
  };
  for (const [op, field] of [['setCutoff', 'cutoff'], ['setResonance', 'resonance'], ['setDrive', 'drive'],
    ['setChamber', 'chamber'], ['setEcho', 'echo'], ['setSuiteSpread', 'suiteSpread']]) {
    engine[op] = (v) => { calls.push([op, v]); engine[field] = v; };
  }
  return engine;
}

function rig({ bound = true } = {}) {
  const warnings = [];
  const log = { warn: (text) => warnings.push(text), error: (...a) => assert.fail(a.join(' ')) };
  const eventBus = new EventBus({ dev: true, console: log });
  const store = new FieldStore({ eventBus, console: log });
  const engine = fakeEngine();
  if (bound) store.bindAudio(engine);
  engine.calls.length = 0;
  const updates = [];
  // What a field/updated subscriber sees: the change, and how many engine calls had happened.
  eventBus.subscribe('field/updated', (p) => updates.push({ changed: p.changed, callsBefore: engine.calls.length, same: p.state === store.state }));
  eventBus.subscribe('intent/param', (i) => store.applyIntent(i));
  const send = (target, param, value) => eventBus.publish('intent/param', { target, param, value, source: 'test' }, 'shell');
  return { store, engine, updates, warnings, send };
}

// [target, param, value, state path, state value, engine call or null]
const INTENTS = [
  ['chain', 'filterHz', 9000, 'chain.filterHz', 8000, ['setCutoff', 8000]],
  ['chain', 'filterHz', 10, 'chain.filterHz', 200, ['setCutoff', 200]],
  ['carrier', 'freqHz', null, 'carrier.freqHz', 30, ['setVoice', 0, { freq: 30 }]],
  ['carrier', 'freqHz', 'abc', 'carrier.freqHz', 136.1, ['setVoice', 0, { freq: 136.1 }]],
  ['carrier', 'freqHz', undefined, 'carrier.freqHz', 136.1, ['setVoice', 0, { freq: 136.1 }]],
  ['carrier', 'freqHz', 440.123, 'carrier.freqHz', 440.123, ['setVoice', 0, { freq: 440.12 }]],
  ['carrier', 'freqHz', '  250 ', 'carrier.freqHz', 250, ['setVoice', 0, { freq: 250 }]],
  ['carrier', 'amplitude', true, 'carrier.amplitude', 1, ['setVoice', 0, { level: 1 }]],
  ['carrier', 'amplitude', Infinity, 'carrier.amplitude', 0.5, ['setVoice', 0, { level: 0.5 }]],
  ['chain', 'q', 0, 'chain.q', 0.5, ['setResonance', 0.5]],
  ['chain', 'drive', 3, 'chain.drive', 2.5, ['setDrive', 2.5]],
  ['chain', 'chamberWet', '', 'chain.chamberWet', 0, ['setChamber', 0]],
  ['chain', 'echo', 0.9, 'chain.echo', 0.6, ['setEcho', 0.6]],
  ['chain', 'pitchShift', 30, 'chain.pitchShift', 24, null],
  ['spatial', 'spread', -1, 'spatial.spread', 0, ['setSuiteSpread', 0]],
];

const read = (state, path) => path.split('.').reduce((node, k) => node[k], state);

test('registry intents clamp, write, announce before the engine moves, then drive it', () => {
  for (const [target, param, value, path, want, call] of INTENTS) {
    const { store, engine, updates, send } = rig();
    assert.equal(send(target, param, value), true);
    assert.equal(read(store.state, path), want, `${target}.${param} = ${String(value)}`);
    assert.deepEqual(engine.calls, call ? [call] : []);
    assert.deepEqual(updates, [{ changed: `${target}.${param}`, callsBefore: 0, same: true }]);
  }
});

test('a field/updated subscriber still sees the old engine value', () => {
  const { store, engine } = rig();
  let seen = null;
  store.eventBus.subscribe('field/updated', (p) => { seen = [p.state.chain.filterHz, engine.cutoff]; });
  store.applyIntent({ target: 'chain', param: 'filterHz', value: 5000 });
  assert.deepEqual(seen, [5000, 2400]);
  assert.equal(engine.cutoff, 5000);
});

test('rejected intents warn with their texts and change nothing', () => {
  const cases = [
    [null, '[store] malformed intent'],
    [{ target: 3, param: 'x' }, '[store] malformed intent'],
    [{ target: 'chain', param: 'cutoff', value: 1 }, '[store] unknown intent param "chain.cutoff" — rejected'],
    [{ target: 'chain', param: 'constructor', value: 1 }, '[store] unknown intent param "chain.constructor" — rejected'],
    [{ target: 'voice:D', param: 'level', value: 1 }, '[store] unknown voice "D" — rejected'],
    [{ target: 'voice:A', param: 'gain', value: 1 }, '[store] unknown voice param "gain" — rejected'],
  ];
  for (const [intent, text] of cases) {
    const { store, engine, updates, warnings } = rig();
    const before = JSON.stringify(store.state);
    assert.equal(store.applyIntent(intent), false);
    assert.deepEqual(warnings, [text]);
    assert.equal(JSON.stringify(store.state), before);
    assert.deepEqual(engine.calls, []);
    assert.deepEqual(updates, []);
  }
});

// [param, value, state value, engine patch]
const VOICE_INTENTS = [
  ['muted', 1, true, { on: false }],
  ['muted', 'false', true, { on: false }],
  ['muted', 0, false, { on: true }],
  ['level', 2, 1, { level: 1 }],
  ['pan', -3, -1, { pan: -1 }],
  ['freqHz', 440.126, 440.126, { freq: 440.126 }],
  ['freqHz', 'x', 136.1, { freq: 136.1 }],
  ['waveform', 'glass', 'glass', { wave: 'glass' }],
  ['waveform', 'GLASS', 'sine', { wave: 'sine' }],
];

test('voice intents address the engine voice by id', () => {
  for (const [param, value, want, patch] of VOICE_INTENTS) {
    const { store, engine, updates, send } = rig();
    assert.equal(send('voice:B', param, value), true);
    assert.equal(store.state.voices[1][param], want, `${param} ${value}`);
    assert.deepEqual(engine.calls, [['setVoice', 1, patch]]);
    assert.deepEqual(updates, [{ changed: `voice:B.${param}`, callsBefore: 0, same: true }]);
  }
});

test('before an engine is bound: voice intents are rejected, registry intents write the state only', () => {
  const { store, warnings, updates } = rig({ bound: false });
  assert.equal(store.applyIntent({ target: 'voice:A', param: 'level', value: 1 }), false);
  assert.deepEqual(warnings, ['[store] unknown voice "A" — rejected']);
  assert.equal(store.applyIntent({ target: 'chain', param: 'echo', value: 0.3 }), true);
  assert.equal(store.state.chain.echo, 0.3);
  assert.equal(store.applyIntent({ target: 'orbital.polarity', param: 'enabled', value: true }), true);
  assert.deepEqual(updates.map((u) => u.changed), ['chain.echo', 'orbital.polarity.enabled']);
});

test('bindAudio mirrors the engine once', () => {
  const store = new FieldStore({ eventBus: new EventBus({ dev: true }) });
  store.state.chain.pitchShift = 5;
  store.bindAudio(fakeEngine());
  assert.deepEqual(store.state.carrier, { freqHz: 136.1, amplitude: 0.5 });
  assert.deepEqual(store.state.voices[2], { id: 'C', freqHz: 408.3, ratio: null, level: 0.5, pan: 0, spread: 0, muted: false, waveform: 'sine' });
  assert.deepEqual(store.state.chain, { filterHz: 2400, q: 1, drive: 1.2, chamberWet: 0.3, echo: 0.2, pitchShift: 5 });
  assert.equal(store.state.spatial.spread, 0.4);
  assert.deepEqual(blankField().chain, { filterHz: 2600, q: 0.8, drive: 1.15, chamberWet: 0.32, echo: 0.18, pitchShift: 0 });
});

test('polarity: opposite pans, small nudges, and a full sweep leaves the carrier where it was', () => {
  const { store, engine, send } = rig();
  send('orbital.polarity', 'enabled', true);
  assert.deepEqual([engine.voices[0].pan, engine.voices[1].pan], [0, -0]);
  for (let i = 0; i <= 100; i += 1) send('orbital.polarity', 'coupling', i / 100);
  assert.equal(engine.voices[0].pan, 0.9);
  assert.equal(engine.voices[1].pan, -0.9);
  assert.equal(engine.voices[0].freq, 135.56); // 136.1 × 0.996, not compounded
  assert.equal(engine.voices[1].freq, 273.29);
  assert.deepEqual(store.state.orbital.polarity, { enabled: true, poles: ['A', 'B'], coupling: 1 });
  for (let i = 100; i >= 0; i -= 1) send('orbital.polarity', 'coupling', i / 100);
  assert.equal(engine.voices[0].freq, 136.1);
  assert.equal(engine.voices[1].freq, 272.2);
  send('orbital.polarity', 'coupling', -1);
  send('orbital.polarity', 'enabled', false);
  assert.deepEqual([engine.voices[0].pan, engine.voices[1].pan], [0, 0]);
  assert.deepEqual([engine.voices[0].freq, engine.voices[1].freq], [136.1, 272.2]);
});

test('polarity: a carrier moved while coupled becomes the new base', () => {
  const { engine, send } = rig();
  send('orbital.polarity', 'enabled', true);
  send('orbital.polarity', 'coupling', 0.5);
  send('carrier', 'freqHz', 200);
  send('orbital.polarity', 'coupling', 0.5);
  assert.equal(engine.voices[0].freq, 199.6);
  send('orbital.polarity', 'enabled', false);
  assert.equal(engine.voices[0].freq, 200);
});

test('any intent: nothing throws, and the engine only ever receives finite numbers', async () => {
  const fc = (await import('fast-check')).default;
  const targets = fc.constantFrom('carrier', 'chain', 'spatial', 'orbital.polarity', 'voice:A', 'voice:B', 'voice:C', 'voice:Z', 'nope');
  const params = fc.constantFrom('freqHz', 'amplitude', 'filterHz', 'q', 'drive', 'chamberWet', 'echo', 'pitchShift', 'spread', 'coupling', 'enabled', 'level', 'pan', 'muted', 'waveform', '__proto__');
  const values = fc.oneof(fc.double(), fc.string(), fc.constant(null), fc.constant(undefined), fc.boolean(), fc.object(), fc.array(fc.integer()));
  fc.assert(fc.property(fc.array(fc.record({ target: targets, param: params, value: values }), { maxLength: 30 }), (intents) => {
    const { store, engine } = rig();
    store.log = { warn() {} };
    for (const intent of intents) store.applyIntent(intent);
    for (const [, a, b] of engine.calls) {
      for (const v of typeof b === 'object' ? Object.values(b) : [a]) {
        if (typeof v === 'number') assert.ok(Number.isFinite(v), JSON.stringify(engine.calls));
      }
    }
    for (const v of engine.voices) assert.ok(Number.isFinite(v.freq) && v.freq >= 29 && v.freq <= 2010, String(v.freq));
  }), { numRuns: 300, seed: 11 });
});

// The store holds a voice to the voices' range under the engine's tune, as the engine sounds it.
test('a voice frequency is held to the range the transpose moves it to', () => {
  const cases = [[0, 3000, 2000], [0, 10, 30], [12, 3000, 3000], [12, 5000, 4000], [12, 40, 60], [-12, 15, 20], [-12, 1500, 1000]];
  for (const [tune, sent, held] of cases) {
    const { store, engine, send } = rig();
    engine.masterTune = tune;
    send('carrier', 'freqHz', sent);
    send('voice:B', 'freqHz', sent);
    assert.deepEqual([store.state.carrier.freqHz, engine.voices[0].freq, engine.voices[1].freq], [held, held, held], `${sent} Hz at ${tune}`);
  }
});
