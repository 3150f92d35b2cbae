import test from 'node:test';
import assert from 'node:assert/strict';
import { estimateRespiration, measureSample, readingVector, streamFeatures, WORK_W, WORK_H } from '../../../web/src/composition/reading-series.js';
import { mulberry32 } from '../../../web/src/util/seeded.js';
import { BREATH_PLANS } from '../../../web/src/composition/breath.js';
import { sceneSeries, breathCurve, clockCurve, drift } from './reading-scenes.js';

// The motion magnitude of a body breathing `rate` times a minute: |velocity| of a sinusoidal
// rise and fall (two peaks a breath), sampled about every 75 ms with jitter and noise.
function breathing(rate, { seconds = 24, noise = 0.25, seed = 1 } = {}) {
  const rnd = mulberry32(seed);
  const out = [];
  let t = 0;
  while (t < seconds) {
    t += 0.075 * (0.85 + 0.3 * rnd());
    const v = Math.abs(Math.cos((2 * Math.PI * rate * t) / 60 + seed));
    out.push({ t, diff: 1 + 2 * v + (rnd() + rnd() + rnd() - 1.5) * 2 * noise });
  }
  return out;
}

// A body breathing with an inhale of `share` of each breath: the light's vertical centre rises
// and falls (smooth or at constant speed), the motion is its speed; both sampled with noise.
function asymmetric(rate, share, { seconds = 24, seed = 1, shape = 'smooth', noise = 0.25 } = {}) {
  const rnd = mulberry32(seed);
  const T = 60 / rate;
  const phase0 = rnd();
  const x = (t) => {
    const f = (((t / T) + phase0) % 1 + 1) % 1;
    const up = f < share ? f / share : 1 - (f - share) / (1 - share);
    return shape === 'smooth' ? (1 - Math.cos(Math.PI * up)) / 2 : up;
  };
  const out = [];
  let t = 0;
  let prev = x(0);
  while (t < seconds) {
    const step = 0.075 * (0.85 + 0.3 * rnd());
    t += step;
    const now = x(t);
    const jitter = () => (rnd() + rnd() + rnd() - 1.5) * 2 * noise;
    out.push({ t, diff: 1 + (Math.abs(now - prev) / step) * 3 + jitter(), pos: 0.45 + 0.04 * now + jitter() * 0.002, luma: 60 + jitter() * 0.3 });
    prev = now;
  }
  return out;
}

test('asymmetric breaths are read at their own rate, 6..30 a minute, inhale a quarter to three quarters', () => {
  const misses = [];
  for (const rate of [6, 8, 10, 12, 15, 20, 24, 30]) {
    for (const share of [0.25, 1 / 3, 0.5, 2 / 3, 0.75]) {
      for (const shape of ['smooth', 'linear']) {
        for (let seed = 1; seed <= 3; seed += 1) {
          const { respiration, respConfidence } = estimateRespiration(asymmetric(rate, share, { seed, shape }));
          const ok = respiration !== null && Math.abs(respiration - rate) <= Math.max(0.5, rate * 0.04) && respConfidence >= 0.25;
          if (!ok) misses.push(`${rate}/min inhale ${share.toFixed(2)} ${shape} seed ${seed}: ${respiration} at ${respConfidence}`);
        }
      }
    }
  }
  assert.deepEqual(misses, []);
});

test('the case that read half the rate: inhale over a third of a 5 s breath reads 12 a minute', () => {
  for (const shape of ['smooth', 'linear']) {
    const { respiration, respConfidence } = estimateRespiration(asymmetric(12, 1 / 3, { shape }));
    assert.ok(Math.abs(respiration - 12) <= 0.5, `${shape}: ${respiration}`);
    assert.ok(respConfidence > 0.6, `${shape}: ${respConfidence}`);
  }
});

// The motion alone of a body breathing `rate` a minute, inhale `share` of each breath: the speed
// of a smooth rise and fall, with no light centre to follow.
const motionOnly = (rate, share, options = {}) => asymmetric(rate, share, options).map(({ t, diff }) => ({ t, diff }));

