import test from 'node:test';
import assert from 'node:assert/strict';
import { composeSeance, seanceMinutes, readingText, seanceSeed, seedHex, SeanceEngine, PROTOCOLS, UNREAD, interpolate } from '../../../web/src/composition/seance.js';
import { fnv1a32 } from '../../../web/src/util/seeded.js';
import { checkReading } from '../../../web/src/composition/recipe-reading.js';

const LATE = { motility: 0.62, lux: 0.31, warmth: -0.25, respiration: 7.5, respConfidence: 0.6, hour: 22.5 };

test('the neutral reading hashes to the stated seed for descente, 20 minutes', () => {
  assert.deepEqual(UNREAD, { motility: 0.3, lux: 0.5, warmth: 0, respiration: null, respConfidence: 0, hour: 12, takenAt: null });
  assert.equal(readingText(UNREAD), '30|50|0|0|1200');
  assert.equal(fnv1a32('30|50|0|0|1200').toString(16), '98533192');
  assert.equal(seedHex(seanceSeed(20, UNREAD)), 'c406b046');
  const plan = composeSeance('descente', 20);
  assert.deepEqual(plan.segments, [
    { at: 0, suiteId: 'berc-3', complexity: 3 }, { at: 240, suiteId: 'noct-12', complexity: 3 },
    { at: 480, suiteId: 'march-4', complexity: 2 }, { at: 720, suiteId: 'march-2', complexity: 2 },
    { at: 960, suiteId: 'march-6', complexity: 1 },
  ]);
  assert.equal(plan.pitch, 0);
  assert.equal(plan.chamberIR, 'deep');
});

test('the late, dim, confident reading of 30 minutes composes its stated séance', () => {
  assert.equal(readingText(LATE), '62|31|-25|750|2200');
  const plan = composeSeance('descente', 30, LATE);
  assert.equal(seedHex(seanceSeed(30, LATE)), '38a03e19');
  assert.equal(plan.pitch, -2);
  assert.deepEqual(plan.breath[0], { at: 0, frac: 0, inhale: 4, hold: 0, exhale: 4 });
  assert.ok(Math.abs(plan.cutoff[0].v - 2600 * 0.905) < 1e-9);
  assert.deepEqual(plan.segments[0], { at: 0, suiteId: 'berc-4', complexity: 4 });
  assert.equal(plan.segments.length, 8);
  assert.deepEqual(plan.segments.map((s) => s.at), [0, 225, 450, 675, 900, 1125, 1350, 1575]);
});

test('protocol × duration × reading → seed, movement count and first and last movement times', () => {
  const rows = [
    ['descente', 20, UNREAD, 'c406b046', 5, 'berc-3', 960],
    ['aube', 10, UNREAD, null, 3, 'prel-7', 400],
    ['sommeil', 45, UNREAD, null, 8, 'organ-6', 2362.5],
    ['descente', 30, LATE, '38a03e19', 8, 'berc-4', 1575],
    ['nowhere', 20, UNREAD, 'c406b046', 5, 'berc-3', 960],
  ];
  for (const [id, minutes, vector, seed, count, first, lastAt] of rows) {
    const plan = composeSeance(id, minutes, vector);
    if (seed) assert.equal(seedHex(seanceSeed(minutes, vector)), seed, `${id} ${minutes}`);
    assert.equal(plan.segments.length, count, `${id} ${minutes}`);
    assert.equal(plan.segments[0].suiteId, first, `${id} ${minutes}`);
    assert.equal(plan.segments[0].at, 0);
    assert.equal(plan.segments.at(-1).at, lastAt, `${id} ${minutes}`);
    // The last movement ends exactly where the séance ends.
    assert.equal(plan.segments.at(-1).at + (minutes * 60) / count, minutes * 60);
  }
  assert.deepEqual(composeSeance('aube', 10).segments.map((s) => [s.suiteId, s.complexity]), [['prel-7', 2], ['prel-11', 3], ['prel-2', 4]]);
  assert.deepEqual(composeSeance('sommeil', 45).segments.map((s) => s.suiteId),
    ['organ-6', 'pedal-4', 'berc-3', 'pedal-7', 'noct-7', 'organ-3', 'pedal-2', 'pedal-4']);
  for (const p of PROTOCOLS) {
    for (const m of [10, 20, 30, 45]) {
      assert.deepEqual(composeSeance(p.id, m), composeSeance(p.id, m), 'the same inputs compose the same séance');
      for (const s of composeSeance(p.id, m).segments) assert.ok(p.families.includes(s.suiteId.split('-')[0]));
    }
  }
  const a = composeSeance('descente', 20).segments;
  const b = composeSeance('descente', 21).segments;
  assert.ok(a.every((s, i) => s.suiteId !== b[i].suiteId || s.at !== b[i].at), 'other minutes move every movement');
});

