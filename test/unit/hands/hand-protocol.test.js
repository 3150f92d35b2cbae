import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { HandProtocol, STATIONS, STATION_FINGER, HAND_GRAMMAR_VERSION, handProtocol } from '../../../web/src/hands/hand-protocol.js';
import { hand, play, poseHand } from '../../support/hand-fixture.js';
import { recordingEngine } from './recording-engine.js';

const at = (pose, sx, py, extra = {}) => ({ pose, palm: [sx, py], ...extra });
const still = (spec, seconds, label) => ({ hands: [spec], seconds, label });
const none = (seconds) => ({ hands: [], seconds });
const moving = (pose, from, to, seconds) => ({
  hands: (k) => [at(pose, from[0] + (to[0] - from[0]) * k, from[1] + (to[1] - from[1]) * k)], seconds,
});

// The protocol's phase sequence: every change of phase and station, with the intention that came with it.
function phasesOf(steps, { protocol = new HandProtocol(), engine = null, start = null } = {}) {
  if (engine) protocol.bind(engine);
  if (start !== null) protocol.enterStation(start, 'DIRECT');
  const seen = [];
  let last = null;
  play(protocol, steps, {}, (p) => {
    const where = p.phase === 'home' ? 'home' : p.station.id;
    // A start in a station is named alone: its first frame's intention is not the gesture's.
    if (where !== last) seen.push(last === null && start !== null ? where : `${where} (${p.intention})`);
    last = where;
  });
  return { seen, protocol };
}

test('the grammar is versioned and its four stations are frozen, fingers in upper case', () => {
  assert.equal(HAND_GRAMMAR_VERSION, '2.13.0');
  assert.deepEqual(STATIONS.map((s) => s.id), ['aperture', 'space', 'spectrum', 'nodes']);
  assert.ok(Object.isFrozen(STATIONS) && Object.isFrozen(STATIONS[0]));
  assert.deepEqual(STATION_FINGER, { aperture: 'INDEX', space: 'MIDDLE', spectrum: 'RING', nodes: 'PINKY' });
  assert.ok(handProtocol instanceof HandProtocol);
});

