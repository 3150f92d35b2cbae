// What the console's blocks and drawers say, as tables, and how a readout degrades to fit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  intervalName, tuneParts, tuneReadouts, transposeText, pulseForms, mixForms, captureForms, captureState,
  freezeStateText, cycleFill, balanceWord,
} from '../../../../web/src/controls/console/readouts.js';
import { fit, fitTranspose } from '../../../../web/src/controls/console/fit.js';

test('interval names: octaves, compound intervals and the minus sign', () => {
  const table = [[0, 'UNISON'], [7, 'FIFTH'], [11, 'MAJOR 7TH'], [12, '1·OCTAVE'], [19, 'FIFTH +1·8'], [24, '2·OCTAVE'],
    [-5, '−FOURTH'], [-12, '−1·OCTAVE'], [-13, '−MINOR 2ND +1·8']];
  for (const [s, name] of table) assert.equal(intervalName(s), name, `${s}`);
});

test('TUNE: the drawer\'s own numbers from the master tune, and its readouts', () => {
  assert.deepEqual(tuneParts(0), { semitones: 0, cents: 0 });
  assert.deepEqual(tuneParts(2.3), { semitones: 2, cents: 30 });
  assert.deepEqual(tuneParts(-3.25), { semitones: -3, cents: -25 });
  assert.deepEqual(tuneParts(-0.4), { semitones: 0, cents: -40 });
  assert.deepEqual(tuneReadouts(19, 0, 408.3), { interval: 'FIFTH +1·8', ratio: '2.9966', dest: '408.30 Hz' });
  assert.equal(tuneReadouts(0, -50, 100).ratio, '0.9715');
  const block = [[0, '+0 ST'], [3, '+3 ST'], [-3, '-3 ST'], [2.5, '+3 ST'], [-0.5, '+0 ST'], [-2.6, '-3 ST']];
  for (const [t, text] of block) assert.equal(transposeText(t), text, `${t}`);
});

test('block forms, fullest first', () => {
  const table = [
    ['pulse on the breath', pulseForms({ clockMode: 'breath', bpm: 100, click: false }), ['FREE']],
    ['pulse on 8 s', pulseForms({ clockMode: 8, bpm: 100, click: true }), ['FREE · ♩', 'FREE']],
    ['pulse clocked', pulseForms({ clockMode: 'bpm', bpm: 96, click: false }), ['96 BPM', '96', '96']],
    ['pulse clocked, click on', pulseForms({ clockMode: 'bpm', bpm: 120, click: true }), ['120 BPM · ♩', '120 · ♩', '120']],
    ['mix, voices forward', mixForms({ balance: -0.4, masterLevel: 1 }), ['VOICE 40 · OUT 100%', 'VOICE 40 · 100%', 'VOICE 40']],
    ['mix, field forward', mixForms({ balance: 0.25, masterLevel: 0.6 }), ['FIELD 25 · OUT 60%', 'FIELD 25 · 60%', 'FIELD 25']],
    ['mix, centred', mixForms({ balance: 0.004, masterLevel: 0 }), ['CENTER · OUT 0%', 'CENTER · 0%', 'CENTER']],
  ];
  for (const [what, got, want] of table) assert.deepEqual(got, want, what);
  assert.equal(balanceWord(-1), 'VOICE 100');
});