test('motion alone: an uneven breath is read at its own rate, not half of it; 40 and 60 a minute give none', () => {
  const misses = [];
  // [rate, must read (else unresolved is allowed, a wrong rate never)]
  const rows = [[6, false], [8, false], [10, true], [12, true], [15, true], [20, true], [25, false], [30, false], [40, null], [60, null]];
  for (const share of [0.3, 0.5]) {
    for (const [rate, must] of rows) {
      for (let seed = 1; seed <= 4; seed += 1) {
        for (const [source, series] of [
          ['a body swaying', sceneSeries({ breath: breathCurve(rate, share), sway: true, seed, noise: seed > 2 ? 2 : 0 })],
          ['its motion', motionOnly(rate, share, { seed })],
        ]) {
          const { respiration, respConfidence } = estimateRespiration(series);
          const label = `${rate}/min inhale ${share} ${source} seed ${seed}: ${respiration} at ${respConfidence}`;
          if (must === null) {
            if (respiration !== null || respConfidence >= 0.25) misses.push(label);
          } else if (respiration === null ? must : Math.abs(respiration - rate) > rate * 0.1) {
            misses.push(label);
          }
        }
      }
    }
  }
  assert.deepEqual(misses, []);
});

test('motion alone over a stream\'s 14 s: 12 a minute with a third of it inhale streams 12, not 6', () => {
  for (let seed = 1; seed <= 4; seed += 1) {
    for (const series of [sceneSeries({ breath: breathCurve(12, 1 / 3), sway: true, seconds: 14, seed }), motionOnly(12, 1 / 3, { seconds: 14, seed })]) {
      const { respiration, respConfidence } = estimateRespiration(series);
      assert.ok(near(respiration, 12) && respConfidence >= 0.35, `seed ${seed}: ${respiration} at ${respConfidence}`);
    }
  }
});

test('a faint 10 s breath under sensor noise is not read fast: its long lag is correlated over its own overlap', () => {
  const got = [];
  for (let seed = 1; seed <= 12; seed += 1) got.push(estimateRespiration(sceneSeries({ breath: breathCurve(6), amplitude: 0.25, noise: 2, seed })).respiration);
  assert.ok(got.every((r) => near(r, 6)), got.join(' '));
  const mean = got.reduce((a, b) => a + b, 0) / got.length;
  assert.ok(Math.abs(mean - 6) <= 0.12, `mean ${mean.toFixed(2)}: ${got.join(' ')}`);
});

test('no rate is ever returned with a confidence under 0.25', () => {
  const rnd = mulberry32(11);
  for (let k = 0; k < 300; k += 1) {
    const rate = 4 + rnd() * 34;
    const series = k % 2
      ? breathing(rate, { seed: k + 1, noise: rnd() * 3, seconds: 6 + rnd() * 24 })
      : asymmetric(rate, 0.25 + rnd() * 0.5, { seed: k + 1, noise: rnd() * 3, seconds: 6 + rnd() * 24 });
    const { respiration, respConfidence } = estimateRespiration(series);
    if (respiration !== null) assert.ok(respConfidence >= 0.25, `${respiration} at ${respConfidence}`);
    else assert.ok(respConfidence >= 0 && respConfidence < 0.25 + 1e-9, `unresolved at ${respConfidence}`);
  }
});

test('a series of fewer than 60 entries, or a still one, gives no respiration', () => {
  assert.deepEqual(estimateRespiration(breathing(15).slice(0, 59)), { respiration: null, respConfidence: 0 });
  assert.deepEqual(estimateRespiration([]), { respiration: null, respConfidence: 0 });
  const still = Array.from({ length: 300 }, (_, i) => ({ t: (i + 1) * 0.07, diff: 0.4 }));
  assert.deepEqual(estimateRespiration(still), { respiration: null, respConfidence: 0 });
});

test('known breathing rates are found within half a breath a minute, not at twice the rate', () => {
  for (const rate of [6, 12, 15, 24]) {
    for (let seed = 1; seed <= 6; seed += 1) {
      // A stream's 14 s window holds under two breaths at 6 a minute: only a take reads that.
      for (const seconds of rate >= 12 ? [24, 14] : [24]) {
        const { respiration, respConfidence } = estimateRespiration(breathing(rate, { seed, seconds }));
        assert.ok(respiration !== null && Math.abs(respiration - rate) <= 0.5 + 1e-9,
          `${rate}/min (seed ${seed}, ${seconds} s) read as ${respiration}`);
        assert.ok(respConfidence >= 0.25 && respConfidence <= 1);
      }
    }
  }
});