test('gestures → the protocol\'s phase sequence', () => {
  const A = STATIONS[0];
  const rows = [
    ['hover 0.69 s at a station enters nothing', null,
      [still(at('open', A.x, A.y), 0.69)], ['home (ENTER APERTURE)']],
    ['hover 0.70 s enters it', null,
      [still(at('open', A.x, A.y), 0.70 + 1 / 30)], ['home (ENTER APERTURE)', 'aperture (HOLD - APERTURE)']],
    ['a middle-finger pinch at HOME enters SPACE at once', null,
      [still(at('open', 0.4, 0.6, { touch: { finger: 'middle', gap: 0.1 } }), 0.1)], ['space (SHAPE ROOM)']],
    ['a pinky pinch at HOME enters NODES', null,
      [still(at('open', 0.4, 0.6, { touch: { finger: 'pinky', gap: 0.1 } }), 0.1)], ['nodes (SHAPE VOICE CONSTELLATION)']],
    ['a pinch held in a station shapes it and stays', 0,
      [still(at('open', 0.4, 0.6, { touch: { finger: 'index', gap: 0.1 } }), 1)], ['aperture'], { grabbed: true }],
    ['a short fist holds and marks', 0,
      [still(at('open', 0.4, 0.6), 0.3), still(at('fist', 0.4, 0.6), 0.9)], ['aperture'], { held: true, marks: 1, phrases: 0 }],
    ['a long fist also inscribes', 0,
      [moving('open', [0.3, 0.6], [0.45, 0.6], 0.6), still(at('fist', 0.45, 0.6), 1.8)], ['aperture'], { held: true, marks: 1, phrases: 1 }],
    ['a swipe right moves to the next station', 0,
      [still(at('open', 0.3, 0.6), 0.3), moving('open', [0.3, 0.6], [0.6, 0.6], 0.15), still(at('open', 0.6, 0.6), 0.3)],
      ['aperture', 'space (NEXT - SPACE)']],
    ['a swipe right from NODES wraps to APERTURE', 3,
      [still(at('open', 0.3, 0.6), 0.3), moving('open', [0.3, 0.6], [0.6, 0.6], 0.15), still(at('open', 0.6, 0.6), 0.3)],
      ['nodes', 'aperture (NEXT - APERTURE)']],
    ['a swipe left from APERTURE wraps to NODES', 0,
      [still(at('open', 0.6, 0.6), 0.3), moving('open', [0.6, 0.6], [0.3, 0.6], 0.15), still(at('open', 0.3, 0.6), 0.3)],
      ['aperture', 'nodes (PREVIOUS - NODES)']],
    ['a slow drift is no swipe', 0,
      [moving('open', [0.3, 0.6], [0.6, 0.6], 1.5)], ['aperture']],
    // The swipe's threshold, 1.35 widths a second: 1.30 is a move, 1.40 a swipe (ten frames,
    // nine intervals of 1/30 s).
    ['a pass at 1.30 widths a second is no swipe', 0,
      [still(at('open', 0.3, 0.6), 0.3), moving('open', [0.3, 0.6], [0.3 + 1.30 * 0.3, 0.6], 10 / 30)], ['aperture']],
    ['a pass at 1.40 widths a second is a swipe', 0,
      [still(at('open', 0.3, 0.6), 0.3), moving('open', [0.3, 0.6], [0.3 + 1.40 * 0.3, 0.6], 10 / 30)], ['aperture', 'space (NEXT - SPACE)']],
    // A swipe's own swing back is no swipe; once the hand has rested a move back is one.
    ['a swipe right and its return stroke move one station', 0,
      [still(at('open', 0.3, 0.6), 0.3), moving('open', [0.3, 0.6], [0.8, 0.6], 0.3), still(at('open', 0.8, 0.6), 0.25),
        moving('open', [0.8, 0.6], [0.3, 0.6], 0.35), still(at('open', 0.3, 0.6), 0.5)],
      ['aperture', 'space (NEXT - SPACE)']],
    ['a swipe right, a rest, then a swipe left come back', 0,
      [still(at('open', 0.3, 0.6), 0.3), moving('open', [0.3, 0.6], [0.6, 0.6], 0.15), still(at('open', 0.6, 0.6), 0.9),
        moving('open', [0.6, 0.6], [0.3, 0.6], 0.15), still(at('open', 0.3, 0.6), 0.3)],
      ['aperture', 'space (NEXT - SPACE)', 'aperture (PREVIOUS - APERTURE)']],
    ['a quick open hand from SPECTRUM to the HOME corner goes home without a swipe', 2,
      [still(at('open', 0.75, 0.36), 0.3), moving('open', [0.75, 0.36], [0.1, 0.1], 0.3), still(at('open', 0.1, 0.1), 0.9)],
      ['spectrum', 'home (RELEASE - HOME)']],
    ['a quick swipe left at the height of the stations is still a swipe', 2,
      [still(at('open', 0.75, 0.5), 0.3), moving('open', [0.75, 0.5], [0.3, 0.4], 0.2), still(at('open', 0.3, 0.4), 0.3)],
      ['spectrum', 'space (PREVIOUS - SPACE)']],
    ['pinky to thumb returns HOME', 2,
      [still(at('open', 0.5, 0.6), 0.3), still(at('open', 0.5, 0.6, { touch: { finger: 'pinky', gap: 0.1 } }), 0.2)],
      ['spectrum', 'home (RETURN - HOME)']],
    ['an open palm held 0.80 s in the HOME corner returns HOME', 1,
      [still(at('open', 0.1, 0.1), 0.85)], ['space', 'home (RELEASE - HOME)']],
    ['an open palm in the corner for 0.5 s does not', 1,
      [still(at('open', 0.1, 0.1), 0.5)], ['space']],
    ['a fist in the corner holds instead', 1,
      [still(at('fist', 0.1, 0.1), 1.2)], ['space'], { held: true, marks: 1 }],
  ];
  for (const [label, start, steps, want, after = {}] of rows) {
    const { seen, protocol: p } = phasesOf(steps, { start });
    assert.deepEqual(seen, want, label);
    const state = { grabbed: p.grabbed, held: p.held, marks: p.marks.length, phrases: p.recorder.phrases.length };
    for (const [k, v] of Object.entries(after)) assert.equal(state[k], v, `${label}: ${k}`);
  }
});

// A fist counts from the moment the pose has settled (0.18 s: the sixth frame at 30 fps).
const SETTLE = 0.2 + 1 / 30;

