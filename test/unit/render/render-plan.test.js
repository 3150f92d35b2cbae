import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  loopDuration, readRecipe, breathCurves, chordTimeline, figureNotes, airNoise, passFrames, breathValue,
} from '../../../web/src/render/render-plan.js';

const suite = (id, clock, extra = {}) => ({ v: 2, voices: [], suite: { id, clock }, ...extra });

test('loopDuration', () => {
  const table = [
    ['no suite', { v: 2, voices: [] }, 16],
    ['unknown suite', suite('nope-1', 'bpm'), 16],
    ['noct-2 at 100 bpm', suite('noct-2', 'bpm', { bpm: 100 }), 9.6],
    ['bpm missing is 100', suite('noct-2', 'bpm'), 9.6],
    ['bpm 0 is 100', suite('noct-2', 'bpm', { bpm: 0 }), 9.6],
    ['noct-2 on breath 4/0/6', suite('noct-2', 'breath', { breath: { inhale: 4, hold: 0, exhale: 6 } }), 40],
    ['breath missing is 4/0/6', suite('noct-2', 'breath'), 40],
    ['ball-1 at 40 bpm', suite('ball-1', 'bpm', { bpm: 40 }), 48],
    ['8 chords on 16 s clamp to 90', suite('ball-1', 16), 90],
    ['HALO on breath', suite('nappe-1', 'breath'), 20],
    ['2 chords at 180 bpm lengthen to 8', suite('nappe-1', 'bpm', { bpm: 180 }), 8],
    ['a clock that is not a positive number is 8 s', suite('noct-2', -3), 32],
    ['a text clock of digits', suite('noct-2', '10'), 40],
    ['bpm is clamped like the live tempo', suite('noct-2', 'bpm', { bpm: 1e9 }), 8],
  ];
  for (const [label, recipe, want] of table) assert.ok(Math.abs(loopDuration(recipe) - want) < 1e-9, `${label}: ${loopDuration(recipe)}`);
  assert.equal(passFrames(16), 705600);
  assert.equal(passFrames(90), 3969000);
});

test('the air noise repeats with a period of 10466 after the first 260 samples', () => {
  const n = airNoise();
  assert.equal(n.length, 88200);
  for (let i = 260; i < 260 + 20000; i++) assert.equal(n[i], n[i + 10466]);
  assert.notEqual(n[259], n[259 + 10466]);
  assert.ok(n.every((x) => x >= -1 && x <= 1));
});

test('breath curves start at the beginning of an inhale and span the loop', () => {
  const s = readRecipe({ v: 2, voices: [], cutoff: 2000, stems: { air: 0.5 } });
  const c = breathCurves(s, 10);
  assert.equal(c.gain.length, 200);
  assert.ok(Math.abs(c.gain[0] - 0.79) < 1e-6);
  assert.ok(Math.abs(c.aperture[0] - 1100) < 1e-3);
  assert.ok(Math.abs(c.air[0] - 0.001) < 1e-6);
  assert.equal(breathValue({ inhale: 4, hold: 0, exhale: 6 }, 4), 1);
  assert.equal(breathValue({ inhale: 4, hold: 2, exhale: 6 }, 5), 1);
  assert.equal(breathValue({ inhale: 4, hold: 0, exhale: 6 }, 10), 0);
  assert.ok(Math.max(...c.gain) <= 1.26 + 1e-6);
});

test('chord timeline and figure: first chord first, the pattern restarts at each chord', () => {
  const s = readRecipe({ v: 2, voices: [{ on: true, freq: 100 }], suite: { id: 'noct-2', clock: 'bpm' }, bpm: 100, pitch: 12, arp: { dir: 'UP', subdiv: 1, span: 1, gate: 1 } });
  const loop = loopDuration({ suite: { id: 'noct-2', clock: 'bpm' }, bpm: 100 });
  const tl = chordTimeline(s, loop);
  assert.equal(tl.length, 4);
  assert.ok(Math.abs(tl[0].freqs[1] - 200) < 1e-9, 'root = carrier × 2^(pitch/12)');
  assert.ok(Math.abs(tl[1].start - 2.4) < 1e-9);
  const notes = figureNotes(s, loop, tl);
  assert.equal(notes.length, 16, '0.6 s apart while t + 0.1 < 9.6');
  assert.deepEqual(notes.slice(0, 5).map((n) => n.level), [1, 0.72, 0.72, 0.72, 1]);
  assert.ok(notes.every((n) => n.stop <= loop && n.stop > n.t));
});

test('property: whatever a recipe holds, every value the graph receives is finite', () => {
  fc.assert(fc.property(fc.jsonValue(), fc.dictionary(fc.constantFrom('voices', 'bpm', 'breath', 'stems', 'cutoff', 'drive', 'echoTime', 'arp', 'sculpt', 'suite', 'pitch', 'beat', 'detune'), fc.jsonValue()), (junk, fields) => {
    for (const recipe of [junk, { suite: { id: 'noct-2', clock: 'bpm' }, ...fields }]) {
      const s = readRecipe(recipe);
      const loop = loopDuration(recipe);
      assert.ok(loop >= 8 && loop <= 90);
      const c = breathCurves(s, loop);
      for (const arr of [c.gain, c.aperture, c.air]) assert.ok(arr.every(Number.isFinite));
      for (const n of figureNotes(s, loop, chordTimeline(s, loop))) assert.ok([n.t, n.freq, n.level, n.duration, n.stop].every(Number.isFinite));
      for (const v of s.voices) assert.ok([v.freq, v.level, v.pan].every(Number.isFinite));
      assert.ok([s.beat, s.detune, s.cutoff, s.resonance, s.drive, s.chamber, s.echo, s.echoTime, s.suiteSpread, ...s.sculpt].every(Number.isFinite));
    }
  }), { numRuns: 500, examples: [[null, { sculpt: [{ toString: [] }] }], [null, { sculpt: [{ valueOf: null, toString: null }, '0.5'] }]] });
});
