// The instrument-depth rows: the plan of each lens and hand station, catching and nudging a
// bar, the cutoff's log scale, the remembered selection; and the shared capture wording.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { bus } from '../../../web/src/foundation/event-bus.js';
import { FieldStore } from '../../../web/src/foundation/field-store.js';
import { buildInstrumentDepth, instrumentControlKeys, SELECTION_KEY } from '../../../web/src/controls/instrument-depth.js';
import * as words from '../../../web/src/controls/feedback-states.js';

let unsubscribe;
let audio;
before(() => {
  audio = {
    voices: [{ freq: 136.1, level: 0.5 }], cutoff: 2600, resonance: 0.8, drive: 1.15, chamber: 0.32, echo: 0.18, suiteSpread: 0.5, beat: 7.8,
    setVoice(i, p) { if (p.freq !== undefined) this.voices[i].freq = p.freq; if (p.level !== undefined) this.voices[i].level = p.level; },
    setCutoff(v) { this.cutoff = v; }, setResonance(v) { this.resonance = v; }, setDrive(v) { this.drive = v; },
    setChamber(v) { this.chamber = v; }, setEcho(v) { this.echo = v; }, setSuiteSpread(v) { this.suiteSpread = v; }, setBeat(v) { this.beat = v; },
  };
  const store = new FieldStore().bindAudio(audio);
  unsubscribe = bus.subscribe('intent/param', (intent) => store.applyIntent(intent));
});
after(() => unsubscribe());

function mount() {
  const dom = new JSDOM('<!doctype html><head></head><div id="rows"></div>');
  const root = dom.window.document.getElementById('rows');
  const memory = new Map();
  const storage = { getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => memory.set(k, String(v)) };
  const breath = { inhale: 4, hold: 2, exhale: 6, setRatio(i, h, e) { Object.assign(this, { inhale: i, hold: h, exhale: e }); } };
  const depth = buildInstrumentDepth(root, audio, breath, () => {}, { storage });
  const rows = () => [...root.querySelectorAll('.depth-row')];
  const labels = () => rows().map((r) => r.getAttribute('aria-label'));
  const row = (key) => root.querySelector(`.depth-row[data-key="${key}"]`);
  const fire = (el, type, init = {}) => el.dispatchEvent(new dom.window.MouseEvent(type, { bubbles: true, ...init }));
  const key = (el, k, shiftKey = false) => el.dispatchEvent(new dom.window.KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true }));
  return { dom, root, depth, storage, memory, rows, labels, row, fire, key, breath };
}

const LENS = (name) => ({ name, measure: `${name.toLowerCase()} measures` });