test('a stored reading with NaN, Infinity or text members composes as the neutral values, never a NaN arc', () => {
  const stored = JSON.parse('{"motility":0.3,"lux":"bright","warmth":1e999,"respiration":"fast","respConfidence":0.9,"hour":null}');
  stored.lux = NaN;
  const checked = checkReading(stored);
  assert.equal(checked.lux, 0.5);
  assert.equal(checked.warmth, 0);
  assert.equal(checked.respiration, null);
  assert.equal(checked.hour, 12);
  const plan = composeSeance('descente', 20, stored);
  assert.equal(seedHex(seanceSeed(20, stored)), 'c406b046');
  for (const arc of [plan.cutoff, plan.beat, plan.chamber, plan.bpm]) for (const s of arc) assert.ok(Number.isFinite(s.v));
  for (const s of plan.breath) assert.ok([s.inhale, s.hold, s.exhale].every(Number.isFinite));
  assert.deepEqual(composeSeance('descente', 20, 'not a reading'), composeSeance('descente', 20));
  // Played, it never hands the engine a non-finite value.
  const { engine, calls } = rig();
  engine.begin(composeSeance('sommeil', 10, { motility: 0.5, lux: NaN, warmth: -Infinity, respiration: NaN, respConfidence: 1, hour: 'late' }));
  step(engine, 5);
  const numbers = calls.flatMap((c) => c.slice(1)).filter((v) => typeof v === 'number');
  assert.ok(numbers.length > 20 && numbers.every(Number.isFinite));
});

test('a stored reading out of range is brought to the nearest end before it composes', () => {
  const rows = [
    // [member, stored, held]
    ['motility', 7, 1], ['motility', -2, 0],
    ['lux', 1e6, 1], ['lux', -3, 0],
    ['warmth', 40, 1], ['warmth', -40, -1],
    ['respConfidence', 3, 1], ['respConfidence', -1, 0],
    ['hour', 31, 23 + 59 / 60], ['hour', -4, 0],
    ['respiration', 500, 30], ['respiration', -3, null], ['respiration', 0, null],
    // A time is kept only as the ISO text a take writes: the reading line reads its characters.
    ['takenAt', '2026-01-02T10:15:00.000Z', '2026-01-02T10:15:00.000Z'], ['takenAt', '2026-01-02T10:15Z', '2026-01-02T10:15Z'],
    ['takenAt', 12, null], ['takenAt', 'not a date', null], ['takenAt', '2026-13-45T99:99:00.000Z', null],
    ['takenAt', '2026-01-02', null], ['takenAt', '2026-02-31T10:00:00Z', null], ['takenAt', '2026-02-28T24:00:00Z', null],
    ['takenAt', '2024-02-29T23:59:59.999Z', '2024-02-29T23:59:59.999Z'], ['takenAt', '2026-02-29T10:00:00Z', null], ['takenAt', ' 2026-01-02T10:15:00.000Z', null], ['takenAt', '2026-01-02T10:15:00+02:00', null],
  ];
  for (const [key, stored, held] of rows) assert.equal(checkReading({ ...UNREAD, [key]: stored })[key], held, `${key} ${stored}`);
  // Members a reading does not have are not carried on, whatever they hold.
  const foreign = JSON.parse('{"motility":0.4,"extra":-1e999,"__proto__":{"lux":7},"nested":{"a":1},"takenAt":"2026-01-02T10:15:00.000Z"}');
  const kept = checkReading(foreign);
  assert.deepEqual(Object.keys(kept), ['motility', 'lux', 'warmth', 'respiration', 'respConfidence', 'hour', 'takenAt']);
  assert.equal(kept.lux, 0.5);
  assert.equal(Object.getPrototypeOf(kept), Object.prototype);
  const bright = composeSeance('aube', 20, { ...UNREAD, lux: 1e6 });
  const full = composeSeance('aube', 20, { ...UNREAD, lux: 1 });
  assert.deepEqual(bright, full);
  assert.ok(Math.max(...bright.cutoff.map((s) => s.v)) <= 4200 * 1.25);
  const dark = composeSeance('aube', 20, { ...UNREAD, lux: -3, motility: 5, warmth: 4 });
  assert.ok(dark.cutoff.every((s) => s.v > 0));
  assert.ok(dark.segments.every((s) => s.complexity >= 1 && s.complexity <= 5));
  assert.ok(dark.pitch >= -4 && dark.pitch <= 4);
  // A number written as 1e999 in a stored recipe never reaches the plan as Infinity.
  const parsed = JSON.parse('{"motility":1e999,"lux":0.4,"warmth":0,"respiration":1e999,"respConfidence":0.9,"hour":10}');
  assert.ok(Object.values(composeSeance('descente', 20, parsed).vector).every((v) => v === null || typeof v === 'string' || Number.isFinite(v)));
});

