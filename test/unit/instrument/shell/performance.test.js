// The played inputs on the instrument page: the key map and its chords, no stuck notes, typing
// never plays, and MIDI from every input through a fake MIDIAccess. The controller and the
// engine are the real ones over a recording audio context, so a voice here is a voice there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { SuiteEngine } from '../../../../web/src/composition/suite-engine.js';
import { PlayController, PLAYED } from '../../../../web/src/audio/input/played.js';
import { SUITES } from '../../../../web/src/composition/suites.js';
import { FakeAudioContext } from '../../../support/fake-audio-context.js';
import { initMidi } from '../../../../web/src/audio/input/midi.js';
import {
  PLAY_KEYS, playLadder, rootNote, chordOffsetsOf, mountPerformance, midiReadout, isTypingTarget,
  createLoopPlayedArm, DESKTOP_ONLY_REASON,
} from '../../../../web/src/instrument/shell/performance.js';
import { FakeAccess } from '../../../support/fake-midi.js';

const midiOf = (hz) => Math.round(69 + 12 * Math.log2(hz / 440));
const sounding = (audio) => audio.midiFreqs().map(midiOf).sort((a, b) => a - b);

// The page's pieces: a console markup, the engine at standby, a controller, the wiring.
function page({ access = null, offered = PLAYED } = {}) {
  const realMidi = (audio, handlers) => initMidi(audio, { ...handlers, requestAccess: async () => access });
  const dom = new JSDOM(`<body><span id="ro-midi">—</span><button id="play-keys">▸ PLAY</button>
    <input id="name" type="text"><select id="pick"><option>a</option></select>
    <div id="editable" contenteditable="true"></div><input id="level" type="range"></body>`);
  const win = dom.window;
  const doc = win.document;
  const audio = new AudioEngine({ createContext: () => new FakeAudioContext(), warn: () => {} });
  const suite = new SuiteEngine(audio);
  const play = new PlayController(audio, { chordOffsets: () => chordOffsetsOf(suite), voiceCeiling: 24 });
  const pokes = [];
  const statuses = [];
  let engages = 0;
  const ensureEngaged = () => {
    if (!audio.engaged) {
      engages += 1;
      audio.engage();
    }
  };
  const perf = mountPerformance({
    doc, win, play, audio, suite, ensureEngaged, offered,
    addPoke: (x, y) => pokes.push([x, y]),
    geo: () => ({ W: 1000, H: 600 }),
    status: (...a) => statuses.push(a),
    initMidi: access ? realMidi : async () => ({ supported: false, access: null }),
  });
  const key = (type, k, extra = {}, target = doc.body) => {
    const e = new win.KeyboardEvent(type, { key: k, code: extra.code ?? `Key${k.toUpperCase()}`, bubbles: true, cancelable: true, ...extra });
    target.dispatchEvent(e);
    return e;
  };
  return { win, doc, audio, suite, play, perf, pokes, statuses, key, engages: () => engages };
}

test('the key map: twenty keys on a pentatonic ladder over the drone root', () => {
  assert.equal(PLAY_KEYS.join(''), 'qsdfghjklmazertyuiop');
  assert.deepEqual(PLAY_KEYS.map((_, i) => playLadder(i)), [
    0, 2, 5, 7, 9, 12, 14, 17, 19, 21, 24, 26, 29, 31, 33, 36, 38, 41, 43, 45,
  ]);
  const audio = new AudioEngine({ createContext: () => new FakeAudioContext(), warn: () => {} });
  const suite = new SuiteEngine(audio);
  assert.equal(audio.voices[0].freq, 136.1);
  assert.equal(rootNote(audio, suite), 49);
  suite.pitch = -3;
  assert.equal(rootNote(audio, suite), 46, 'the keys follow the suite pitch');
});

test('armed keys play from standby, poke the lens, and leave other handlers untouched', () => {
  const p = page();
  const seen = [];
  p.win.addEventListener('keydown', (e) => seen.push(e.key));
  assert.equal(p.key('keydown', 'q').defaultPrevented, false, 'disarmed: Q passes on');
  assert.deepEqual(seen, ['q']);
  assert.equal(p.audio.engaged, false);

  p.doc.getElementById('play-keys').click();
  assert.equal(p.doc.getElementById('play-keys').textContent, '▸ PLAYING');
  assert.ok(p.doc.getElementById('play-keys').classList.contains('confirm'));
  const e = p.key('keydown', 'q');
  assert.equal(e.defaultPrevented, true);
  assert.deepEqual(seen, ['q'], 'no other handler saw the played key');
  assert.equal(p.engages(), 1);
  assert.deepEqual(sounding(p.audio), [49]);
  assert.deepEqual(p.pokes, [[140, 300]]);
  p.key('keydown', 'p');
  assert.deepEqual(sounding(p.audio), [49, 94]);
  for (const k of ['w', 'x', '1']) assert.equal(p.key('keydown', k).defaultPrevented, false, `${k} is not a play key`);
  p.key('keyup', 'q');
  p.key('keyup', 'p');
  assert.deepEqual(sounding(p.audio), []);
});

