// Files and stored values from outside, mutated structurally: an object where a number belongs,
// nesting 100,000 deep, a huge string, a number that parses as an infinity. Each parser ends in
// its own error type or opens the value, and what opens reaches the fake graph only as finite
// numbers (its AudioParams throw on anything else).
import test from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { parseUlmaDocument, serializeUlmaDocument, UlmaDocumentError } from '../../web/src/documents/documents.js';
import { parseEdition, openEdition, EditionError } from '../../web/src/player/edition.js';
import { createPlayerRuntimeState, pushToEngine } from '../../web/src/player/runtime-state.js';
import { openMoment, sealMoment, EngineMismatch } from '../../web/src/seal/moment.js';
import { decodeToken } from '../../web/src/seal/token.js';
import { applyRecipe, captureRecipe } from '../../web/src/instrument/recipe.js';
import { restoreAutosave, AUTOSAVE_KEY } from '../../web/src/instrument/keeping/autosave.js';
import { kestrineText } from '../../tools/editions/write-editions.js';
import { hostileText, tokenOfText, picksArbitrary, mutatedText } from '../support/hostile-json.js';
import { fakeInstrument, runFrames } from '../support/fake-instrument.js';
import { memoryStorage } from '../support/fake-platform.js';

const RUNS = { numRuns: 150 };
const KESTRINE = JSON.parse(kestrineText());
const RECIPE = openMoment(KESTRINE.token);
const { m: _seal, ...RECIPE_BODY } = RECIPE;
// A full recipe of every key, as the instrument captures it.
const CAPTURED = captureRecipe(fakeInstrument().deps);

// Applies a recipe to a fresh engaged instrument and runs a few frames of its clocks.
function applyAndRun(recipe) {
  const instrument = fakeInstrument();
  applyRecipe(instrument.deps, recipe);
  runFrames(instrument);
  return instrument;
}

// A "__proto__" member stays a member: nothing reaches the shared prototype.
const unpolluted = () => assert.equal(Object.prototype.polluted, undefined);
const refusedShape = (e) => e instanceof TypeError && /recipe needs a voices list|is not a record|is not a recipe/.test(e.message);

test('session documents: only UlmaDocumentError escapes; what opens applies with finite values', () => {
  const sample = JSON.parse(serializeUlmaDocument(CAPTURED, { title: 'Field', now: '2026-01-01T00:00:00.000Z', metadata: { note: 'x' } }));
  fc.assert(fc.property(hostileText(sample), (text) => {
    let doc;
    try {
      doc = parseUlmaDocument(text);
    } catch (e) {
      assert.ok(e instanceof UlmaDocumentError, String(e));
      assert.ok(e.message.length <= 200);
      return;
    }
    try {
      applyAndRun(doc.state);
    } catch (e) {
      assert.ok(refusedShape(e), String(e));
    }
    unpolluted();
  }), RUNS);
});

test('editions: only EditionError escapes; an edition that opens plays with finite values', () => {
  const wrapper = fc.tuple(picksArbitrary, picksArbitrary, fc.boolean()).map(([outer, inner, both]) => {
    const token = tokenOfText(mutatedText(RECIPE, inner));
    return both ? mutatedText({ ...KESTRINE, token }, outer) : JSON.stringify({ ...KESTRINE, token });
  });
  fc.assert(fc.property(fc.oneof(wrapper, hostileText(KESTRINE)), (text) => {
    let recipe;
    try {
      ({ recipe } = openEdition(parseEdition(text, { filename: 'x.ulma' })));
    } catch (e) {
      assert.ok(e instanceof EditionError, String(e));
      return;
    }
    // The Player's path: the listening layer, the one apply path, the listening values pushed.
    const listening = createPlayerRuntimeState();
    listening.reset(recipe);
    let instrument;
    try {
      instrument = applyAndRun(recipe);
    } catch (e) {
      // A recipe whose voices are not records is refused by apply before anything changes.
      assert.ok(refusedShape(e), String(e));
      return;
    }
    pushToEngine(instrument.audio, listening.snap());
    runFrames(instrument);
    unpolluted();
  }), RUNS);
});

