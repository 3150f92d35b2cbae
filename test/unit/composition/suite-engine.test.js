import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SuiteEngine } from '../../../web/src/composition/suite-engine.js';
import { BreathClock } from '../../../web/src/composition/breath.js';
import { SUITES, suiteById } from '../../../web/src/composition/suites.js';
import { fakeAudio, callsOf, run } from '../audio/fake-audio.js';

const near = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} ≉ ${b}`);

function engine(opts) {
  const audio = fakeAudio();
  const suite = new SuiteEngine(audio, opts);
  return { audio, suite };
}

/** Feeds whole breath cycles as a rising phase that wraps to 0.1. */
function breathe(suite, cycles) {
  const landed = [];
  suite.onChord = (i) => landed.push(i);
  for (let c = 0; c < cycles; c += 1) {
    for (const cyclePhase of [0.3, 0.6, 0.9, 0.1]) suite.update(0.016, { cyclePhase });
  }
  return landed;
}

test('select lands the first chord at the carrier root with a glide of 2.5 s', () => {
  const { audio, suite } = engine();
  const seen = [];
  suite.onChord = (i, chord) => seen.push([i, chord.label]);
  suite.select('noct-2');
  assert.deepEqual(callsOf(audio, 'setSuiteActive'), [[true]]);
  const [[freqs, glide, bloom]] = callsOf(audio, 'setSuiteChord');
  const want = [-12, 0, 3, 7, 12].map((o) => 136.1 * 2 ** (o / 12));
  freqs.forEach((f, i) => near(f, want[i]));
  assert.equal(glide, 2.5);
  assert.equal(bloom, false);
  assert.deepEqual(seen, [[0, 'i']]);
  assert.equal(suite.currentLabel(), 'NOCTURNE II · 1/4 · i');
});

test('an unknown, empty or null id selects no suite and tells the engine', () => {
  for (const id of ['noct-99', '', null]) {
    const { audio, suite } = engine();
    suite.select('noct-1');
    suite.select(id);
    assert.equal(suite.suite, null);
    assert.deepEqual(callsOf(audio, 'setSuiteActive').at(-1), [false]);
    assert.equal(callsOf(audio, 'setSuiteChord').length, 1);
    assert.equal(suite.currentLabel(), null);
    suite.update(20, { cyclePhase: 0 });
    assert.equal(callsOf(audio, 'setSuiteChord').length, 1);
  }
});

test('tempo clock at 100 bpm: a chord every 2.4 s with a glide of 0.3 s, bar beats every fourth', () => {
  const { audio, suite } = engine();
  const beats = [];
  suite.onBeat = (bar) => beats.push(bar);
  suite.select('noct-1');
  suite.setClock('bpm');
  near(suite.secondsUntilNextBar(), 2.4);
  near(suite.barLength(), 2.4);
  const chords = run(audio, 9.7, 0.01, (dt) => suite.update(dt, null)).filter((e) => e.call[0] === 'setSuiteChord');
  assert.equal(chords.length, 4);
  chords.forEach((e, k) => {
    near(e.t, 2.4 * (k + 1), 0.011);
    assert.equal(e.call[2], 0.3);
  });
  assert.equal(suite.chordIndex, 0); // four chords, looped
  assert.equal(beats.length, 16);
  assert.deepEqual(beats.slice(0, 8), [false, false, false, true, false, false, false, true]);
});

test('the tempo clock beats without a suite, and at most one chord advances per update', () => {
  const { audio, suite } = engine();
  let beats = 0;
  suite.onBeat = () => { beats += 1; };
  suite.setClock('bpm');
  suite.update(1.25, null);
  assert.equal(beats, 2);
  near(suite.secondsUntilNextBar(), 1.2 - 0.05);
  suite.select('noct-1');
  suite.setClock('bpm');
  suite.update(5, null); // eight beats, two bar lines
  assert.equal(suite.chordIndex, 1);
  assert.equal(callsOf(audio, 'setSuiteChord').length, 2);
});

test('breath clock: a chord per cycle, HALO holds two cycles, LICHEN 4, 7, 5 and 8', () => {
  const plain = engine().suite;
  plain.select('noct-2');
  assert.deepEqual(breathe(plain, 5), [1, 2, 3, 0, 1]);

  const halo = engine().suite;
  halo.select('nappe-1');
  assert.deepEqual(breathe(halo, 6), [1, 0, 1]);

  const lichen = engine().suite;
  lichen.select('nappe-6');
  const changes = [];
  let last = 0;
  for (let cycle = 1; cycle <= 24; cycle += 1) {
    breathe(lichen, 1);
    if (lichen.chordIndex !== last) { changes.push(cycle); last = lichen.chordIndex; }
  }
  assert.deepEqual(changes, [4, 11, 16, 24]);
});

test('breath clock with the real clock: each chord of a plain suite lasts one 10 s cycle', () => {
  const { audio, suite } = engine();
  const breath = new BreathClock();
  suite.select('noct-2');
  const chords = run(audio, 35, 0.05, (dt) => { breath.update(dt); suite.update(dt, breath); })
    .filter((e) => e.call[0] === 'setSuiteChord');
  assert.deepEqual(chords.map((e) => Math.round(e.t)), [10, 20, 30]);
  assert.ok(chords.every((e) => e.call[2] === 1.8));
});

test('a ratio change that lowers the cycle phase counts as a completed breath', () => {
  // The completion test only sees the phase fall; setRatio moves the phase without a
  // breath ending, and the chord advances. Pinned here as the current behaviour.
  const { suite } = engine();
  const breath = new BreathClock();
  suite.select('noct-2');
  for (let k = 0; k < 100; k += 1) { breath.update(0.05); suite.update(0.05, breath); } // t = 5 s, phase 0.5
  assert.equal(suite.chordIndex, 0);
  breath.setRatio(4, 7, 8); // t stays 5 s, phase drops to about 0.26
  breath.update(0.05);
  suite.update(0.05, breath);
  assert.equal(suite.chordIndex, 1);
});

test('seconds clock: every 16 s of frame time, the excess dropped rather than carried', () => {
  const { audio, suite } = engine();
  suite.select('noct-1');
  suite.setClock(16);
  const chords = run(audio, 33, 0.3, (dt) => suite.update(dt, null)).filter((e) => e.call[0] === 'setSuiteChord');
  // 54 frames of 0.3 s reach 16.2 s; the timer restarts at 0, so the next lands 54 frames later.
  assert.deepEqual(chords.map((e) => Math.round(e.t * 10) / 10), [16.2, 32.4]);
  assert.ok(chords.every((e) => e.call[2] === 1.8));
  suite.setClock(13.5);
  suite.update(13.4, null);
  assert.equal(callsOf(audio, 'setSuiteChord').length, 3);
  suite.update(0.2, null);
  assert.equal(callsOf(audio, 'setSuiteChord').length, 4);
});

test('retranspose and setPitch re-land the same chord at the new root with a glide of 0.9 s', () => {
  const { audio, suite } = engine();
  const seen = [];
  suite.select('noct-2');
  suite.update(0, { cyclePhase: 0.9 });
  suite.update(0, { cyclePhase: 0.1 });
  suite.onChord = (i) => seen.push(i);
  audio.voices[0].freq = 220;
  suite.retranspose();
  let [freqs, glide] = callsOf(audio, 'setSuiteChord').at(-1);
  near(freqs[0], 220 * 2 ** (-16 / 12));
  assert.equal(glide, 0.9);
  assert.equal(suite.chordIndex, 1);
  suite.setPitch(12.6);
  assert.equal(suite.pitch, 12);
  [freqs, glide] = callsOf(audio, 'setSuiteChord').at(-1);
  near(freqs[1], 220 * 2 ** ((12 - 4) / 12));
  assert.equal(glide, 0.9);
  assert.deepEqual(seen, [1, 1]);
  assert.equal(suite.currentLabel(), 'NOCTURNE II · 2/4 · VI');
});

test('tempo and pitch round halves upward and clamp', () => {
  const { suite } = engine();
  // A value that is not a number (or numeric text) keeps the tempo.
  const bpm = [
    [39.4, 40], [180.6, 180], [100.5, 101], [72.49, 72], [Number.NaN, 72], ['90', 90],
    [{ toString: false }, 90], [true, 90],
  ];
  bpm.forEach(([given, want], k) => {
    suite.setBpm(given);
    assert.equal(suite.bpm, want, `case ${k}`);
  });
  const pitch = [[12.6, 12], [-0.5, 0], [-1.5, -1], [2.5, 3], [-30, -12]];
  for (const [given, want] of pitch) {
    suite.setPitch(given);
    assert.equal(suite.pitch, want, `setPitch(${given})`);
  }
});

test('tap tempo: three taps 600 ms apart give 100, a pause of 3.5 s starts a new series', () => {
  let now = 0;
  const { suite } = engine({ now: () => now });
  suite.setBpm(72);
  assert.equal(suite.tap(), 72);
  now = 600; suite.tap();
  now = 1200;
  assert.equal(suite.tap(), 100);
  now = 4700;
  assert.equal(suite.tap(), 100);
  now = 5200;
  assert.equal(suite.tap(), 120);
  for (const t of [5700, 6200, 6700, 7200, 8200]) { now = t; suite.tap(); }
  // Only the last five taps count: intervals 500, 500, 500, 1000.
  assert.equal(suite.bpm, 96);
});

test('tap tempo: a tap 3000 ms after the last still counts (20 a minute, held at 40); 3001 ms starts a new series', () => {
  // [gap between the two taps in ms, bpm after the second]
  for (const [gap, bpm] of [[3000, 40], [3001, 72]]) {
    let now = 1000;
    const { suite } = engine({ now: () => now });
    suite.setBpm(72);
    suite.tap();
    now += gap;
    assert.equal(suite.tap(), bpm, `${gap} ms`);
  }
});

test('draw picks uniformly from the whole library with the given source', () => {
  const picks = [[0, SUITES[0].id], [0.5, SUITES[56].id], [0.99999, SUITES[111].id]];
  for (const [r, id] of picks) {
    const { audio, suite } = engine({ random: () => r });
    assert.equal(suite.draw(), suiteById(id));
    assert.deepEqual(callsOf(audio, 'setSuiteActive'), [[true]]);
  }
});

test('bloom suites pass their flag to the pool', () => {
  const { audio, suite } = engine();
  suite.select('nappe-3');
  assert.equal(callsOf(audio, 'setSuiteChord')[0][2], true);
});

test('a suite chosen later or a switch to the breath clock does not count a stale breath', () => {
  const { suite } = engine();
  suite.select('noct-2');
  suite.update(0.016, { cyclePhase: 0.9 });
  suite.select(null);
  suite.update(0.016, { cyclePhase: 0.95 });
  suite.update(0.016, { cyclePhase: 0.2 }); // a breath ends while no suite is chosen
  suite.select('noct-3');
  suite.update(0.016, { cyclePhase: 0.3 });
  assert.equal(suite.chordIndex, 0);

  suite.setClock('bpm');
  suite.update(0.016, { cyclePhase: 0.8 });
  suite.update(0.016, { cyclePhase: 0.1 });
  suite.setClock('breath');
  suite.update(0.016, { cyclePhase: 0.2 });
  assert.equal(suite.chordIndex, 0);
  suite.update(0.016, { cyclePhase: 0.9 });
  suite.update(0.016, { cyclePhase: 0.05 });
  assert.equal(suite.chordIndex, 1);
});
