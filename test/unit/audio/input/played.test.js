import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PLAYED, PLAY_MODES, PlayController, current, currentMode, set, setMode, readoutFor, validateLoopPlayed,
} from '../../../../web/src/audio/input/played.js';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { MATERIALS } from '../../../../web/src/audio/material/material.js';
import { FakeAudioContext, FakeAudioBuffer, targetOf } from '../../../support/fake-audio-context.js';

// A recording stand-in with the engine's played-voice surface.
function fakeEngine() {
  const log = [];
  const held = new Set();
  return {
    log, held, playMode: 'field', playedInstrument: 'sine', voices: [{ wave: 'sine' }],
    playedNoteOn(id, midi, vel) { log.push(['on', id, midi, vel]); held.add(id); return true; },
    playedNoteOff(id) { log.push(['off', id]); return held.delete(id); },
    releasePlayedVoices() { log.push(['releaseAll']); held.clear(); },
    setPlayedInstrument(id) { log.push(['instrument', id]); this.playedInstrument = id; },
    setPlayMode(mode) { log.push(['mode', mode]); this.playMode = mode; },
  };
}

test('the seven instruments in order; material notes say what our files are', () => {
  assert.deepEqual(PLAYED.map((r) => r.id), ['sine', 'triangle', 'sawtooth', 'square', 'prophet1', 'prophet2', 'steinway']);
  assert.deepEqual(PLAY_MODES, { SOLO: 'solo', FIELD: 'field', CHORDS: 'chords' });
  for (const r of PLAYED.filter((x) => x.kind === 'material')) {
    assert.doesNotMatch(r.note, /owned|recording|measured/i, r.id);
    assert.match(r.note, /synthesised|model/, r.id);
    assert.ok(MATERIALS[r.id], `${r.id} is a bank material`);
  }
});

test('current, modes, set and the readouts', () => {
  const a = fakeEngine();
  assert.equal(current(a).id, 'sine');
  a.playedInstrument = 'legacy';
  a.voices[0].wave = 'square';
  assert.equal(current(a).id, 'square');
  a.prophetReal = true;
  a._pad = {};
  assert.equal(current(a).id, 'prophet1');
  a.playMode = 'odd';
  assert.equal(currentMode(a), 'field');
  assert.deepEqual(set(a, 'kazoo'), { ok: false, id: null, reason: 'unknown instrument' });
  assert.deepEqual(set(null, 'steinway'), { ok: false, id: 'steinway', reason: 'no engine' });
  assert.deepEqual(set(a, 'steinway'), { ok: true, id: 'steinway', reason: null });
  assert.deepEqual(setMode(a, 'loud'), { ok: false, mode: null, reason: 'unknown play mode' });
  assert.deepEqual(setMode(a, 'solo'), { ok: true, mode: 'solo', reason: null });
  const stw = PLAYED[6];
  assert.equal(readoutFor(stw, 'solo'), 'STEINWAY · SOLO');
  assert.equal(readoutFor(stw, 'field'), 'STEINWAY · WITH FIELD');
  assert.equal(readoutFor(stw, 'field', true), 'STW · FIELD');
  assert.equal(readoutFor(PLAYED[4], 'chords', true), 'P I · CHORDS');
  assert.equal(readoutFor(null, 'field'), '—');
  assert.deepEqual(validateLoopPlayed('breath', 4), { ok: false, bars: 4, reason: 'CLOCK PULSE TO LOOP PLAYED' });
  assert.deepEqual(validateLoopPlayed('bpm', 6), { ok: false, bars: null, reason: 'loop length must be 4 or 8 bars' });
  assert.deepEqual(validateLoopPlayed('bpm', 8), { ok: true, bars: 8, reason: null });
});

