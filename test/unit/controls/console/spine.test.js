// The console on the page's own markup: its drawers open one at a time and act on the real
// engine, suite engine and played-instrument controller, and each block reads what changed.
// jsdom has no layout, so every readout shows its fullest form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { JSDOM } from 'jsdom';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { SuiteEngine } from '../../../../web/src/composition/suite-engine.js';
import { PlayController, PLAYED } from '../../../../web/src/audio/input/played.js';
import { instrumentsForProfile, PROFILES } from '../../../../web/src/foundation/profile.js';
import { mountSpine } from '../../../../web/src/controls/console/spine.js';
import { FakeAudioContext } from '../../../support/fake-audio-context.js';

const INDEX = fs.readFileSync(new URL('../../../../web/index.html', import.meta.url), 'utf8');

function mount({ instruments } = {}) {
  const dom = new JSDOM(INDEX);
  const doc = dom.window.document;
  const audio = new AudioEngine({ createContext: () => new FakeAudioContext(), warn: () => {} });
  const suite = new SuiteEngine(audio);
  const play = new PlayController(audio);
  const pages = [];
  const setFreq = (hz) => audio.setVoice(0, { freq: Math.round(hz * 100) / 100 });
  const readCarrier = () => { doc.getElementById('ro-carrier').textContent = `${audio.voices[0].freq.toFixed(2)} Hz`; };
  const spine = mountSpine({
    doc, audio, suite, play, instruments,
    nudgeCarrier: (d) => { setFreq(audio.voices[0].freq + d); readCarrier(); },
    setCarrier: (hz) => { setFreq(hz); readCarrier(); },
    applyTune: (total) => { audio.setMasterTune(total); readCarrier(); },
    updateCarrierReadout: readCarrier,
    openBenchPage: (id) => pages.push(id),
  });
  const $ = (id) => doc.getElementById(id);
  const text = (id) => $(id).textContent;
  const drawer = (name) => $(`${name}-drawer`);
  const buttons = (name) => [...drawer(name).querySelectorAll('button')];
  const btn = (name, label, nth = 0) => buttons(name).filter((b) => b.textContent === label)[nth];
  const lit = (name) => buttons(name).filter((b) => b.classList.contains('active')).map((b) => b.textContent);
  const rowValue = (name, key) => [...drawer(name).querySelectorAll('.sd-row')].find((r) => r.querySelector('.sd-key').textContent === key).querySelector('.sd-value').textContent;
  const block = (name) => doc.querySelector(`.spine-block[data-drawer="${name}"]`);
  const openDrawers = () => ['played', 'pulse', 'tune', 'mix', 'capture'].filter((n) => !drawer(n).hidden);
  const slide = (name, key, v) => {
    const input = [...drawer(name).querySelectorAll('.sd-row')].find((r) => r.querySelector('.sd-key').textContent === key).querySelector('input');
    input.value = String(v);
    input.dispatchEvent(new dom.window.Event('input'));
  };
  return { dom, doc, audio, suite, play, spine, pages, $, text, drawer, btn, lit, rowValue, block, openDrawers, slide };
}

test('the six blocks: their tooltips and what they read at mount', () => {
  const c = mount();
  const tips = [...c.doc.querySelectorAll('.spine-block')].map((b) => [b.querySelector('.spine-key').textContent, b.title]);
  assert.deepEqual(tips, [
    ['STATE', 'Engage or stand by the field — SPACE also toggles'],
    ['PLAYED', 'The played instrument — what the keyboard, MIDI and the keys sound. Click to change it.'],
    ['PULSE', 'The clock — free-running or BPM · the metronome. (The binaural BEAT lives in VOICES.)'],
    ['TUNE', 'The global pitch — carrier, transpose, cents. The whole bank moves together.'],
    ['MIX', 'The mix — synth against source, and the master output level.'],
    ['CAPTURE', 'Keep the take — tape, mark, stems — and the file / session shelf.'],
  ]);
  assert.equal(c.text('spine-played-value'), 'SINE · WITH FIELD');
  assert.equal(c.text('spine-pulse-value'), 'FREE');
  assert.equal(c.text('spine-transpose'), ' · +0 ST');
  assert.equal(c.text('spine-mix-value'), 'CENTER · OUT 100%');
  assert.equal(c.text('spine-capture-value'), 'READY');
  assert.equal(c.$('spine-cycle').hidden, true, 'no frozen layer, no cycle bar');
});

