import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  HandTrackingClock, timeAdjustedAlpha, formatHandTrackingMetrics, handObservationEnabled, DEFAULT_HAND_TRACKING_FPS,
} from '../../../web/src/hands/hand-tracking-clock.js';
import { HandLandmarkInterpolator } from '../../../web/src/hands/hand-landmark-interpolator.js';

const near = (a, b, eps = 1e-3) => Math.abs(a - b) < eps;

test('a 60 fps camera gets at most 30 inferences a second, none for a repeated frame', () => {
  const clock = new HandTrackingClock();
  let sampled = 0;
  // 10 s of frames every 16.67 ms, each video time delivered twice (a repeated callback).
  for (let i = 0; i < 600; i++) {
    const at = i * (1000 / 60);
    if (clock.shouldSample(at, i / 60)) sampled++;
    if (clock.shouldSample(at + 0.5, i / 60)) sampled++;
  }
  assert.ok(sampled <= 301 && sampled >= 295, `sampled ${sampled}`);
  assert.ok(near(clock.snapshot(10000).sampleFps, 30, 0.5), `rate ${clock.snapshot(10000).sampleFps}`);
  assert.equal(clock.snapshot(0).samples, sampled);
});

test('an uneven pace reads as the samples it makes a second, as a page-thread inference gives it', () => {
  const clock = new HandTrackingClock();
  // Frames sampled 33 and 150 ms apart in turn: 2 samples each 183 ms, 10.9 a second.
  let at = 0;
  clock.shouldSample(at, 0);
  for (let i = 1; i <= 200; i++) {
    at += i % 2 ? 33 : 150;
    clock.shouldSample(at, i);
  }
  const counted = (clock.snapshot(at).samples - 1) / (at / 1000);
  assert.ok(near(clock.snapshot(at).sampleFps, counted, 1.2), `${clock.snapshot(at).sampleFps} against ${counted} counted`);
  for (let i = 0, t = 0; i < 200; i++, t += i % 2 ? 16.7 : 100) clock.noteRender(t);
  assert.ok(clock.snapshot(0).renderFps < 20, `render ${clock.snapshot(0).renderFps}: frames 16.7 and 100 ms apart are 17 a second`);
});

test('the 1 ms tolerance: 32.5 ms after the last sample is sampled, 32.0 ms is not', () => {
  const clock = new HandTrackingClock({ maxFps: 30 });
  assert.equal(clock.shouldSample(1000, 1), true);
  assert.equal(clock.shouldSample(1032.0, 2), false);
  assert.equal(clock.shouldSample(1032.5, 3), true);
  assert.equal(clock.shouldSample(Number.NaN, 4), false);
  assert.equal(clock.shouldSample(2000, undefined), false);
  assert.equal(clock.shouldSample(2000, 3), false, 'same video time');
});

test('snapshots: inference time blended, result age, and the metrics line', () => {
  const clock = new HandTrackingClock();
  assert.equal(clock.snapshot(5).resultAgeMs, null);
  assert.equal(formatHandTrackingMetrics(clock.snapshot(5)), 'OBSERVE · RENDER 0 FPS · SENSOR 0 FPS · INFERENCE 0.0 MS · AGE -- MS');
  clock.shouldSample(0, 0);
  clock.noteInference(10, 10);
  clock.shouldSample(40, 1);
  clock.noteInference(20);
  assert.ok(near(clock.inferenceMs, 10 * 0.82 + 20 * 0.18));
  const snap = clock.snapshot(100);
  assert.equal(snap.resultAgeMs, 40);
  assert.ok(Object.isFrozen(snap));
  for (let t = 0; t <= 1000; t += 1000 / 60) clock.noteRender(t);
  assert.match(formatHandTrackingMetrics(clock.snapshot(100)), /^OBSERVE · RENDER 60 FPS · SENSOR 25 FPS · INFERENCE 11\.8 MS · AGE 40 MS$/);
  clock.reset();
  assert.equal(clock.snapshot(0).samples, 0);
});

test('timeAdjustedAlpha gives the same decay per second at 30 and 60 fps', () => {
  assert.equal(DEFAULT_HAND_TRACKING_FPS, 30);
  assert.ok(near(timeAdjustedAlpha(0.22, 1000 / 30), 0.22, 1e-9));
  assert.ok(near(timeAdjustedAlpha(0.22, 66.7), 1 - 0.78 ** 2));
  const at60 = timeAdjustedAlpha(0.22, 1000 / 60);
  assert.ok(near((1 - at60) ** 2, 0.78, 1e-9), 'two 60 fps steps equal one 30 fps step');
  assert.ok(near(timeAdjustedAlpha(0.22, 1000 / 60, 60), 0.22, 1e-9));
  const cases = [
    [[0.22, 1000, 0], 0.22], // a rate of 0 counts as one frame a second
    [[0.22, undefined], 0.22], // a missing elapsed counts as one frame
    [[0.22, -5], 0],
    [[2, 10], 1],
    [['x', 33], 0],
    [[0.22, 1000 / 30, 'fast'], 0.22],
  ];
  for (const [args, want] of cases) assert.ok(near(timeAdjustedAlpha(...args), want, 1e-9), JSON.stringify(args));
});

test('the observe flag is read from the query', () => {
  for (const [q, want] of [['?observe=performance', true], ['?x=1&observe=performance', true], ['?observe=perf', false], ['', false], [null, false]]) {
    assert.equal(handObservationEnabled(q), want, String(q));
  }
});

const handAt = (x) => [Array.from({ length: 21 }, (_, i) => ({ x, y: i / 20, z: 0, visibility: 0.9 }))];

test('the interpolator draws one camera frame behind the observations', () => {
  const interp = new HandLandmarkInterpolator();
  assert.deepEqual(interp.sample(0), []);
  interp.push(handAt(0.2), 1000);
  assert.equal(interp.sample(1010)[0][0].x, 0.2);
  interp.push(handAt(0.4), 1000 + 1000 / 30);
  const at = (ms) => interp.sample(ms)[0][3].x;
  assert.ok(near(at(1000 + 1000 / 30), 0.2), 'at the newest observation it shows the previous one');
  assert.ok(near(at(1000 + 1.5 * 1000 / 30), 0.3), 'halfway a frame later');
  assert.ok(near(at(1000 + 2 * 1000 / 30), 0.4), 'one frame later it arrives');
  assert.ok(near(at(5000), 0.4));
  assert.equal(interp.sample(5000)[0][3].visibility, 0.9);
});

test('the interpolator restarts on a change of hand count, a stale time, and forgets on no hands', () => {
  const interp = new HandLandmarkInterpolator({ delayMs: 0 });
  interp.push(handAt(0.2), 0);
  interp.push([...handAt(0.6), ...handAt(0.8)], 33);
  const two = interp.sample(10);
  assert.equal(two.length, 2);
  assert.equal(two[0][0].x, 0.6, 'no blend from the one-hand sample');
  interp.push([...handAt(0.1), ...handAt(0.1)], 20);
  assert.equal(interp.sample(25)[0][0].x, 0.1);
  interp.push([[{ x: 'a', y: null }, ...handAt(0)[0].slice(1)], [...handAt(0)[0]]], 40);
  assert.deepEqual(interp.sample(40)[0][0], { x: 0, y: 0, z: 0 }, 'points that are not numbers copy as 0');
  interp.push([], 50);
  assert.deepEqual(interp.sample(60), []);
  assert.equal(new HandLandmarkInterpolator({ delayMs: -4 }).delayMs, 0);
});