test('a fist held 0.65 s files one mark, 1.5 s one phrase; opening and closing again files a new mark', () => {
  const p = new HandProtocol();
  p.enterStation(0);
  let t = play(p, [moving('open', [0.3, 0.5], [0.5, 0.5], 0.5), still(at('fist', 0.5, 0.5), SETTLE + 0.6)]);
  assert.equal(p.marks.length, 0, 'not before 0.65 s');
  t = play(p, [still(at('fist', 0.5, 0.5), 2 / 30)], { startMs: t + 1000 / 30 });
  assert.equal(p.marks.length, 1);
  assert.equal(p.recorder.phrases.length, 0);
  t = play(p, [still(at('fist', 0.5, 0.5), 0.9)], { startMs: t + 1000 / 30 });
  assert.equal(p.marks.length, 1);
  assert.equal(p.recorder.phrases.length, 1);
  assert.equal(p.intention, 'PHRASE INSCRIBED - APERTURE');
  play(p, [still(at('open', 0.5, 0.5), 0.3), still(at('fist', 0.5, 0.5), SETTLE + 0.7)], { startMs: t + 1000 / 30 });
  assert.equal(p.marks.length, 2);
  const mark = p.marks[1];
  assert.equal(mark.station, 'aperture');
  assert.match(mark.id, /^aperture-\d+$/);
  assert.deepEqual(mark.values, p.values.aperture);
  assert.notEqual(mark.values, p.values.aperture, 'a copy');
});

test('the ninth mark drops the first', () => {
  const p = new HandProtocol();
  p.enterStation(1);
  let t = 1000;
  const created = [];
  for (let i = 0; i < 9; i++) {
    t = play(p, [still(at('open', 0.5, 0.5), 0.3), still(at('fist', 0.5, 0.5), SETTLE + 0.7)], { startMs: t + 1000 / 30 });
    created.push(p.marks[p.marks.length - 1].created);
  }
  assert.equal(p.marks.length, 8);
  assert.deepEqual(p.marks.map((m) => m.created), created.slice(1), 'the first mark went');
});

test('a fist with fewer than four samples since entering is too short to inscribe (a slow sensor)', () => {
  const p = new HandProtocol();
  p.enterStation(0);
  // One inference a second: the fist settles, marks and reaches 1.5 s within three samples.
  play(p, [still(at('fist', 0.5, 0.5), 4)], { startMs: 1100, fps: 1 });
  assert.equal(p.recorder.phrases.length, 0);
  assert.equal(p.phrase, 'TOO SHORT TO INSCRIBE - MOVE FIRST, THEN HOLD THE FIST');
});

test('no hand for 5 s: the last sound, the phase and the station hold', () => {
  const engine = recordingEngine();
  const { protocol: p } = phasesOf([moving('open', [0.3, 0.5], [0.5, 0.4], 0.6)], { engine, start: 0 });
  const sounding = engine.calls.length;
  assert.ok(sounding > 0);
  const before = { cutoff: engine.cutoff, resonance: engine.resonance };
  play(p, [none(5)], { startMs: 3000 });
  assert.equal(engine.calls.length, sounding, 'no engine call while no hand is seen');
  assert.deepEqual({ cutoff: engine.cutoff, resonance: engine.resonance }, before);
  assert.equal(p.phase, 'playing');
  assert.equal(p.station.id, 'aperture');
  assert.equal(p.readout(), 'NO HAND — THE LAST STATE HOLDS');
  assert.equal(p.intention, 'LISTEN');
  assert.equal(p.phrase, 'NO HAND - THE LAST STATE HOLDS');
  // A returning hand starts a new phrase segment.
  play(p, [still(at('open', 0.5, 0.4), 0.1)], { startMs: 9000 });
  assert.equal(p.recorder.segmentStart, 9);
});

test('a hand that returned HOME half-closed must open once before a finger pinch addresses again', () => {
  const p = new HandProtocol();
  p.enterStation(0);
  const pinky = at('open', 0.4, 0.6, { touch: { finger: 'pinky', gap: 0.1 } });
  let t = play(p, [still(at('open', 0.4, 0.6), 0.2), still(pinky, 0.2)]);
  assert.equal(p.phase, 'home');
  t = play(p, [still(pinky, 1)], { startMs: t + 1000 / 30 });
  assert.equal(p.phase, 'home', 'still touching: no address');
  play(p, [still(at('open', 0.4, 0.6), 0.1), still(pinky, 0.1)], { startMs: t + 1000 / 30 });
  assert.equal(p.station?.id, 'nodes');
});