test('the readout table: each block after each engine change', () => {
  const c = mount();
  const table = [
    [() => c.play.setInstrument('prophet2'), 'spine-played-value', 'PROPHET II · WITH FIELD'],
    [() => c.play.setMode('chords'), 'spine-played-value', 'PROPHET II · CHORDS'],
    [() => c.play.setMode('solo'), 'spine-played-value', 'PROPHET II · SOLO'],
    [() => { c.suite.click = true; }, 'spine-pulse-value', 'FREE · ♩'],
    [() => { c.suite.setClock('bpm'); c.suite.setBpm(96); }, 'spine-pulse-value', '96 BPM · ♩'],
    [() => { c.suite.click = false; }, 'spine-pulse-value', '96 BPM'],
    [() => c.suite.setClock(8), 'spine-pulse-value', 'FREE'],
    [() => c.audio.setMasterTune(-3), 'spine-transpose', ' · -3 ST'],
    [() => c.audio.setMasterTune(7.4), 'spine-transpose', ' · +7 ST'],
    [() => c.audio.setBalance(-0.4), 'spine-mix-value', 'VOICE 40 · OUT 100%'],
    [() => c.audio.setMasterLevel(0.55), 'spine-mix-value', 'VOICE 40 · OUT 55%'],
    [() => c.audio.setBalance(0.3), 'spine-mix-value', 'FIELD 30 · OUT 55%'],
  ];
  for (const [change, id, want] of table) {
    change();
    c.spine.refresh();
    assert.equal(c.text(id), want, want);
  }
});

test('CAPTURE reads the looper, the tape and a print, takes the recording style, and shows the cycle bar', () => {
  const c = mount();
  const looper = { looperRecording: false, looperCount: 0, freezeMode: 'lock', freezeCycleBars: 2, freezeMonitor: 'frozen' };
  for (const k of Object.keys(looper)) Object.defineProperty(c.audio, k, { configurable: true, get: () => looper[k] });
  c.audio.looperLayers = () => [{ phase: 0.25 }, { phase: 0.8 }];
  looper.looperRecording = true;
  c.spine.refresh();
  assert.equal(c.text('spine-capture-value'), 'RECORDING');
  assert.ok(c.block('capture').classList.contains('recording'));
  looper.looperRecording = false;
  looper.looperCount = 2;
  c.spine.refresh();
  assert.equal(c.text('spine-capture-value'), '2 FROZEN · SOLO · LOCK 2B');
  assert.equal(c.block('capture').classList.contains('recording'), false);
  assert.equal(c.$('spine-cycle').hidden, false);
  assert.equal(parseFloat(c.$('spine-cycle-fill').style.width), 25);
  looper.looperCount = 0;
  const tape = c.doc.createElement('button');
  tape.id = 'tape';
  tape.className = 'taping';
  c.drawer('capture').appendChild(tape);
  c.spine.refresh();
  assert.equal(c.text('spine-capture-value'), 'REC');
  assert.ok(c.block('capture').classList.contains('recording'));
  assert.equal(c.$('spine-cycle').hidden, true);
  // A print under way (the render lock's mark on STEMS): said, without the recording style.
  tape.className = '';
  const stems = c.doc.createElement('button');
  stems.id = 'save-stems';
  stems.dataset.printing = '1';
  c.drawer('capture').appendChild(stems);
  c.spine.refresh();
  assert.equal(c.text('spine-capture-value'), 'PRINTING…');
  assert.equal(c.block('capture').classList.contains('recording'), false);
  delete stems.dataset.printing;
  c.spine.refresh();
  assert.equal(c.text('spine-capture-value'), 'READY');
});

