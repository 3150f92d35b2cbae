import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Arranger, arpSteps, bassRegister, DEFAULT_ARP } from '../../../web/src/composition/arranger.js';
import { fakeAudio, callsOf, run } from '../audio/fake-audio.js';

const near = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} ≉ ${b}`);
const CHORD = [80, 120, 160, 200, 240];

function arranger({ complexity = 3, engaged = true } = {}) {
  const audio = fakeAudio({ engaged });
  audio.suiteActive = true;
  audio.suiteFreqs = CHORD.slice();
  const suite = { bpm: 100, chordIndex: 0 };
  const arr = new Arranger(audio, suite);
  if (complexity !== 3) arr.setComplexity(complexity);
  return { audio, suite, arr };
}

// The shuffle with exact integer arithmetic, to show where the double rounding matters.
function exactDraw(n, chordIndex) {
  const base = Array.from({ length: n }, (_, t) => t);
  let seed = BigInt(40503 + chordIndex * 7919);
  for (let i = n - 1; i >= 1; i -= 1) {
    seed = (seed * 1103515245n + 12345n) % 2147483648n;
    const j = Number(seed % BigInt(i + 1));
    [base[i], base[j]] = [base[j], base[i]];
  }
  return base;
}

test('arpSteps directions and spans', () => {
  const tones = (steps) => steps.map(([t, o]) => t + 10 * o);
  const cases = [
    [5, 'UP', 1, [0, 1, 2, 3, 4]],
    [5, 'DOWN', 1, [4, 3, 2, 1, 0]],
    [5, 'UP·DN', 1, [0, 1, 2, 3, 4, 3, 2, 1]],
    [3, 'UP', 2, [0, 1, 2, 10, 11, 12]],
    [3, 'DOWN', 2, [12, 11, 10, 2, 1, 0]],
    [1, 'UP·DN', 1, [0]],
    [2, 'UP·DN', 1, [0, 1]],
  ];
  for (const [n, dir, span, want] of cases) assert.deepEqual(tones(arpSteps(n, { dir, span })), want, `${n} ${dir} ${span}`);
  assert.equal(arpSteps(5, { dir: 'UP·DN', span: 2 }).length, 18);
  assert.deepEqual(DEFAULT_ARP, { dir: 'UP·DN', subdiv: 2, span: 1, gate: 0.9 });
});

test('DRAW is a seeded shuffle under the double-rounding rule', () => {
  const draw = (n, chordIndex, span = 1) => arpSteps(n, { dir: 'DRAW', span }, chordIndex).map(([t, o]) => t + n * o);
  // From seed 40503: 100814756 % 5 = 1 swaps 4 and 1, 1577232 % 4 = 0 swaps 3 and 0, then
  // 567432201 % 3 = 0 and 1142863360 % 2 = 0. Exact integers give 1577229 as the second
  // seed, and another order.
  assert.deepEqual(draw(5, 0), [4, 2, 3, 0, 1]);
  assert.deepEqual(exactDraw(5, 0), [0, 2, 3, 4, 1]);
  assert.deepEqual(draw(5, 0), draw(5, 0));
  assert.deepEqual(draw(5, 1), [2, 3, 1, 0, 4]);
  assert.deepEqual(draw(5, 0, 2), [7, 5, 3, 8, 4, 9, 2, 1, 0, 6]);
  assert.equal(new Set(draw(5, 3, 2)).size, 10);
});

test('bassRegister folds a chord bass at 90 Hz and above by an octave', () => {
  for (const [f0, want] of [[80, 80], [89.99, 89.99], [90, 45], [120, 60]]) assert.equal(bassRegister(f0), want);
});

test('figure at 100 bpm, subdiv 2: a note every 0.3 s of 0.54 s, accented on the pattern head', () => {
  const { audio, arr } = arranger();
  const notes = run(audio, 2.45, 0.01, (dt) => arr.update(dt)).filter((e) => e.call[0] === 'figureNote');
  assert.equal(notes.length, 8);
  notes.forEach((e, k) => near(e.t, 0.3 * (k + 1), 0.011));
  const tones = [80, 120, 160, 200, 240, 200, 160, 120];
  notes.forEach((e, k) => {
    const [, freq, dur, level] = e.call;
    assert.equal(freq, tones[k]);
    near(dur, 0.54);
    assert.equal(level, k === 0 ? 1 : 0.72);
  });
});

test('span 2 lifts the upper octave, and the suite tempo paces the figure', () => {
  const { audio, suite, arr } = arranger();
  arr.setArp({ dir: 'UP', span: 2, subdiv: 4 });
  suite.bpm = 60;
  run(audio, 2.6, 0.01, (dt) => arr.update(dt));
  const freqs = callsOf(audio, 'figureNote').map((c) => c[0]);
  assert.deepEqual(freqs.slice(0, 10), [80, 120, 160, 200, 240, 160, 240, 320, 400, 480]);
  near(callsOf(audio, 'figureNote')[0][1], 0.45);
});

test('complexity gates bass and figure', () => {
  const two = arranger({ complexity: 2 });
  assert.deepEqual(callsOf(two.audio, 'setBassNote'), [[80]]);
  run(two.audio, 1, 0.01, (dt) => two.arr.update(dt));
  assert.equal(callsOf(two.audio, 'figureNote').length, 0);
  two.audio.suiteFreqs = [120, 180, 240, 300];
  two.arr.chordChanged();
  assert.deepEqual(callsOf(two.audio, 'setBassNote').at(-1), [60]);

  const one = arranger({ complexity: 1 });
  assert.deepEqual(callsOf(one.audio, 'setBassNote'), [[null]]);

  const rounded = arranger({ complexity: 2.5 });
  assert.equal(rounded.arr.complexity, 3);
  rounded.arr.setComplexity(9);
  assert.equal(rounded.arr.complexity, 5);

  const noSuite = arranger({ complexity: 4 });
  noSuite.audio.suiteActive = false;
  noSuite.arr.chordChanged();
  assert.deepEqual(callsOf(noSuite.audio, 'setBassNote').at(-1), [null]);
});

test('no figure at standby, and the timer waits', () => {
  const { audio, arr } = arranger({ engaged: false });
  run(audio, 1, 0.01, (dt) => arr.update(dt));
  assert.equal(callsOf(audio, 'figureNote').length, 0);
  audio.engaged = true;
  const notes = run(audio, 0.35, 0.01, (dt) => arr.update(dt)).filter((e) => e.call[0] === 'figureNote');
  assert.equal(notes.length, 1);
  near(notes[0].t, 0.3, 0.011);
});

test('a chord change restarts the pattern at its accented head', () => {
  const { audio, arr } = arranger();
  run(audio, 0.95, 0.01, (dt) => arr.update(dt));
  arr.chordChanged();
  run(audio, 0.3, 0.01, (dt) => arr.update(dt));
  const last = callsOf(audio, 'figureNote').at(-1);
  assert.deepEqual([last[0], last[2]], [80, 1]);
});

test('a patch outside the vocabulary never spins the loop', () => {
  const { audio, arr } = arranger();
  arr.setArp({ subdiv: 0 });
  arr.update(1);
  arr.setArp({ subdiv: 2, span: 0 });
  arr.update(1);
  assert.equal(callsOf(audio, 'figureNote').length, 0);
});