test('minutes that are not a number compose the default 20; numbers are held to 10..45', () => {
  const rows = [[NaN, 20], [undefined, 20], ['soon', 20], [Infinity, 20], [-Infinity, 20], [null, 20], ['', 20],
    ['30', 30], [30, 30], [12.5, 13], [3, 10], [600, 45], [45, 45], [10, 10]];
  for (const [given, held] of rows) {
    assert.equal(seanceMinutes(given), held, String(given));
    const plan = composeSeance('descente', given);
    assert.equal(plan.minutes, held, String(given));
    assert.ok(plan.segments.length >= 3 && plan.segments.every((s) => Number.isFinite(s.at)), String(given));
  }
  // Begun with minutes it cannot use, the engine still ends itself at its length.
  const { engine } = rig();
  engine.begin(composeSeance('aube', 'later'));
  step(engine, 20 * 60 + 1);
  assert.equal(engine.active, false);
});

test('a confident respiration sets the opening lungs; warmth and hour set the pitch', () => {
  const slow = composeSeance('sommeil', 20, { ...UNREAD, respiration: 5, respConfidence: 0.5 });
  const b0 = slow.breath[0];
  assert.ok(Math.abs(b0.inhale + b0.hold + b0.exhale - 12) < 1e-9);
  assert.ok(Math.abs(b0.exhale / b0.inhale - 1.5) < 1e-9);
  const unsure = composeSeance('sommeil', 20, { ...UNREAD, respiration: 5, respConfidence: 0.34 });
  assert.deepEqual(unsure.breath[0], { at: 0, frac: 0, inhale: 4, hold: 0, exhale: 6 });
  assert.equal(composeSeance('aube', 10, { ...UNREAD, warmth: 1, hour: 9 }).pitch, 2);
  assert.equal(composeSeance('aube', 10, { ...UNREAD, warmth: -1, hour: 3 }).pitch, -4);
  assert.equal(composeSeance('aube', 10, { ...UNREAD, warmth: 0.25, hour: 21 }).pitch, -1);
});

test('interpolating a station list holds its ends and moves linearly between', () => {
  const list = [{ at: 10, v: 0 }, { at: 20, v: 100 }];
  assert.equal(interpolate(list, 0).v, 0);
  assert.equal(interpolate(list, 15).v, 50);
  assert.equal(interpolate(list, 20).v, 100);
  assert.equal(interpolate(list, 99).v, 100);
});

function rig() {
  const calls = [];
  const log = (name) => (...args) => { calls.push([name, ...args]); };
  const audio = {
    beat: 0,
    engage: log('engage'), standby: log('standby'), bell: log('bell'), setChamberIR: log('setChamberIR'),
    setChamber: log('setChamber'),
    setCutoff(hz) { calls.push(['setCutoff', hz]); },
    setBeat(hz) { this.beat = hz; calls.push(['setBeat', hz]); },
  };
  const suite = { select: log('select'), setClock: log('setClock'), setPitch: log('setPitch'), setBpm: log('setBpm') };
  const arranger = { setComplexity: log('setComplexity') };
  const breath = { setRatio: log('setRatio') };
  const engine = new SeanceEngine({ audio, suite, arranger, breath });
  const of = (name) => calls.filter((c) => c[0] === name).map((c) => c.slice(1));
  return { engine, calls, of };
}