test('a found rate always lies within 6..30 a minute with one decimal; noise alone is unresolved or weak', () => {
  const rnd = mulberry32(7);
  for (let k = 0; k < 200; k += 1) {
    const rate = 4 + rnd() * 34;
    const series = breathing(rate, { seed: k + 1, noise: rnd() * 1.5, seconds: 6 + rnd() * 24 });
    const { respiration, respConfidence } = estimateRespiration(series);
    assert.ok(respConfidence >= 0 && respConfidence <= 1);
    if (respiration === null) continue;
    assert.ok(respiration >= 6 && respiration <= 30, `${respiration}`);
    assert.equal(respiration, Math.round(respiration * 10) / 10);
  }
  const noise = Array.from({ length: 300 }, (_, i) => ({ t: (i + 1) * 0.07, diff: 2 + rnd() }));
  const found = estimateRespiration(noise);
  assert.ok(found.respiration === null || found.respConfidence < 0.4, JSON.stringify(found));
});

const near = (got, rate) => got !== null && Math.abs(got - rate) <= Math.max(0.5, rate * 0.04);

test('a breath outside 6..30 a minute gives no rate: not the range\'s end, not half of it', () => {
  const rows = [
    // [case, series]: each must read no rate, and no confident one
    ['3/min', sceneSeries({ breath: breathCurve(3) })],
    ['4/min', sceneSeries({ breath: breathCurve(4) })],
    ['5/min', sceneSeries({ breath: breathCurve(5) })],
    ['4/min, inhale a third', sceneSeries({ breath: breathCurve(4, 1 / 3) })],
    ['36/min', sceneSeries({ breath: breathCurve(36), amplitude: 4 })],
    ['38/min', sceneSeries({ breath: breathCurve(38), amplitude: 4 })],
    ['40/min', sceneSeries({ breath: breathCurve(40), amplitude: 4 })],
    // The motion magnitude alone, two peaks a breath: 36 and 40 once read 18 and 20.
    ['36/min, motion only', breathing(36)],
    ['40/min, motion only', breathing(40)],
    ['4/min, motion only', breathing(4)],
  ];
  for (const [label, series] of rows) {
    const { respiration, respConfidence } = estimateRespiration(series);
    assert.ok(respiration === null && respConfidence < 0.25, `${label}: ${respiration} at ${respConfidence}`);
  }
});

test('light that dims or brightens by 10..30 % over a take is no breath; a breath under it reads its own rate', () => {
  const misses = [];
  for (const change of [-0.3, -0.25, -0.1, 0.1, 0.3]) {
    const light = drift(change);
    const rows = [
      // [case, options, rate or null]
      ['a still room', { light }, null],
      ['an even grey room', { light, uniform: true }, null],
      ['a still room under sensor noise', { light, noise: 2 }, null],
      ['12/min', { light, breath: breathCurve(12) }, 12],
      ['8/min, inhale a third', { light, breath: breathCurve(8, 1 / 3) }, 8],
      ['20/min under sensor noise', { light, breath: breathCurve(20), noise: 2 }, 20],
    ];
    for (const [label, options, rate] of rows) {
      const { respiration, respConfidence } = estimateRespiration(sceneSeries(options));
      const ok = rate === null ? respiration === null && respConfidence < 0.25 : near(respiration, rate) && respConfidence >= 0.25;
      if (!ok) misses.push(`${label}, light ${change * 100} %: ${respiration} at ${respConfidence}`);
    }
  }
  assert.deepEqual(misses, []);
});

test('the instrument\'s own breath plans read back at their rates, or no rate when slower than 6 a minute', () => {
  const want = { coherence: null, 'long-exhale': null, box: null, vortex: 18.75, retention: 16.67 };
  for (const plan of BREATH_PLANS) {
    const { respiration, respConfidence } = estimateRespiration(sceneSeries({ breath: clockCurve(plan.breath) }));
    if (want[plan.id] === null) assert.deepEqual({ respiration, respConfidence }, { respiration: null, respConfidence: 0 }, plan.id);
    else assert.ok(near(respiration, want[plan.id]) && respConfidence >= 0.25, `${plan.id}: ${respiration} at ${respConfidence}`);
  }
});