test('chord groups: duplicates dropped, ids per voice, clamped notes, retrigger releases first', () => {
  const a = fakeEngine();
  a.playMode = 'chords';
  let offsets = [0, 4, 7, 4, 'x', NaN];
  const pc = new PlayController(a, { chordOffsets: () => offsets });
  const r = pc.noteOn('kbd:a', 60, 0.7);
  assert.deepEqual(r.voices.map((v) => v.voiceId), ['kbd:a:1:0', 'kbd:a:2:1', 'kbd:a:3:2']);
  assert.deepEqual(r.voices.map((v) => v.midi), [60, 64, 67]);
  offsets = [7];
  assert.equal(pc.noteOn('midi:0:126', 126, 2).voices[0].midi, 127);
  assert.equal(a.log.at(-1)[3], 1, 'velocity clamped');
  a.log.length = 0;
  pc.noteOn('kbd:a', 62);
  assert.deepEqual(a.log.slice(0, 3).map((x) => x[0]), ['off', 'off', 'off'], 'the old group goes first');
  assert.equal(pc.noteOff('kbd:a'), true);
  assert.equal(pc.noteOff('kbd:a'), false);
  offsets = [];
  assert.equal(pc.noteOn('kbd:z', 50).voices.length, 1, 'no offsets left: the root alone');
});

test('the ceiling relieves pressure a whole group at a time, oldest first; 24 by default', () => {
  const a = fakeEngine();
  a.playMode = 'chords';
  const small = new PlayController(a, { chordOffsets: () => [0, 3, 7], voiceCeiling: 3 });
  small.noteOn('kbd:a', 60);
  small.noteOn('kbd:s', 62);
  assert.deepEqual([...small.groups.keys()], ['kbd:s']);
  assert.deepEqual([...a.held].sort(), ['kbd:s:4:0', 'kbd:s:5:1', 'kbd:s:6:2']);

  const b = fakeEngine();
  const pc = new PlayController(b);
  assert.equal(pc.voiceCeiling, 24);
  for (let n = 0; n < 30; n++) pc.noteOn(`midi:0:${n}`, 40 + n);
  assert.equal(b.held.size, 24);
  assert.ok(!pc.groups.has('midi:0:0') && pc.groups.has('midi:0:29'));
  const huge = new PlayController(fakeEngine(), { chordOffsets: () => [0, 1, 2, 3, 4], voiceCeiling: 2 });
  huge.audio.playMode = 'chords';
  assert.equal(huge.noteOn('kbd:q', 60).voices.length, 2, 'only the first ceiling offsets');
});

test('an instrument or mode change releases every held note; loop bars and arm', () => {
  const a = fakeEngine();
  const pc = new PlayController(a, { armPlayedLoop: (bars) => ({ ok: true, bars, reason: null }) });
  pc.noteOn('kbd:a', 60);
  pc.noteOn('kbd:s', 62);
  pc.setInstrument('steinway');
  assert.equal(a.held.size, 0);
  assert.equal(pc.groups.size, 0);
  assert.deepEqual(a.log.slice(-2), [['releaseAll'], ['instrument', 'steinway']]);
  assert.equal(pc.noteOff('kbd:a'), false, 'a key released after the change finds nothing to orphan');
  pc.noteOn('kbd:d', 64);
  pc.setMode('solo');
  assert.equal(a.held.size, 0);
  assert.deepEqual(pc.loopBars(6), { ok: false, bars: null, reason: 'loop length must be 4 or 8 bars' });
  assert.deepEqual(pc.armLoop(), { ok: true, bars: 4, reason: null });
  pc.loopBars(8);
  assert.deepEqual(pc.armLoop(), { ok: true, bars: 8, reason: null });
  assert.deepEqual(new PlayController(a).armLoop(), { ok: false, bars: 4, reason: 'loop capture unavailable' });
  assert.deepEqual(new PlayController({}).noteOn('kbd:a', 60), { ok: false, reason: 'played voice engine unavailable', voices: [] });
});

// --- the engine's played voices ----------------------------------------------------------

class DecodingContext extends FakeAudioContext {
  decodeAudioData() { return Promise.resolve(new FakeAudioBuffer(2, 48000 * 4, 48000)); }
}

