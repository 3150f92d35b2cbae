import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { coherenceOf } from '../../../web/src/audio/analysis.js';
import { FakeAudioContext } from '../../support/fake-audio-context.js';

const v = (on, freq) => ({ on, freq, wave: 'sine', level: 0.5 });

test('coherence names the simplest ratio of the first two sounding voices', () => {
  const CASES = [
    [[v(true, 136.10), v(true, 204.15), v(false, 272.2)], '3:2', 1],
    [[v(true, 136.10), v(false, 204.15), v(false, 272.2)], null, null],
    [[v(false, 136.10), v(true, 200), v(true, 300)], '3:2', 1],
    [[v(true, 200), v(true, 100), v(true, 999)], '2:1', 1],
    [[v(true, 100), v(true, 141.42)], '7:5', 1 - 40 * Math.abs(1.4142 - 1.4) / 1.4142],
    [[v(true, 100), v(true, 100)], '1:1', 1],
    [[v(true, 0), v(true, 100)], null, null],
  ];
  for (const [voices, ratio, coherence] of CASES) {
    const got = coherenceOf(voices);
    assert.equal(got.ratio, ratio, JSON.stringify(voices));
    if (coherence === null) assert.equal(got.coherence, null);
    else assert.ok(Math.abs(got.coherence - Math.max(0, coherence)) < 1e-9, `${got.coherence} vs ${coherence}`);
  }
});

test('before the build the waveform and spectrum are null and amp decays by 5 %', () => {
  const engine = new AudioEngine({ createContext: () => new FakeAudioContext() });
  assert.equal(engine.getWaveform(), null);
  assert.equal(engine.getSpectrum(), null);
  engine.amp = 1;
  engine.update();
  engine.update();
  assert.ok(Math.abs(engine.amp - 0.9025) < 1e-12);
});

test('the follower moves 8 % toward 1.8 × RMS of the analyser, read in quarters', () => {
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx });
  engine.engage();
  ctx.analyserFill = (i) => (i % 4 === 0 ? 0.25 : 9); // only every fourth sample counts
  engine.update();
  assert.ok(Math.abs(engine.amp - 0.08 * 0.45) < 1e-9);
  const w = engine.getWaveform();
  assert.equal(w.length, 2048);
  assert.equal(engine.getWaveform(), w);
  assert.equal(engine.getSpectrum().length, 1024);
});

test('the lenses see bank voices, ducked under a suite, then the suite tones', () => {
  const engine = new AudioEngine({ createContext: () => new FakeAudioContext() });
  engine.setSuiteActive(true);
  engine.setSuiteChord([110, 165]);
  const seen = engine.visualVoices();
  assert.deepEqual(seen.map((s) => [s.freq, Math.round(s.level * 1000) / 1000, s.wave]), [
    [136.1, 0.15, 'sine'], [204.15, 0.066, 'sine'], [110, 0.34, 'harmonic'], [165, 0.26, 'harmonic'],
  ]);
  assert.deepEqual(engine.activeVoices().map((a) => a.id), ['A', 'B']);
});