test('inside a station: a pinch at 0.6 is uncertain and only plays, 0.68 grabs, it holds down to 0.55', () => {
  const engine = recordingEngine();
  const p = new HandProtocol();
  p.bind(engine);
  p.enterStation(0);
  const pinch = (c) => at('open', 0.4, 0.6, { touch: { finger: 'index', gap: 0.5 - 0.34 * c } });
  let t = play(p, [still(pinch(0.6), 0.3)]);
  assert.equal(p.grabbed, false);
  assert.match(p.readout(), /^UNCERTAIN \d+% — HOLD THE SHAPE$/);
  t = play(p, [still(pinch(0.69), 0.1)], { startMs: t + 1000 / 30 });
  assert.equal(p.grabbed, true);
  assert.match(p.readout(), /^PINCH \d+% — APERTURE · FILTER IRIS — IRIS \d+ HZ · Q [\d.]+$/);
  t = play(p, [still(pinch(0.56), 0.1)], { startMs: t + 1000 / 30 });
  assert.equal(p.grabbed, true);
  play(p, [still(pinch(0.5), 0.1)], { startMs: t + 1000 / 30 });
  assert.equal(p.grabbed, false);
});

test('a committed UNION at HOME enters SPACE; FOCUS holds four seconds', () => {
  const p = new HandProtocol();
  const union = { hands: [at('open', 0.46, 0.8), at('open', 0.54, 0.8)], seconds: 1.0 };
  play(p, [union]);
  assert.equal(p.station?.id, 'space');
  assert.equal(p.united, true);
  const q = new HandProtocol();
  q.enterStation(2);
  const focus = at('open', 0.4, 0.6, { touch: { finger: 'index', gap: 0.05 } });
  const t = play(q, [still(focus, 0.69)]);
  assert.equal(q.focused, false, '0.69 s commits nothing');
  play(q, [still(focus, 0.05)], { startMs: t + 1000 / 30 });
  assert.equal(q.focused, true);
  assert.ok(Math.abs(q.focusUntil - (q.mudraStart + 0.7 + 4)) < 1e-6, 'FOCUS holds four seconds from its commit');
});

test('relations: a second hand mirrors, binds after 0.16 s as a fist, survives a 0.2 s gap, not a 0.3 s one', () => {
  const p = new HandProtocol();
  const primary = at('open', 0.7, 0.5);
  const two = (other, seconds) => ({ hands: [primary, other], seconds });
  let t = play(p, [still(primary, 0.2), two(at('open', 0.2, 0.5), 0.2)]);
  assert.equal(p.relation, 'MIRROR');
  assert.equal(p.primary.m.sx > 0.6, true, 'the first hand stays the primary');
  t = play(p, [two(at('fist', 0.2, 0.5), 0.15)], { startMs: t + 1000 / 30 });
  assert.equal(p.relation, 'MIRROR');
  t = play(p, [two(at('fist', 0.2, 0.5), 0.1)], { startMs: t + 1000 / 30 });
  assert.equal(p.relation, 'BIND');
  t = play(p, [still(primary, 0.2)], { startMs: t + 1000 / 30 });
  assert.equal(p.relation, 'BIND');
  assert.equal(p.relationGrace, true);
  t = play(p, [two(at('fist', 0.2, 0.5), 0.1), still(primary, 0.3)], { startMs: t + 1000 / 30 });
  assert.equal(p.relation, 'SOLO');
  play(p, [two(at('open', 0.2, 0.5, { touch: { finger: 'index', gap: 0.1 } }), 1 / 30)], { startMs: t + 1000 / 30 });
  assert.equal(p.relation, 'COUNTERPOINT', 'from SOLO at once');
});

test('two hands crossing keep the primary on the same hand', () => {
  const p = new HandProtocol();
  const steps = [{
    hands: (k) => [at('open', 0.3 + 0.4 * k, 0.5), at('fist', 0.7 - 0.4 * k, 0.55)], seconds: 1,
  }];
  play(p, [still(at('open', 0.3, 0.5), 0.1), ...steps]);
  assert.equal(p.primary.pose, 'open');
  assert.ok(p.primary.m.sx > 0.65);
});

