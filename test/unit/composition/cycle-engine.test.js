import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CycleEngine, CYCLE_ROWS, CYCLE_STEPS } from '../../../web/src/composition/cycle-engine.js';
import { fakeAudio, callsOf, run } from '../audio/fake-audio.js';

const near = (a, b, eps = 1e-6, what = '') => assert.ok(Math.abs(a - b) <= eps, `${what} ${a} ≉ ${b}`);

function cycle(opts) {
  const audio = fakeAudio(opts);
  const suite = { bpm: 100 };
  return { audio, suite, cyc: new CycleEngine(audio, suite) };
}

test('lanes and grid', () => {
  assert.deepEqual(CYCLE_ROWS.map((r) => r.id), ['stutter', 'aperture', 'echo', 'chamber', 'drive', 'shimmer']);
  assert.equal(CYCLE_STEPS, 16);
  const { cyc } = cycle();
  assert.equal(cyc.grid.length, 96);
  assert.equal(cyc.step, -1);
  cyc.setCell(2, 5, 1.7);
  cyc.setCell(2, 6, -1);
  cyc.setCell(3, 0, 0.25);
  assert.deepEqual([cyc.cell(2, 5), cyc.cell(2, 6), cyc.cell(3, 0), cyc.grid[2 * 16 + 5]], [1, 0, 0.25, 1]);
  cyc.clearRow(2);
  assert.equal(cyc.cell(2, 5), 0);
  assert.equal(cyc.cell(3, 0), 0.25);
  cyc.clear();
  assert.ok(cyc.grid.every((v) => v === 0));
});

test('at 100 bpm a step every 0.3 s, sixteen in 4.8 s, first step 0 one step after turning on', () => {
  const { audio, cyc } = cycle();
  assert.equal(cyc.stepDur(), 0.3);
  cyc.setCell(0, 0, 1);
  cyc.setCell(1, 0, 0.5);
  cyc.setCell(2, 0, 1);
  cyc.setCell(3, 0, 0.5);
  cyc.setCell(4, 0, 1);
  cyc.setCell(5, 0, 1);
  cyc.setOn(true);
  const steps = run(audio, 4.85, 0.01, (dt) => cyc.update(dt)).filter((e) => e.call[0] === 'applyPerf');
  assert.equal(steps.length, 16);
  steps.forEach((e, k) => {
    near(e.t, 0.3 * (k + 1), 0.011);
    assert.equal(e.call[2], 0.3);
  });
  const head = steps[0].call[1];
  near(head.gateDip, 1);
  near(head.cutoffMul, 1 - 0.82 * 0.5);
  near(head.echoAdd, 0.35);
  near(head.chamberAdd, 0.2);
  near(head.driveDelta, 0.9);
  near(head.shimmerAdd, 0.55);
  assert.deepEqual(steps[1].call[1], {
    gateDip: 0, cutoffMul: 1, echoAdd: 0, chamberAdd: 0, driveDelta: 0, shimmerAdd: 0,
  });
  assert.equal(cyc.step, 15);
});

test('standby releases every lane once; turning off always sends the release', () => {
  const { audio, cyc } = cycle();
  cyc.setOn(true);
  cyc.update(0.31);
  audio.engaged = false;
  cyc.update(0.01);
  cyc.update(0.01);
  assert.deepEqual(callsOf(audio, 'applyPerf').slice(1), [[null, 0]]);
  cyc.setOn(false);
  assert.deepEqual(callsOf(audio, 'applyPerf').slice(1), [[null, 0], [null, 0]]);
  assert.equal(cyc.step, -1);

  const unbuilt = cycle({ built: false });
  unbuilt.cyc.setOn(true);
  unbuilt.cyc.update(1);
  assert.equal(callsOf(unbuilt.audio, 'applyPerf').length, 0);
});

test('serialize rounds to two decimals, halves upward', () => {
  const { cyc } = cycle();
  cyc.setCell(0, 0, 0.123);
  cyc.setCell(0, 1, 0.125); // exact in 32 bits: 12.5 rounds up
  cyc.setCell(0, 2, 0.3);
  cyc.setCell(0, 3, 1);
  cyc.setOn(true);
  const out = cyc.serialize();
  assert.equal(out.on, true);
  assert.equal(out.grid.length, 96);
  assert.deepEqual(out.grid.slice(0, 5), [0.12, 0.13, 0.3, 1, 0]);
  const again = cycle().cyc;
  again.load(out);
  assert.deepEqual(again.serialize(), out);
});

test('load coerces each value with Number(), non-numbers and 0 to 0, then clamps', () => {
  // Booleans and numeric strings convert as Number() reads them; lists and objects are 0.
  const cases = [
    ['x', 0], [null, 0], [undefined, 0], [-3, 0], [7, 1], [0.4, 0.4], [0, 0],
    [true, 1], [false, 0], ['0.5', 0.5], [' 0.25 ', 0.25], ['', 0], [[], 0], [[0.5], 0], [{}, 0],
    [{ toString: false }, 0], [{ valueOf: 0.7 }, 0],
    [Number.NaN, 0], [Number.POSITIVE_INFINITY, 1], [Number.NEGATIVE_INFINITY, 0],
  ];
  const { cyc } = cycle();
  const grid = new Array(96).fill(0.2);
  cases.forEach(([v], i) => { grid[i] = v; });
  cyc.load({ grid, on: 1 });
  cases.forEach(([, want], i) => near(cyc.grid[i], want, 1e-7, `case ${i}`));
  near(cyc.grid[95], 0.2);
  assert.equal(cyc.on, true);
});

test('load keeps the grid for a wrong length but still sets the flag; a missing value is ignored', () => {
  const { audio, cyc } = cycle();
  cyc.setCell(1, 1, 0.5);
  cyc.setOn(true);
  cyc.load(undefined);
  cyc.load(null);
  assert.equal(cyc.on, true);
  cyc.load({ grid: new Array(95).fill(1), on: false });
  assert.equal(cyc.cell(1, 1), 0.5);
  assert.equal(cyc.cell(0, 0), 0);
  assert.equal(cyc.on, false);
  assert.deepEqual(callsOf(audio, 'applyPerf').at(-1), [null, 0]);
  cyc.load({ grid: 'not a list', on: 'yes' });
  assert.equal(cyc.on, true);
  assert.equal(cyc.cell(1, 1), 0.5);
});

test('load takes any JSON value without throwing, and every step it sends is finite', async () => {
  const fc = (await import('fast-check')).default;
  const grid = fc.array(fc.jsonValue({ maxDepth: 1 }), { minLength: 96, maxLength: 96 });
  const data = fc.oneof(fc.jsonValue(), fc.record({ grid, on: fc.jsonValue({ maxDepth: 0 }) }));
  fc.assert(fc.property(data, (d) => {
    const { audio, cyc } = cycle();
    cyc.load(d);
    assert.ok(cyc.grid.every((v) => v >= 0 && v <= 1));
    cyc.setOn(true);
    cyc.update(4.8);
    for (const [p] of callsOf(audio, 'applyPerf')) {
      if (p) assert.ok(Object.values(p).every(Number.isFinite));
    }
  }), { numRuns: 300 });
});