const step = (engine, seconds, dt = 0.05) => {
  for (let i = 0, n = Math.round(seconds / dt); i < n; i += 1) engine.update(dt);
};

test('a séance begins slowly, moves through its movements and ends itself at its length', () => {
  const { engine, of } = rig();
  const plan = composeSeance('aube', 10);
  engine.begin(plan);
  assert.equal(engine.active, true);
  assert.deepEqual(of('engage'), [[2.6]]);
  assert.deepEqual(of('setClock'), [['breath']]);
  assert.deepEqual(of('setChamberIR'), [['glass']]);
  assert.deepEqual(of('setBeat'), [[6]]);
  assert.deepEqual(of('select'), []);
  engine.update(0.05);
  assert.deepEqual(of('select'), [['prel-7']]);
  assert.deepEqual(of('setComplexity'), [[2]]);
  assert.equal(engine.status(), 'AUBE · 00:00 / 10:00 · MVT 1/3 · BEAT 6.0 Hz');
  // Frame steps of 0.05 s sum with rounding error; count whole frames to the end instead.
  let frames = 1;
  while (engine.active && frames < 20000) {
    engine.update(0.05);
    frames += 1;
    if (frames === 4100) assert.match(engine.status(), /^AUBE · 03:2\d \/ 10:00 · MVT 2\/3 · BEAT \d+\.\d Hz$/);
  }
  assert.ok(Math.abs(frames * 0.05 - 600) <= 0.05, `ended after ${frames * 0.05} s`);
  assert.deepEqual(of('select').map((c) => c[0]), ['prel-7', 'prel-11', 'prel-2', null]);
  assert.deepEqual(of('bell'), [[196, 0, 0.12]]);
  assert.deepEqual(of('standby'), [[2.4]]);
  assert.equal(engine.status(), null);
  engine.end();
  assert.equal(of('bell').length, 1, 'ending an idle engine does nothing');
});

test('the arcs apply once a second, rounded, and a bias lengthens only the exhale and lowers the cutoff', () => {
  const { engine, of } = rig();
  engine.begin(composeSeance('descente', 20));
  step(engine, 0.05);
  const ratio = of('setRatio').at(-1);
  assert.deepEqual(ratio.slice(0, 2), [4, 0]);
  assert.ok(Math.abs(ratio[2] - 4) < 0.001, 'the first application is at the first frame');
  const cutoff = of('setCutoff').at(-1)[0];
  step(engine, 60);
  const applied = of('setRatio').length;
  assert.ok(applied >= 59 && applied <= 62, `${applied} applications in a minute`);
  for (const [hz] of of('setCutoff')) assert.ok(Number.isInteger(hz));
  for (const [hz] of of('setBeat')) assert.equal(hz, Math.round(hz * 100) / 100);
  engine.setBias({ exhaleMul: 1.2, cutoffMul: 0.8, gain: 0.1 });
  assert.deepEqual(engine.bias, { exhaleMul: 1.2, cutoffMul: 0.8 });
  step(engine, 1.05);
  const [inhale, hold, exhale] = of('setRatio').at(-1);
  const t = engine.elapsed;
  assert.equal(inhale, 4);
  assert.equal(hold, 0);
  assert.ok(Math.abs(exhale - 1.2 * (4 + (2 * t) / 480)) < 0.02, `exhale ${exhale} at ${t}`);
  const biased = of('setCutoff').at(-1)[0];
  assert.ok(biased < cutoff * 0.82 && biased > cutoff * 0.75, `${biased} against ${cutoff}`);
  engine.setBias(null);
  step(engine, 1.05);
  assert.ok(Math.abs(of('setRatio').at(-1)[2] - (4 + (2 * engine.elapsed) / 480)) < 0.02);
  engine.setBias({ exhaleMul: NaN });
  assert.deepEqual(engine.bias, { exhaleMul: 1, cutoffMul: 1 }, 'a non-finite bias is ignored');
});

test('release stops conducting and leaves the field as it is: no bell, no standby, no change of suite', () => {
  const { engine, calls } = rig();
  engine.begin(composeSeance('sommeil', 10));
  step(engine, 3);
  const before = calls.length;
  engine.release();
  assert.equal(engine.active, false);
  step(engine, 5);
  assert.deepEqual(calls.slice(before), []);
  assert.equal(engine.status(), null);
});