test('a pose that flickers under 0.18 s never reaches the stabilised pose', () => {
  const p = new HandProtocol();
  let t = play(p, [still(at('open', 0.5, 0.5), 0.3), still(at('point', 0.5, 0.5), 0.15), still(at('open', 0.5, 0.5), 0.3)]);
  assert.equal(p.pose, 'open');
  t = play(p, [still(at('point', 0.5, 0.5), 0.25)], { startMs: t + 1000 / 30 });
  assert.equal(p.pose, 'point');
  // After a loss, a returning hand that shows the pending word takes it at once.
  play(p, [none(0.1), still(at('point', 0.5, 0.5), 1 / 30)], { startMs: t + 1000 / 30 });
  assert.equal(p.pose, 'point');
});

test('malformed landmark frames are dropped whole and counted', () => {
  const drops = [];
  const engine = recordingEngine();
  const p = new HandProtocol({ onDrop: (r) => drops.push(r) });
  p.bind(engine);
  p.enterStation(0);
  play(p, [still(at('open', 0.5, 0.5), 0.2)]);
  const calls = engine.calls.length;
  const snapshot = JSON.stringify({ phase: p.phase, s: p.stationIndex, sig: p.signals, v: p.values, t: p.recorder.trace.length, n: p.now });
  const good = hand('open');
  const withPoint = (i, v) => { const h = good.slice(); h[i] = v; return [h]; };
  const rows = [
    [withPoint(8, { x: Number.NaN, y: 0.5, z: 0 }), 'non-finite'],
    [withPoint(3, { x: 0.5, y: Infinity, z: 0 }), 'non-finite'],
    [withPoint(3, { x: '0.5', y: 0.5, z: 0 }), 'non-finite'],
    [withPoint(3, { x: 0.5, y: 0.5, z: Number.NaN }), 'non-finite'],
    // Finite, but beyond any picture: the first distance taken would overflow to NaN.
    [withPoint(0, { x: 1e308, y: 0.5, z: 0 }), 'out-of-frame'],
    [withPoint(5, { x: 0.5, y: -1e308, z: 0 }), 'out-of-frame'],
    [withPoint(9, { x: 0.5, y: 0.5, z: 1e308 }), 'out-of-frame'],
    [withPoint(9, { x: 2.01, y: 0.5, z: 0 }), 'out-of-frame'],
    [withPoint(12, null), 'missing-point'],
    [[good.slice(0, 20)], 'missing-point'],
    [[good, good, good], 'too-many-hands'],
    [{ length: 1, 0: good }, 'not-a-list'],
    [[good, 'hand'], 'missing-point'],
  ];
  for (const [frame] of rows) assert.equal(p.ingest(frame, 9000), false);
  assert.equal(p.ingest([good], Number.NaN), false);
  assert.deepEqual(drops, [...rows.map((r) => r[1]), 'bad-time']);
  assert.equal(p.droppedFrames, rows.length + 1);
  assert.equal(engine.calls.length, calls, 'nothing reached the engine');
  assert.equal(JSON.stringify({ phase: p.phase, s: p.stationIndex, sig: p.signals, v: p.values, t: p.recorder.trace.length, n: p.now }), snapshot);
  assert.equal(p.ingest(undefined, 9100), true, 'no result is a frame without hands');
  assert.equal(p.readout(), 'NO HAND — THE LAST STATE HOLDS');
});

test('the readout line', () => {
  const p = new HandProtocol();
  assert.equal(p.readout(), 'NO HAND — THE LAST STATE HOLDS');
  play(p, [still(at('open', 0.9, 0.9), 0.1)]);
  assert.match(p.readout(), /^READY \d+% — FIELD HOLDS — ENTER A STATION$/);
  play(p, [still(at('open', 0.5, 0.22), 0.35)], { startMs: 2000 });
  assert.match(p.readout(), /^ENTER \d+% — SPACE · ROOM — HOLD \d+%$/);
  assert.match(p.phrase, /^ROOM - HOLD \d+% - 2 HANDS TO SHAPE$/);
});

test('the change notice comes at most every 0.12 s', () => {
  let notices = 0;
  const p = new HandProtocol();
  p.bind(null, () => { notices++; });
  play(p, [still(at('open', 0.9, 0.9), 1)]);
  assert.ok(notices >= 7 && notices <= 9, `notices ${notices}`);
  assert.equal(poseHand().length, 21);
});