test('drawers: a block toggles its own, another block switches, a press outside closes, Escape through closeDrawers', () => {
  const c = mount();
  assert.deepEqual(c.openDrawers(), []);
  assert.equal(c.spine.closeDrawers(), false, 'nothing open');
  c.block('pulse').click();
  assert.deepEqual(c.openDrawers(), ['pulse']);
  assert.equal(c.block('pulse').getAttribute('aria-expanded'), 'true');
  c.block('pulse').click();
  assert.deepEqual(c.openDrawers(), []);
  assert.equal(c.block('pulse').getAttribute('aria-expanded'), 'false');
  c.block('pulse').click();
  c.block('mix').click();
  assert.deepEqual(c.openDrawers(), ['mix']);
  assert.equal(c.block('pulse').getAttribute('aria-expanded'), 'false');
  // A press inside the open drawer is inside; one on the aperture is outside.
  c.drawer('mix').querySelector('button').dispatchEvent(new c.dom.window.Event('pointerdown', { bubbles: true }));
  assert.deepEqual(c.openDrawers(), ['mix']);
  c.$('aperture').dispatchEvent(new c.dom.window.Event('pointerdown', { bubbles: true }));
  assert.deepEqual(c.openDrawers(), []);
  c.block('capture').click();
  assert.deepEqual(c.openDrawers(), ['capture']);
  assert.equal(c.spine.closeDrawers(), true);
  assert.deepEqual(c.openDrawers(), []);
});

test('PLAYED: the instrument and the mode reach the controller, lit and read back', () => {
  const c = mount();
  c.block('played').click();
  assert.equal(c.rowValue('played', 'PLAYED'), 'SINE');
  assert.deepEqual(c.lit('played'), ['WITH FIELD', 'SINE', '4 BARS']);
  c.btn('played', 'STEINWAY').click();
  assert.equal(c.audio.playedInstrument, 'steinway');
  assert.equal(c.rowValue('played', 'PLAYED'), 'STEINWAY');
  assert.equal(c.text('spine-played-value'), 'STEINWAY · WITH FIELD');
  c.btn('played', 'CHORDS').click();
  assert.equal(c.audio.playMode, 'chords');
  assert.equal(c.text('spine-played-value'), 'STEINWAY · CHORDS');
  c.btn('played', '8 BARS').click();
  assert.equal(c.play.selectedLoopBars, 8);
  assert.deepEqual(c.lit('played'), ['CHORDS', 'STEINWAY', '8 BARS']);
  const titles = [...c.drawer('played').querySelectorAll('button[data-instrument]')].map((b) => b.title);
  assert.deepEqual(titles, PLAYED.map((r) => r.note));
});

test('PLAYED in the web-demo profile offers only the four synthesised shapes', () => {
  const c = mount({ instruments: instrumentsForProfile(PLAYED, { profile: PROFILES['web-demo'] }) });
  const offered = [...c.drawer('played').querySelectorAll('button[data-instrument]')].map((b) => b.textContent);
  assert.deepEqual(offered, ['SINE', 'TRIANGLE', 'SAW', 'SQUARE']);
});

test('PULSE: the clock, the tempo, tap, the click and its level; a fixed-seconds clock lights neither', () => {
  const c = mount();
  c.block('pulse').click();
  assert.deepEqual(c.lit('pulse'), ['FREE', 'OFF']);
  c.btn('pulse', 'CLOCKED').click();
  assert.equal(c.suite.clockMode, 'bpm');
  assert.equal(c.text('spine-pulse-value'), '100 BPM');
  c.btn('pulse', '+').click();
  c.btn('pulse', '+').click();
  c.btn('pulse', '−').click();
  assert.equal(c.suite.bpm, 102);
  assert.equal(c.rowValue('pulse', 'BPM'), '102');
  c.btn('pulse', 'ON').click();
  assert.equal(c.suite.click, true);
  assert.equal(c.text('spine-pulse-value'), '102 BPM · ♩');
  c.slide('pulse', 'LEVEL', 35);
  assert.equal(c.audio.clickLevel, 0.35);
  assert.equal(c.rowValue('pulse', 'LEVEL'), '35%');
  c.suite.setClock(8);
  c.block('pulse').click();
  c.block('pulse').click();
  assert.deepEqual(c.lit('pulse'), ['ON']);
  c.spine.refresh();
  assert.equal(c.text('spine-pulse-value'), 'FREE · ♩');
});

