import test from 'node:test';
import assert from 'node:assert/strict';
import { createFramePace, MAX_EVERY, WORK_WINDOW } from '../../../../web/src/instrument/shell/frame-pace.js';

// Runs `frames` display frames at `hz`; each drawn frame reports `work(i)` ms of work.
// Returns the indices of the drawn frames and their steps.
function run(pace, { hz = 60, frames, work = () => 3, from = 0 }) {
  const ms = 1000 / hz;
  const drawn = [];
  for (let i = from; i < from + frames; i++) {
    const step = pace.step(1000 + i * ms, ms / 1000);
    if (step) {
      drawn.push({ i, dt: step.dt });
      pace.measured(work(i));
    }
  }
  return drawn;
}

const gapsOf = (drawn) => [...new Set(drawn.slice(1).map((d, k) => d.i - drawn[k].i))];

test('a machine whose drawn frames fit the budget draws every display frame, at any display rate', () => {
  for (const [hz, work] of [[60, 4], [60, 12], [120, 5], [144, 4], [240, 2]]) {
    const pace = createFramePace();
    const drawn = run(pace, { hz, frames: hz * 4, work: () => work });
    assert.equal(drawn.length, hz * 4, `${hz} Hz, ${work} ms a drawn frame`);
    assert.ok(drawn.every((d) => Math.abs(d.dt - 1 / hz) < 1e-9));
    assert.equal(pace.state.every, 1);
  }
});

test('work over the budget lowers the rate by the measured ratio, never below one frame in four', () => {
  // 60 Hz: the budget is three quarters of 16.7 ms, 12.5 ms.
  for (const [work, every] of [[13, 2], [24, 2], [26, 3], [45, 4], [200, MAX_EVERY]]) {
    const pace = createFramePace();
    run(pace, { frames: 600, work: () => work });
    assert.equal(pace.state.every, every, `${work} ms a drawn frame`);
    const tail = run(pace, { frames: 60, work: () => work, from: 600 });
    assert.deepEqual(gapsOf(tail), [every], `${work} ms: a steady cadence`);
    assert.ok(tail.slice(1).every((d) => Math.abs(d.dt - every / 60) < 1e-9), 'a drawn frame steps by the frames it stood for');
  }
});

test('a few slow frames change nothing; a machine that recovers draws every frame again', () => {
  const pace = createFramePace();
  run(pace, { frames: 600, work: (i) => (i % 5 === 0 ? 40 : 4) });
  assert.equal(pace.state.every, 1, 'one slow frame in five');
  run(pace, { frames: 300, from: 600, work: () => 30 });
  assert.equal(pace.state.every, 3);
  // Just under what two frames would need is not enough to go back up: no flapping.
  run(pace, { frames: 300, from: 900, work: () => 12 });
  assert.equal(pace.state.every, 2, '12 ms fits one in two, not quite every frame with room to spare');
  run(pace, { frames: 120 + 2 * WORK_WINDOW, from: 1200, work: () => 4 });
  assert.equal(pace.state.every, 1);
});

test('the display period is measured from the frames, so late frames do not raise the budget', () => {
  const pace = createFramePace();
  let t = 0;
  // One frame in three arrives a frame late.
  for (let i = 0; i < 300; i++) {
    t += i % 3 === 0 ? 2000 / 60 : 1000 / 60;
    if (pace.step(t, 1 / 60)) pace.measured(20);
  }
  assert.ok(Math.abs(pace.state.periodMs - 1000 / 60) < 1e-6);
  assert.equal(pace.state.every, 2);
});

test('nothing measured and unusable figures leave every frame drawn', () => {
  const pace = createFramePace();
  assert.deepEqual(pace.step(0, 0), { dt: 0 });
  for (const bad of [NaN, -1, Infinity, undefined]) pace.measured(bad);
  assert.deepEqual(pace.step(NaN, 0.016), { dt: 0.016 });
  assert.equal(pace.state.every, 1);
  assert.equal(pace.state.workMs, null);
});

test('a display that sends quick frames to catch up after a late one keeps its own period', () => {
  const pace = createFramePace();
  let t = 0;
  // Every third frame late by 9 ms and the next one early by as much, as a timer-driven view does.
  for (let i = 0; i < 300; i++) {
    t += [1000 / 60, 1000 / 60 + 9, 1000 / 60 - 9][i % 3];
    if (pace.step(t, 1 / 60)) pace.measured(20);
  }
  assert.ok(Math.abs(pace.state.periodMs - 1000 / 60) < 1e-6, `${pace.state.periodMs}`);
  assert.equal(pace.state.every, 2);
});