test('auto-repeat never retriggers; the play octave clamps at ±3 and the top note at 127', () => {
  const p = page();
  p.perf.keys.setArmed(true);
  p.key('keydown', 'q');
  const first = p.play.groups.get('kbd:q').voices[0].voiceId;
  p.key('keydown', 'q', { repeat: true });
  assert.equal(p.play.groups.get('kbd:q').voices[0].voiceId, first);
  p.key('keyup', 'q');
  for (let i = 0; i < 5; i++) p.perf.shiftOctave(1);
  assert.deepEqual(p.statuses.at(-1), ['PLAY OCTAVE +3', 'info', 1600]);
  p.key('keydown', 'p');
  assert.deepEqual(sounding(p.audio), [127]);
  p.key('keyup', 'p');
  for (let i = 0; i < 7; i++) p.perf.shiftOctave(-1);
  assert.deepEqual(p.statuses.at(-1), ['PLAY OCTAVE -3', 'info', 1600]);
});

test('CHORDS: each key sounds the running chord, or the library\'s first chord without a suite', () => {
  const p = page();
  p.perf.keys.setArmed(true);
  p.play.setMode('chords');
  const first = SUITES[0].chords[0].offsets;
  p.key('keydown', 'q');
  assert.deepEqual(sounding(p.audio), [...new Set(first.map((o) => 49 + Math.round(o)))].sort((a, b) => a - b));
  p.key('keyup', 'q');
  const suite = SUITES.find((s) => s.chords.length > 1);
  p.suite.select(suite.id);
  p.suite.chordIndex = 1;
  assert.deepEqual(chordOffsetsOf(p.suite), suite.chords[1].offsets);
  p.key('keydown', 'd');
  const want = [...new Set(suite.chords[1].offsets.map((o) => 54 + Math.round(o)))].sort((a, b) => a - b);
  assert.deepEqual(sounding(p.audio), want);
  p.key('keyup', 'd');
  assert.deepEqual(sounding(p.audio), []);
});

test('no stuck note: a change of instrument or mode, a lost focus, two keys on one pitch, a changed character', () => {
  const cases = [
    ['instrument changed while held', (p) => p.play.setInstrument('square')],
    ['mode changed while held', (p) => p.play.setMode('solo')],
    ['disarmed while held', (p) => p.doc.getElementById('play-keys').click()],
  ];
  for (const [what, change] of cases) {
    const p = page();
    p.perf.keys.setArmed(true);
    p.key('keydown', 'f');
    change(p);
    p.key('keyup', 'f');
    assert.deepEqual(sounding(p.audio), [], what);
    assert.equal(p.perf.keys.held.size, 0, what);
  }

  const blur = page();
  blur.perf.keys.setArmed(true);
  blur.key('keydown', 'q');
  blur.key('keydown', 'z');
  blur.win.dispatchEvent(new blur.win.Event('blur'));
  assert.deepEqual(sounding(blur.audio), [], 'the window lost focus: every held key ends');
  assert.equal(blur.perf.keys.armed, true, 'the keyboard stays armed');

  // H is an octave above Q; one octave down it plays Q's pitch: two keys, one pitch.
  const same = page();
  same.perf.keys.setArmed(true);
  same.key('keydown', 'q');
  same.perf.shiftOctave(-1);
  same.key('keydown', 'h');
  assert.deepEqual(sounding(same.audio), [49, 49]);
  same.key('keyup', 'q');
  assert.deepEqual(sounding(same.audio), [49], 'H still sounds');
  same.key('keyup', 'h');
  assert.deepEqual(sounding(same.audio), []);

  // Shift or Option pressed during the hold changes the released character.
  const shifted = page();
  shifted.perf.keys.setArmed(true);
  shifted.key('keydown', 's', { code: 'KeyS' });
  shifted.key('keydown', 'd', { code: 'KeyD' });
  shifted.key('keyup', 'S', { code: 'KeyS', shiftKey: true });
  shifted.key('keyup', '∂', { code: 'KeyD', altKey: true });
  assert.deepEqual(sounding(shifted.audio), []);
});

test('typing in a text field, a select or an editable element plays nothing; a slider does not hold the keys back', () => {
  const p = page();
  p.perf.keys.setArmed(true);
  for (const id of ['name', 'pick', 'editable']) {
    const el = p.doc.getElementById(id);
    assert.equal(p.key('keydown', 'q', {}, el).defaultPrevented, false, id);
  }
  assert.equal(isTypingTarget({ tagName: 'DIV', isContentEditable: true }), true);
  assert.equal(isTypingTarget({ tagName: 'INPUT', type: 'range' }), false);
  assert.deepEqual(sounding(p.audio), []);
  assert.equal(p.audio.engaged, false, 'typing never engages either');
  p.key('keydown', 'q', {}, p.doc.getElementById('level'));
  assert.deepEqual(sounding(p.audio), [49]);
  p.key('keyup', 'q', {}, p.doc.getElementById('name'));
  assert.deepEqual(sounding(p.audio), [], 'a release is honoured wherever the focus went');
  for (const mod of ['metaKey', 'ctrlKey', 'altKey']) assert.equal(p.key('keydown', 'q', { [mod]: true }).defaultPrevented, false, mod);
});