test('CAPTURE: recording, frozen layers under each law, the tape, a print, ready', () => {
  const engine = (o) => ({ looperRecording: false, looperCount: 0, freezeMode: 'free', freezeCycleBars: null, freezeMonitor: 'over', ...o });
  const table = [
    [engine({ looperRecording: true, looperCount: 2 }), false, ['RECORDING', 'REC'], 'CAPTURING'],
    [engine({ looperCount: 2, freezeMode: 'lock', freezeCycleBars: 2, freezeMonitor: 'frozen' }), false, ['2 FROZEN · SOLO · LOCK 2B', '2F · SOLO'], '2 FROZEN'],
    [engine({ looperCount: 1, freezeMode: 'lock' }), false, ['1 FROZEN · OVER · LOCK', '1F · OVER'], '1 FROZEN'],
    [engine({ looperCount: 3 }), true, ['3 FROZEN · OVER · FREE', '3F · OVER'], '3 FROZEN'],
    [engine({}), true, ['REC'], 'NO LAYERS'],
    [engine({}), false, ['READY'], 'NO LAYERS'],
    // A SAVE or STEMS print under way: said where the cell would read READY, and only there.
    [engine({}), false, ['PRINTING…'], 'NO LAYERS', true],
    [engine({}), true, ['REC'], 'NO LAYERS', true],
    [engine({ looperCount: 1 }), false, ['1 FROZEN · OVER · FREE', '1F · OVER'], '1 FROZEN', true],
  ];
  for (const [e, taping, forms, state, printing = false] of table) {
    const s = captureState(e, taping, printing);
    assert.deepEqual(captureForms(s), forms);
    assert.equal(freezeStateText(s), state);
  }
  assert.equal(cycleFill([]), null);
  assert.equal(cycleFill([{ phase: 0.4567 }, { phase: 0.9 }]), '45.7%', 'the oldest layer leads');
});

// A box of a given width whose content is as wide as its text (monospace, 8 px a character).
function box(width, cell = { clientWidth: width }) {
  const el = {
    textContent: '', writes: 0,
    get clientWidth() { return width; },
    get scrollWidth() { return this.textContent.length * 8; },
    closest: () => cell,
  };
  return new Proxy(el, {
    set(t, k, v) {
      if (k === 'textContent') t.writes += 1;
      t[k] = v;
      return true;
    },
  });
}

test('fit: the fullest form that fits, the last one always; nothing is written while the key holds', () => {
  const forms = ['VOICE 40 · OUT 100%', 'VOICE 40 · 100%', 'VOICE 40'];
  const wide = box(200);
  fit(wide, forms);
  assert.equal(wide.textContent, forms[0]);
  const narrow = box(130);
  fit(narrow, forms);
  assert.equal(narrow.textContent, 'VOICE 40 · 100%');
  const tiny = box(20);
  fit(tiny, forms);
  assert.equal(tiny.textContent, 'VOICE 40', 'the last form stays however narrow');
  const writes = tiny.writes;
  fit(tiny, forms);
  assert.equal(tiny.writes, writes, 'same cell width, same forms: no write');
});

test('fit keys on the cell\'s width, so a wider window brings the fuller form back', () => {
  const cell = { clientWidth: 100 };
  let width = 100;
  const el = {
    textContent: '',
    get clientWidth() { return width; },
    get scrollWidth() { return this.textContent.length * 8; },
    closest: () => cell,
  };
  const forms = ['2 FROZEN · SOLO · LOCK 2B', '2F · SOLO'];
  fit(el, forms);
  assert.equal(el.textContent, '2F · SOLO');
  width = 240;
  fit(el, forms);
  assert.equal(el.textContent, '2F · SOLO', 'the cell did not change');
  cell.clientWidth = 240;
  fit(el, forms);
  assert.equal(el.textContent, '2 FROZEN · SOLO · LOCK 2B');
});

test('the TUNE value hides its transpose part while it overflows and shows it again once it fits', () => {
  const cell = { clientWidth: 100 };
  const carrier = { textContent: '136.10 Hz' };
  const part = { textContent: '', hidden: false };
  let width = 100;
  const value = {
    firstElementChild: carrier,
    get clientWidth() { return width; },
    get scrollWidth() { return (carrier.textContent.length + (part.hidden ? 0 : part.textContent.length)) * 8; },
    closest: () => cell,
  };
  fitTranspose(value, part, ' · +0 ST');
  assert.equal(part.hidden, true);
  assert.equal(part.textContent, ' · +0 ST', 'hidden, not cut');
  width = 200;
  cell.clientWidth = 200;
  fitTranspose(value, part, ' · +0 ST');
  assert.equal(part.hidden, false);
});