test('every lens and hand station shows its own rows under its own title', () => {
  const { depth, labels, root } = mount();
  const cases = [
    ['FIELD', null, 'FIELD', ['CARRIER', 'AMPLITUDE', 'APERTURE', 'SPREAD']],
    ['TOPOLOGY', null, 'TOPOLOGY', ['CARRIER', 'APERTURE', 'RESONANCE', 'SPREAD']],
    ['ORBITAL', null, 'ORBITAL', ['CARRIER', 'BEAT', 'SPREAD', 'AMPLITUDE']],
    ['CYMATICS', null, 'CYMATICS', ['AMPLITUDE', 'APERTURE', 'RESONANCE', 'DRIVE']],
    ['NEURAL', null, 'NEURAL', ['BEAT', 'AMPLITUDE', 'APERTURE', 'SPREAD']],
    ['MAGNETIC', null, 'MAGNETIC', ['CARRIER', 'AMPLITUDE', 'APERTURE', 'SPREAD']],
    ['BREATH', null, 'BREATH', ['INHALE', 'HOLD', 'EXHALE', 'APERTURE']],
    ['SPECIMEN', null, 'SPECIMEN', ['AMPLITUDE', 'DRIVE', 'APERTURE', 'CHAMBER']],
    ['CONSOLE', null, 'CONSOLE', ['CARRIER', 'AMPLITUDE', 'APERTURE', 'RESONANCE', 'DRIVE']],
    ['CYCLE', null, 'CYCLE', ['AMPLITUDE', 'SPREAD', 'CHAMBER', 'ECHO']],
    ['CHAIN', null, 'CHAIN', ['APERTURE', 'RESONANCE', 'DRIVE', 'CHAMBER', 'ECHO']],
    ['SPATIAL', null, 'SPATIAL', ['SPREAD', 'CHAMBER', 'ECHO', 'AMPLITUDE']],
    ['HANDMADE', null, 'HANDMADE', ['APERTURE', 'RESONANCE', 'SPREAD']],
    ['HANDMADE', 'aperture', 'HANDMADE · APERTURE', ['APERTURE', 'RESONANCE', 'DRIVE']],
    ['HANDMADE', 'space', 'HANDMADE · SPACE', ['CHAMBER', 'ECHO', 'SPREAD']],
    ['HANDMADE', 'spectrum', 'HANDMADE · SPECTRUM', ['CARRIER', 'DRIVE', 'APERTURE']],
    ['HANDMADE', 'nodes', 'HANDMADE · NODES', ['CARRIER', 'AMPLITUDE', 'SPREAD']],
    ['HANDMADE', 'elsewhere', 'HANDMADE', ['APERTURE', 'RESONANCE', 'SPREAD']],
  ];
  for (const [name, station, title, rows] of cases) {
    depth.setContext(LENS(name), station);
    assert.equal(root.querySelector('.depth-title').textContent, title, `${name} ${station}`);
    assert.equal(root.querySelector('.depth-note').textContent, `${name.toLowerCase()} measures`);
    assert.deepEqual(labels(), rows, `${name} ${station}`);
  }
  depth.setContext(null);
  assert.equal(root.querySelector('.depth-note').textContent, 'the controls nearest this optic');
  assert.deepEqual(instrumentControlKeys('FIELD', 'space'), ['carrier', 'amplitude', 'cutoff', 'spread']);
});

test('a press catches without moving; a drag moves by the distance; arrows nudge', () => {
  const { depth, row, fire, key } = mount();
  depth.setContext(LENS('FIELD'));
  const carrier = row('carrier');
  carrier.querySelector('.depth-track').getBoundingClientRect = () => ({ width: 200 });
  audio.voices[0].freq = 30;
  depth.refresh();
  fire(carrier, 'pointerdown', { clientX: 50 });
  fire(carrier, 'pointerup', { clientX: 50 });
  assert.equal(audio.voices[0].freq, 30);
  fire(carrier, 'pointerdown', { clientX: 50 });
  fire(carrier, 'pointermove', { clientX: 250 });
  assert.equal(audio.voices[0].freq, 2000);
  fire(carrier, 'pointermove', { clientX: 900 });
  assert.equal(audio.voices[0].freq, 2000);
  fire(carrier, 'pointerup', { clientX: 900 });
  const amp = row('amplitude');
  audio.voices[0].level = 0.5;
  key(amp, 'ArrowRight');
  assert.ok(Math.abs(audio.voices[0].level - 0.51) < 1e-9);
  audio.voices[0].level = 0.5;
  key(amp, 'ArrowRight', true);
  assert.ok(Math.abs(audio.voices[0].level - 0.501) < 1e-9);
  audio.voices[0].level = 0;
  key(amp, 'ArrowLeft');
  assert.equal(audio.voices[0].level, 0);
});