test('MIDI: every input plays, velocity 0 is a release, a later input works and no handler doubles', async () => {
  const access = new FakeAccess(1);
  const p = page({ access });
  const answer = await p.perf.startMidi();
  assert.equal(answer.supported, true);
  const ro = p.doc.getElementById('ro-midi');
  assert.equal(ro.textContent, '1 IN');

  const in0 = access.inputs.get('in0');
  in0.send([0x90, 60, 127]);
  assert.equal(p.audio.engaged, true, 'a note at standby brings the field up');
  assert.deepEqual(sounding(p.audio), [60]);
  assert.equal(ro.textContent, '1 IN', 'the readout counts inputs, not notes');
  assert.deepEqual(p.pokes.at(-1), [200 + 600 * (24 / 48), 300]);
  in0.send([0x90, 60, 0]);
  assert.deepEqual(sounding(p.audio), [], 'note on with velocity 0 releases');

  access.connect('in1');
  access.connect('in2');
  assert.equal(ro.textContent, '3 IN');
  access.inputs.get('in2').send([0x91, 67, 100]);
  in0.send([0x90, 64, 64]);
  assert.deepEqual(sounding(p.audio), [64, 67]);
  assert.equal(p.play.groups.size, 2, 'one group per note: no handler ran twice');
  assert.equal(p.play.groups.get('midi:1:67').voices.length, 1);
  access.inputs.get('in2').send([0x81, 67, 0]);
  in0.send([0x80, 64, 0]);
  assert.deepEqual(sounding(p.audio), []);
});

test('the MIDI readout: N/A without Web MIDI, a dash without inputs', async () => {
  const p = page();
  await p.perf.startMidi();
  assert.equal(p.doc.getElementById('ro-midi').textContent, 'N/A');
  assert.match(p.doc.getElementById('ro-midi').title, /MIDI is not available/);
  assert.equal(midiReadout({ supported: true, inputs: 0 }), '—');
  assert.equal(midiReadout({ supported: true, inputs: 2 }), '2 IN');
});

test('the console object plays like a key: it engages, pokes, and keeps to the profile', () => {
  const offered = PLAYED.filter((r) => r.kind === 'synth');
  const p = page({ offered });
  const api = p.perf.console;
  assert.deepEqual(api.list().map((r) => r.id), ['sine', 'triangle', 'sawtooth', 'square']);
  assert.deepEqual(api.list()[0], { id: 'sine', label: 'SINE', playable: true });
  assert.deepEqual(api.setInstrument('steinway'), { ok: false, id: 'steinway', reason: DESKTOP_ONLY_REASON });
  assert.deepEqual(api.setInstrument('nope'), { ok: false, id: null, reason: 'unknown instrument' });
  assert.equal(api.set('square').ok, true);
  assert.deepEqual(api.get(), { instrument: 'square', mode: 'field' });
  assert.deepEqual(api.modes, { SOLO: 'solo', FIELD: 'field', CHORDS: 'chords' });
  assert.equal(api.noteOn('bot:1', 72, 0.5).ok, true);
  assert.equal(p.audio.engaged, true);
  assert.deepEqual(sounding(p.audio), [72]);
  assert.equal(p.pokes.length, 1);
  assert.equal(api.noteOff('bot:1'), true);
  assert.deepEqual(sounding(p.audio), []);
});

test('LOOP PLAYED: refused off the tempo clock or mid-capture, armed on the next bar line', () => {
  const calls = [];
  const statuses = [];
  const audio = { engaged: false, looperRecording: false, looperArmPlayed: (...a) => { calls.push(a); return true; } };
  const suite = { clockMode: 'breath', barLength: () => 2.4, secondsUntilNextBar: () => 0.6 };
  let engaged = 0;
  const arm = createLoopPlayedArm({ audio, suite, ensureEngaged: () => { engaged++; }, status: (...a) => statuses.push(a) });
  assert.deepEqual(arm(4), { ok: false, bars: 4, reason: 'CLOCK PULSE TO LOOP PLAYED' });
  assert.deepEqual(statuses.at(-1), ['CLOCK PULSE TO LOOP PLAYED', 'info', 4200]);
  suite.clockMode = 'bpm';
  assert.deepEqual(arm(6), { ok: false, bars: null, reason: 'loop length must be 4 or 8 bars' });
  audio.looperRecording = true;
  assert.deepEqual(arm(8), { ok: false, bars: 8, reason: 'capture already in progress' });
  assert.deepEqual(statuses.at(-1), ['A FREEZE CAPTURE IS ALREADY IN PROGRESS', 'info', 3200]);
  audio.looperRecording = false;
  assert.deepEqual(arm(8), { ok: true, bars: 8, reason: null });
  assert.equal(engaged, 1);
  assert.deepEqual(calls, [[2.4, 8, 0.6]]);
  assert.deepEqual(statuses.at(-1), ['LOOP PLAYED ARMED - 8 BARS', 'ok', 2600]);
});
