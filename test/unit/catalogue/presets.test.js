import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyPreset, PLANETARY, SOLFEGGIO, MERIDIAN, BREATH_RATIOS } from '../../../web/src/catalogue/presets.js';
import { fakeAudio, callsOf } from '../audio/fake-audio.js';

test('applyPreset tunes A, B a fifth above and C an octave above, to 0.01 Hz', () => {
  const audio = fakeAudio();
  audio.voices[2].on = false;
  audio.voices[2].level = 0.14;
  audio.voices[1].wave = 'glass';
  applyPreset(audio, 141.27);
  assert.deepEqual(callsOf(audio, 'setVoice'), [
    [0, { on: true, freq: 141.27, level: 0.5 }],
    [1, { on: true, freq: 211.91, level: 0.22 }],
    [2, { freq: 282.54 }],
  ]);
  assert.deepEqual([audio.voices[2].on, audio.voices[2].level, audio.voices[1].wave], [false, 0.14, 'glass']);
});

test('the frequencies round halves upward', () => {
  const audio = fakeAudio();
  applyPreset(audio, 440.125); // exact in binary: 44012.5 hundredths
  assert.deepEqual(callsOf(audio, 'setVoice').map(([, p]) => p.freq), [440.13, 660.19, 880.25]);
  applyPreset(audio, Number.NaN);
  assert.equal(callsOf(audio, 'setVoice').length, 3);
});

test('reference series and breath ratios', () => {
  assert.equal(PLANETARY.length, 9);
  assert.equal(SOLFEGGIO.length, 9);
  assert.equal(MERIDIAN.length, 12);
  assert.deepEqual(PLANETARY.find((t) => t.id === 'TERRA_ANNUM'), { id: 'TERRA_ANNUM', label: 'TERRA·ANNUM', freq: 136.1 });
  assert.equal(SOLFEGGIO.find((t) => t.id === 'S528').label, 'MI · 528');
  assert.equal(MERIDIAN.at(-1).freq, 211.73);
  assert.deepEqual(BREATH_RATIOS.map((r) => [r.label, r.inhale + r.hold + r.exhale]), [['4:6', 10], ['4:4', 8], ['4:7:8', 19], ['6:9', 15]]);
});