// A fetch that answers only when the test lets it.
function slowFetch() {
  const waiting = [];
  const fetcher = (url) => new Promise((resolve) => waiting.push({ url, go: () => resolve({ ok: true, arrayBuffer: async () => new ArrayBuffer(8) }) }));
  return { fetcher, waiting, releaseAll: () => waiting.splice(0).forEach((w) => w.go()) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

test('a synth note: three detuned oscillators at its pitch into playGain; release with τ 0.16', () => {
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  assert.equal(engine.playedNoteOn('kbd:a:1:0', 69), false, 'no graph yet');
  engine.engage();
  engine.setPlayedInstrument('sawtooth');
  const before = ctx.nodesOf('oscillator').length;
  assert.equal(engine.playedNoteOn('kbd:a:1:0', 69, 0.5), true);
  const oscs = ctx.nodesOf('oscillator').slice(before);
  assert.deepEqual(oscs.map((o) => [o.type, o.frequency.value, o.detune.value]), [['sawtooth', 440, 0], ['sawtooth', 440, 8], ['sawtooth', 440, -8]]);
  const v = engine._played.get('kbd:a:1:0');
  assert.ok(v.gain.outputs.includes(engine.nodes.playGain));
  assert.ok(Math.abs(targetOf(v.gain.gain) - 0.22 * 0.5 * 0.62) < 1e-12);
  assert.deepEqual(engine.midiFreqs(), [440]);
  ctx.currentTime = 2;
  assert.equal(engine.playedNoteOff('kbd:a:1:0'), true);
  assert.deepEqual(v.gain.gain.calls.at(-1), { method: 'setTargetAtTime', args: [0, 2, 0.16] });
  assert.ok(oscs.every((o) => Math.abs(o.stoppedAt - (2 + 8 * 0.16)) < 1e-12));
  assert.equal(engine.playedNoteOff('kbd:a:1:0'), false);
  assert.equal(engine.playedNoteOn('far:1:0', 1e6), false, 'a pitch past any number never reaches a node');
});

test('a material note released while pending never sounds once its sample arrives; a held one does', async () => {
  const slow = slowFetch();
  const ctx = new DecodingContext();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {}, fetcher: slow.fetcher });
  engine.engage();
  engine.setPlayedInstrument('steinway');
  const pc = new PlayController(engine);
  pc.noteOn('kbd:a', 60);
  assert.equal(engine._played.get('kbd:a:1:0').kind, 'pending');
  assert.deepEqual(engine.midiFreqs().map(Math.round), [262], 'the lenses see a pending voice');
  pc.noteOff('kbd:a');
  pc.noteOn('kbd:s', 72);
  pc.noteOn('kbd:d', 48);
  engine.setPlayedInstrument('prophet2'); // the older instrument's notes are still loading
  pc.noteOn('kbd:f', 57);
  const sourcesBefore = ctx.nodesOf('bufferSource').length;
  for (let i = 0; i < 5 && slow.waiting.length; i++) { slow.releaseAll(); await settle(); }
  await settle();
  const started = ctx.nodesOf('bufferSource').slice(sourcesBefore).filter((s) => s.startedAt !== null);
  assert.equal(started.length, 1, 'only the note still held on the current instrument sounds');
  const pad = engine._played.get('kbd:f:4:0');
  assert.equal(pad.kind, 'pad');
  assert.equal(started[0].loop, true);
  assert.equal(started[0].loopEnd, 4, 'loop end at min(60 s, the buffer)');
  assert.ok(pad.gain.outputs.includes(engine.nodes.playGain));
  assert.deepEqual([...engine._played.keys()], ['kbd:f:4:0']);
});

test('a material that cannot load is forgotten and logged', async () => {
  const logs = [];
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx, warn: (m) => logs.push(m), fetcher: async () => ({ ok: false, status: 404 }) });
  engine.engage();
  engine.setPlayedInstrument('steinway');
  engine.playedNoteOn('x:1:0', 60);
  for (let i = 0; i < 5; i++) await settle();
  assert.equal(engine._played.size, 0);
  assert.ok(logs.some((m) => m.startsWith('PLAYED material failed steinway')), logs.join('\n'));
});