test('any landmarks a camera frame can hold, however odd, reach the engine only as finite numbers; any others are dropped', () => {
  const coord = fc.oneof(fc.double({ min: -1, max: 2, noNaN: true }), fc.constant(0.5));
  const point = fc.record({ x: coord, y: coord, z: fc.constant(0) });
  // Degenerate hands too: every point in one place.
  const handArb = fc.oneof(fc.array(point, { minLength: 21, maxLength: 21 }), point.map((p) => Array(21).fill(p)));
  const frames = fc.array(fc.array(handArb, { maxLength: 2 }), { minLength: 1, maxLength: 12 });
  const finiteDeep = (v) => (typeof v === 'number' ? Number.isFinite(v)
    : Array.isArray(v) ? v.every(finiteDeep)
      : v && typeof v === 'object' ? Object.values(v).every(finiteDeep) : true);
  fc.assert(fc.property(fc.integer({ min: 0, max: 3 }), frames, (station, list) => {
    const engine = recordingEngine();
    const p = new HandProtocol();
    p.bind(engine);
    p.enterStation(station);
    list.forEach((hands, i) => assert.equal(p.ingest(hands, 1000 + i * 33), true));
    p.recorder.startReplay(p.recorder.lastPhrase ?? { points: p.recorder.trace, duration: 1 }, 0);
    p.driveReplay(0.5);
    return engine.calls.every((c) => finiteDeep(c.slice(1))) && typeof p.readout() === 'string';
  }), { numRuns: 300 });
  // Every finite number beyond the frame's reach: the frame is dropped and nothing sounds.
  const far = fc.oneof(fc.double({ min: 2, max: Number.MAX_VALUE, noNaN: true, minExcluded: true }),
    fc.double({ min: -Number.MAX_VALUE, max: -1, noNaN: true, maxExcluded: true }));
  fc.assert(fc.property(fc.integer({ min: 0, max: 20 }), fc.constantFrom('x', 'y'), far, (index, key, value) => {
    const engine = recordingEngine();
    const p = new HandProtocol();
    p.bind(engine);
    p.enterStation(0);
    const h = hand('open').map((q) => ({ ...q }));
    h[index][key] = value;
    return p.ingest([h], 1000) === false && engine.calls.length === 0;
  }), { numRuns: 200 });
});

// Frames 30 a second of `spec`, every third one empty (the detector missing the hand).
function flickering(p, spec, seconds, startMs, { every = 3 } = {}) {
  const lm = poseHand(spec);
  const n = Math.round(seconds * 30);
  for (let i = 0; i < n; i++) p.ingest(i % every === every - 1 ? [] : [lm], startMs + (i * 1000) / 30);
  return startMs + (n * 1000) / 30;
}

test('a hand the detector misses one frame in three still enters on a hover and marks on a fist; gone, it resets', () => {
  const A = STATIONS[0];
  const p = new HandProtocol();
  let t = flickering(p, at('open', A.x, A.y), 3, 1000);
  assert.equal(p.station?.id, 'aperture', 'the 3 s hover entered APERTURE');
  assert.equal(p.intention.startsWith('HOLD - APERTURE') || p.phase === 'playing', true);
  t = flickering(p, at('fist', A.x, A.y), 2, t);
  assert.equal(p.marks.length, 1, 'the 2 s fist filed one mark');
  assert.equal(p.held, true);
  // Gone for three frames: the hand has left, and the grammar says so.
  for (let i = 0; i < 3; i++) p.ingest([], t + (i * 1000) / 30);
  assert.deepEqual([p.present, p.held, p.observed.length, p.readout()], [false, false, 0, 'NO HAND — THE LAST STATE HOLDS']);
  assert.equal(p.phase, 'playing', 'the station stays');
});

test('a dropout holds for at most two frames and a quarter of a second', () => {
  const A = STATIONS[0];
  const rows = [
    // [label, gap between frames in ms, empty frames, present after]
    ['two missed frames at 30 fps', 1000 / 30, 2, true],
    ['three missed frames at 30 fps', 1000 / 30, 3, false],
    ['one missed frame at 8 fps', 125, 1, true],
    ['one missed frame 0.3 s after the hand', 300, 1, false],
  ];
  for (const [label, gap, empty, present] of rows) {
    const p = new HandProtocol();
    let t = 1000;
    const lm = poseHand(at('open', A.x, A.y));
    for (let i = 0; i < 6; i++, t += gap) p.ingest([lm], t);
    const hover = p.hoverIndex;
    for (let i = 0; i < empty; i++, t += gap) p.ingest([], t);
    assert.equal(p.present, present, label);
    assert.equal(p.hoverIndex, present ? hover : -1, label);
  }
});