test('a breath part a recipe set beyond its bar is caught where it is: a key or a drag moves it from there, never onto the bar', () => {
  const { depth, row, fire, key, breath } = mount();
  depth.setContext(LENS('BREATH'));
  const calls = [];
  const setRatio = breath.setRatio.bind(breath);
  breath.setRatio = (...a) => { calls.push(a); setRatio(...a); };
  Object.assign(breath, { inhale: 30, hold: 0, exhale: 6 });
  depth.refresh();
  const inhale = row('inhale');
  assert.equal(inhale.querySelector('.depth-fill').style.width, '100%');
  assert.equal(inhale.querySelector('.depth-value').textContent, '30.0 S');
  key(inhale, 'ArrowRight');
  assert.deepEqual(calls, [], 'ArrowRight at the end of the travel writes nothing');
  key(inhale, 'ArrowLeft');
  assert.ok(Math.abs(breath.inhale - 29.89) < 1e-9, String(breath.inhale));
  inhale.querySelector('.depth-track').getBoundingClientRect = () => ({ width: 200 });
  breath.inhale = 30;
  fire(inhale, 'pointerdown', { clientX: 100 });
  fire(inhale, 'pointermove', { clientX: 120 });
  assert.equal(breath.inhale, 30, 'a drag beyond where it was caught holds it there');
  fire(inhale, 'pointermove', { clientX: 80 });
  assert.ok(Math.abs(breath.inhale - 28.9) < 1e-9, String(breath.inhale));
  fire(inhale, 'pointerup', { clientX: 80 });
  // [part, start, travel's start and end]: a value on its bar stays on it.
  for (const [part, start, lo, hi] of [['hold', 2, 0, 8], ['exhale', 6, 1, 16]]) {
    breath[part] = start;
    depth.refresh();
    const r = row(part);
    r.querySelector('.depth-track').getBoundingClientRect = () => ({ width: 200 });
    fire(r, 'pointerdown', { clientX: 100 });
    fire(r, 'pointermove', { clientX: 900 });
    assert.equal(breath[part], hi, part);
    fire(r, 'pointermove', { clientX: -900 });
    assert.equal(breath[part], lo, part);
    fire(r, 'pointerup', { clientX: -900 });
  }
});

test('the cutoff paints on its log scale', () => {
  const { depth, row } = mount();
  depth.setContext(LENS('FIELD'));
  audio.cutoff = 2600;
  depth.refresh();
  assert.equal(row('cutoff').querySelector('.depth-fill').style.width, '69.5%');
  assert.equal(row('cutoff').querySelector('.depth-value').textContent, '2600 HZ');
  audio.cutoff = 150;
  depth.refresh();
  assert.equal(row('cutoff').querySelector('.depth-fill').style.width, '0%');
});

test('each context remembers its selection; a key the plan no longer has selects the first', () => {
  const { depth, row, fire, memory, root } = mount();
  const selected = () => root.querySelector('.depth-row.selected').dataset.key;
  depth.setContext(LENS('CHAIN'));
  fire(row('drive'), 'pointerdown', { clientX: 0 });
  fire(row('drive'), 'pointerup', { clientX: 0 });
  depth.setContext(LENS('FIELD'));
  assert.equal(selected(), 'carrier');
  depth.setContext(LENS('CHAIN'));
  assert.equal(selected(), 'drive');
  memory.set(SELECTION_KEY, JSON.stringify({ 'HANDMADE:space': 'carrier' }));
  depth.setContext(LENS('HANDMADE'), 'space');
  assert.equal(selected(), 'chamber');
});

test('the capture and library wording', () => {
  const cases = [
    [words.formatClock(65000), '01:05'],
    [words.formatClock(-5), '00:00'],
    [words.markConfirmation(3, 125000), 'MARK 03 ADDED · 02:05'],
    [words.markSessionSummary(1), 'SESSION ENDED · 1 MARK — each sealed as a Moment in My Library'],
    [words.markSessionSummary(0), 'SESSION ENDED · NO MARKS TAKEN'],
    [words.markCountLabel(2.7), 'MARKS THIS SESSION · 02'],
    [words.markCountLabel(0), 'NO MARKS YET'],
    [words.saveSuccessLine('  '), 'SAVED TO MY LIBRARY · FIELD'],
    [words.captureStateLine(words.CAPTURE.RECORDING), 'RECORDING · 3.0s'],
    [words.captureStateLine(words.CAPTURE.RECORDING, -1), 'RECORDING · 0.0s'],
    [words.captureStateLine(words.CAPTURE.PLACED_LAYER), 'PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD'],
    [words.captureStateLine('nonsense'), 'READY TO CAPTURE'],
    [words.heldBadgeLabel(true), 'HELD INPUT CAPTURE · TEMPORARY'],
    [words.PLACEMENT.SPACE.label, 'USE AS SPACE · EXPERIMENTAL'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});