test('tokens and moments: only their documented refusals escape; what opens applies with finite values', () => {
  fc.assert(fc.property(hostileText(RECIPE), (text) => {
    const token = tokenOfText(text);
    for (const strict of [true, false]) {
      let recipe;
      try {
        recipe = strict ? openMoment(token) : decodeToken(token, { allowFuture: true });
      } catch (e) {
        assert.ok(e instanceof EngineMismatch || /^(malformed|not a plate token)/.test(e.message), String(e));
        assert.ok(e.message.length <= 400, 'a refusal text stays short');
        continue;
      }
      try {
        applyAndRun(recipe);
      } catch (e) {
        // Loose opening hands over anything with a voices list; apply refuses what it cannot take.
        assert.ok(refusedShape(e) || e instanceof EngineMismatch, String(e));
      }
    }
    unpolluted();
  }), RUNS);
});

test('stored recipes: the autosave restore never throws, and what it applies is finite', () => {
  fc.assert(fc.property(fc.oneof(hostileText(CAPTURED), hostileText(RECIPE_BODY)), (text) => {
    const storage = memoryStorage();
    storage.setItem(AUTOSAVE_KEY, text);
    const instrument = fakeInstrument();
    const { restored, error } = restoreAutosave(storage, (r) => applyRecipe(instrument.deps, r));
    runFrames(instrument);
    if (!restored) {
      assert.ok(error === null || refusedShape(error) || error instanceof SyntaxError || error instanceof EngineMismatch, String(error));
      assert.equal(storage.getItem(AUTOSAVE_KEY), null, 'a bad stored recipe is discarded');
    }
    unpolluted();
  }), RUNS);
});

test('the reported inputs, exactly', () => {
  const object = { valueOf: 0, toString: 0 };
  let deep = 0;
  for (let i = 0; i < 100_000; i++) deep = [deep];
  const deepText = `${'['.repeat(100_000)}0${']'.repeat(100_000)}`;

  // A session document: an object for a frequency is not a number; deep metadata is refused.
  const session = (patch) => `{"format":"ulma.session","version":1,"title":"T","state":{"v":2,"voices":[{"freq":${patch.freq ?? 100}}]}${patch.tail ?? ''}}`;
  assert.throws(() => parseUlmaDocument(session({ freq: JSON.stringify(object) })), { name: 'UlmaDocumentError', message: 'The ULMA document contains an invalid voice.' });
  assert.throws(() => parseUlmaDocument(session({ tail: `,"metadata":${deepText}` })), { name: 'UlmaDocumentError', code: 'invalid-document' });

  // An edition whose sealed engine name is deep: another engine's edition, not a damaged one.
  const foreign = { ...RECIPE, m: { ...RECIPE.m, engine: { name: 'X', version: '9', hash: 'ffffffff' } } };
  const foreignText = JSON.stringify(foreign).replace('"name":"X"', `"name":${deepText}`);
  const edition = (token, engine = '{"name":"KV-07"}') => `{"format":"ulma.moment","v":1,"name":"E","engine":${engine},"token":"${token}"}`;
  const opened = parseEdition(edition(tokenOfText(foreignText), `{"name":${deepText}}`));
  assert.ok(opened.engineClaim.name.length <= 32);
  assert.throws(() => openEdition(opened), { name: 'EditionError', code: 'incompatible' });
  assert.throws(() => openMoment(tokenOfText(foreignText)), (e) => e instanceof EngineMismatch && e.message.length < 400);

  // A layer whose id has no text: dropped; the rest of the recipe still applies.
  const layered = { ...RECIPE_BODY, bpm: 97, ambience: [{ id: object, url: 'assets/bank/wind_trees.ogg', level: 0.4 }, { id: 'rain', url: 'assets/bank/rain.ogg', level: object }] };
  const instrument = applyAndRun(layered);
  assert.equal(instrument.deps.suite.bpm, 97);
  assert.deepEqual(instrument.layers, [{ id: 'rain', url: 'assets/bank/rain.ogg', level: 0.5 }]);

  // The listening layer takes an object or a deep list for a cutoff as no cutoff at all.
  for (const cutoff of [object, deep]) {
    const listening = createPlayerRuntimeState();
    assert.equal(listening.reset({ ...RECIPE_BODY, cutoff }).authored.cutoff, null);
  }
  assert.ok(sealMoment(RECIPE_BODY));
});
