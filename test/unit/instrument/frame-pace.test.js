import test from 'node:test';
import assert from 'node:assert/strict';
import { createFramePace, DRAW_HZ } from '../../../web/src/instrument/frame-pace.js';

// Runs `frames` display frames of `ms` each and returns which of them drew, and their steps.
function run(ms, frames, { pace = createFramePace(), jitter = () => 0 } = {}) {
  const drawn = [];
  let t = 1000;
  for (let i = 0; i < frames; i++) {
    const step = pace.step(t + jitter(i), ms / 1000);
    if (step) drawn.push({ i, dt: step.dt });
    t += ms;
  }
  return drawn;
}

test('the lens draws at most DRAW_HZ times a second on any display, on a steady cadence', () => {
  for (const [hz, every] of [[30, 1], [60, 2], [120, 4], [144, 5], [240, 8]]) {
    const drawn = run(1000 / hz, hz * 4);
    const gaps = drawn.slice(1).map((d, k) => d.i - drawn[k].i);
    assert.ok(drawn.length <= DRAW_HZ * 4 + 1, `${hz} Hz: ${drawn.length} draws in 4 s`);
    assert.deepEqual([...new Set(gaps)], [every], `${hz} Hz display draws every ${every} frames`);
  }
});

test('a slow display draws every frame, and a drawn frame steps by the time since the last one', () => {
  const drawn = run(50, 10);
  assert.equal(drawn.length, 10);
  const at60 = run(1000 / 60, 7);
  assert.ok(at60.slice(1).every((d) => Math.abs(d.dt - 2 / 60) < 1e-9), 'two display frames of time per draw');
});

test('jitter of a millisecond or two does not drop a 60 Hz display to every third frame', () => {
  const drawn = run(1000 / 60, 240, { jitter: (i) => (i % 3 === 0 ? 1.5 : -1.5) });
  assert.ok(drawn.length >= 118, `${drawn.length} draws in 4 s`);
});

test('a stall is capped, and a clock that goes back draws at once', () => {
  const pace = createFramePace();
  pace.step(0, 0);
  assert.deepEqual(pace.step(5000, 5), { dt: 0.1 });
  assert.ok(pace.step(100, 0.016), 'time went back: draws');
  assert.equal(pace.step(110, 0.01), null);
});