test('a change of the light alone is no flow; a moving body is', () => {
  const n = WORK_W * WORK_H;
  const rgba = new Uint8ClampedArray(n * 4);
  const paint = (fn) => { for (let i = 0; i < n; i += 1) rgba.fill(fn(i), i * 4, i * 4 + 3); };
  const luma = new Float32Array(n);
  paint((i) => 100 + (i % 7));
  measureSample(rgba, luma);
  const prev = luma.slice();
  paint((i) => 90 + (i % 7));
  const dimmed = measureSample(rgba, luma, prev);
  assert.ok(Math.abs(dimmed.diff - 10) < 1e-3);
  assert.ok(dimmed.flow < 1e-3, `flow ${dimmed.flow}`);
  // Half the image brightens, half darkens: a body moving, all of it flow.
  paint((i) => (i < n / 2 ? 110 : 90) + (i % 7));
  const moved = measureSample(rgba, luma, prev);
  assert.ok(Math.abs(moved.diff - 10) < 1e-3 && Math.abs(moved.flow - moved.diff) < 1e-3, JSON.stringify(moved));
});

test('one sample measures luma, warmth and the motion to the previous one', () => {
  const n = WORK_W * WORK_H;
  const rgba = new Uint8ClampedArray(n * 4);
  for (let i = 0; i < n; i += 1) rgba.set([200, 100, 50, 255], i * 4);
  const luma = new Float32Array(n);
  const first = measureSample(rgba, luma);
  assert.ok(Math.abs(first.meanLuma - (0.299 * 200 + 0.587 * 100 + 0.114 * 50)) < 1e-3);
  assert.equal(first.meanWarmth, 150);
  assert.equal(first.diff, null);
  const prev = luma.slice();
  for (let i = 0; i < n / 2; i += 1) rgba.set([210, 110, 60, 255], i * 4);
  const second = measureSample(rgba, luma, prev);
  assert.ok(Math.abs(second.diff - 5) < 1e-3);
});

test('a take of a still, evenly lit scene reads motility 0, no respiration and the scene\'s light', () => {
  const samples = Array.from({ length: 300 }, () => ({ meanLuma: 102, meanWarmth: 96 }));
  const motion = Array.from({ length: 299 }, (_, i) => ({ t: (i + 1) * 0.08, diff: 0 }));
  const end = new Date(2026, 0, 2, 21, 30);
  const v = readingVector(samples, motion, end);
  assert.deepEqual(v, { motility: 0, lux: 0.4, warmth: 1, respiration: null, respConfidence: 0, hour: 21.5, takenAt: end.toISOString() });
  const empty = readingVector([], [], end);
  assert.equal(empty.motility, 0);
  assert.equal(empty.lux, 0);
  const f = streamFeatures(breathing(12, { seconds: 14 }).map((e) => ({ t: e.t + 100, diff: e.diff })), { meanLuma: 51, meanWarmth: -96 });
  assert.equal(f.lux, 0.2);
  assert.equal(f.warmth, -1);
  assert.ok(Math.abs(f.respiration - 12) <= 0.5, 'the stream rebases its window before estimating');
});

test('warmth is the mean of R − B over 48, inside the range as at its ends', () => {
  // [the samples' warmths, the take's warmth, the stream's (the latest sample alone)]
  const rows = [[[12, 24, 36], 0.5, 0.75], [[-6, -18], -0.25, -0.375], [[0, 0], 0, 0], [[30, 90], 1, 1]];
  const motion = Array.from({ length: 40 }, (_, i) => ({ t: i * 0.08, diff: 0 }));
  for (const [warmths, take, stream] of rows) {
    const samples = warmths.map((w) => ({ meanLuma: 100, meanWarmth: w }));
    assert.equal(readingVector(samples, motion, new Date(0)).warmth, take, `take ${warmths}`);
    assert.equal(streamFeatures(motion, samples.at(-1)).warmth, stream, `stream ${warmths}`);
  }
});