test('TUNE: carrier steps, transpose and fine within their ranges, the quick settings', () => {
  const c = mount();
  c.block('tune').click();
  assert.equal(c.rowValue('tune', 'CARRIER'), '136.10 Hz');
  c.btn('tune', '+', 0).click();
  assert.equal(c.audio.voices[0].freq, 136.6);
  assert.equal(c.rowValue('tune', 'CARRIER'), '136.60 Hz');
  for (let i = 0; i < 19; i++) c.btn('tune', '+', 1).click();
  assert.equal(c.audio.masterTune, 19);
  assert.equal(c.rowValue('tune', 'TRANSPOSE'), '+19 ST');
  assert.equal(c.rowValue('tune', 'INTERVAL'), 'FIFTH +1·8');
  assert.equal(c.rowValue('tune', 'RATIO'), '2.9966');
  assert.equal(c.rowValue('tune', 'DEST'), `${c.audio.voices[0].freq.toFixed(2)} Hz`);
  c.spine.refresh();
  assert.equal(c.text('spine-transpose'), ' · +19 ST');
  for (let i = 0; i < 10; i++) c.btn('tune', '+', 1).click();
  assert.equal(c.rowValue('tune', 'TRANSPOSE'), '+24 ST', 'held at +24');
  assert.equal(c.audio.masterTune, 24);
  for (let i = 0; i < 12; i++) c.btn('tune', '−', 2).click();
  assert.equal(c.rowValue('tune', 'FINE'), '-50 ¢', 'held at −50');
  assert.equal(c.audio.masterTune, 23.5);
  c.btn('tune', 'UNISON').click();
  assert.equal(c.audio.masterTune, 0);
  assert.equal(c.rowValue('tune', 'INTERVAL'), 'UNISON');
  assert.ok(Math.abs(c.audio.voices[0].freq - 136.6) < 0.02, 'the bank came back');
  c.btn('tune', '432 Hz').click();
  assert.equal(c.audio.voices[0].freq, 432);
  assert.equal(c.rowValue('tune', 'DEST'), '432.00 Hz');
  // Re-opened, the drawer re-reads its numbers from the engine.
  c.audio.setMasterTune(-3.25);
  c.block('tune').click();
  c.block('tune').click();
  assert.equal(c.rowValue('tune', 'TRANSPOSE'), '-3 ST');
  assert.equal(c.rowValue('tune', 'FINE'), '-25 ¢');
});

test('MIX: balance, played level and output; PLAYED ↗ opens its drawer, FIELD ↗ turns the bench', () => {
  const c = mount();
  c.block('mix').click();
  c.slide('mix', 'BALANCE', -40);
  assert.equal(c.audio.balance, -0.4);
  assert.equal(c.rowValue('mix', 'BALANCE'), 'VOICE 40');
  assert.equal(c.text('spine-mix-value'), 'VOICE 40 · OUT 100%');
  c.slide('mix', 'PLAYED', 130);
  assert.equal(c.audio.playLevel, 1.3);
  assert.equal(c.rowValue('mix', 'PLAYED'), '130%');
  c.slide('mix', 'OUTPUT', 70);
  assert.equal(c.audio.masterLevel, 0.7);
  assert.equal(c.text('spine-mix-value'), 'VOICE 40 · OUT 70%');
  c.btn('mix', 'PLAYED ↗').click();
  assert.deepEqual(c.openDrawers(), ['played']);
  c.block('mix').click();
  c.btn('mix', 'FIELD ↗').click();
  assert.deepEqual(c.openDrawers(), []);
  assert.deepEqual(c.pages, ['field']);
});

test('without a bench, FIELD ↗ only closes the drawers; a missing drawer element is skipped', () => {
  const dom = new JSDOM(INDEX);
  const doc = dom.window.document;
  doc.getElementById('pulse-drawer').remove();
  const audio = new AudioEngine({ createContext: () => new FakeAudioContext(), warn: () => {} });
  const spine = mountSpine({ doc, audio, suite: new SuiteEngine(audio), play: new PlayController(audio), nudgeCarrier() {}, applyTune() {}, setCarrier() {} });
  doc.querySelector('.spine-block[data-drawer="pulse"]').click();
  assert.equal(doc.querySelector('.spine-block[data-drawer="pulse"]').getAttribute('aria-expanded'), 'true');
  doc.querySelector('.spine-block[data-drawer="mix"]').click();
  const field = [...doc.querySelectorAll('#mix-drawer button')].find((b) => b.textContent === 'FIELD ↗');
  field.click();
  assert.equal(doc.getElementById('mix-drawer').hidden, true);
  assert.equal(spine.closeDrawers(), false);
});
