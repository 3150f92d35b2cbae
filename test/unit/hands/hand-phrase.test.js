import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PhraseRecorder, sampleAt } from '../../../web/src/hands/hand-phrase.js';
import { HandProtocol } from '../../../web/src/hands/hand-protocol.js';
import { play } from '../../support/hand-fixture.js';
import { recordingEngine } from './recording-engine.js';

const s = (t, extra = {}) => ({
  t, x: t, y: 1 - t, pinch: 0, intensity: 0.5, pose: 'open', station: 'space', held: false, note: null, event: null,
  params: { cutoff: 1000 + 100 * t, resonance: 1, drive: 1.15, chamber: 0.3, echo: 0.1, spread: 0.5 }, ...extra,
});

test('the trace rolls over 14 s; inscribing needs four samples since the segment start', () => {
  const r = new PhraseRecorder();
  for (let t = 0; t <= 20; t += 0.5) r.sample(s(t));
  assert.equal(r.trace[0].t, 6);
  r.markSegment(19.2);
  assert.equal(r.inscribe(20, 'space'), null, 'three samples');
  r.markSegment(18.5);
  const ph = r.inscribe(20, 'space');
  assert.deepEqual([ph.id, ph.station, ph.duration, ph.generations, ph.points.length], ['ph-20000', 'space', 1.5, 1, 4]);
  assert.equal(ph.points[0].t, 0);
  r.clearTrace();
  assert.equal(r.trace.length, 0);
  assert.equal(r.lastPhrase, ph);
});

test('inscribing again at a station develops its phrase; a seventh station phrase drops the oldest', () => {
  const r = new PhraseRecorder();
  const inscribeAt = (station, t0) => {
    r.markSegment(t0);
    for (let i = 0; i < 5; i++) r.sample(s(t0 + i * 0.1, { station }));
    return r.inscribe(t0 + 0.5, station);
  };
  const first = inscribeAt('space', 0);
  inscribeAt('nodes', 1);
  const again = inscribeAt('space', 2);
  assert.equal(again, first);
  assert.equal(again.generations, 2);
  assert.equal(again.points[0].x, 2, 'the second trajectory');
  assert.deepEqual(r.phrases.map((p) => p.station), ['space', 'nodes']);
  for (let i = 0; i < 5; i++) inscribeAt(`s${i}`, 3 + i);
  assert.equal(r.phrases.length, 6);
  assert.ok(!r.phrases.some((p) => p.station === 'nodes'), 'the oldest went');
  assert.equal(r.develop(r.phrases[3]).generations, 2);
  assert.equal(r.phrases[0].generations, 2);
  assert.equal(r.develop(null), null);
});

test('sampleAt interpolates positions and parameters, and takes words from the nearer point', () => {
  const pts = [s(0, { pose: 'open', event: null }), s(1, { pose: 'fist', event: 'shape' })];
  assert.equal(sampleAt([], 0), null);
  assert.equal(sampleAt(pts, -1), pts[0]);
  assert.equal(sampleAt(pts, 5), pts[1]);
  const mid = sampleAt(pts, 0.25);
  assert.equal(mid.x, 0.25);
  assert.equal(mid.params.cutoff, 1025);
  assert.equal(mid.pose, 'open');
  assert.equal(mid.event, 'shape');
  assert.equal(sampleAt(pts, 0.75).pose, 'fist');
});

test('a replay runs its phrase\'s duration and ends', () => {
  const r = new PhraseRecorder();
  assert.equal(r.startReplay(null, 0), false);
  assert.equal(r.startReplay({ points: [] }, 0), false);
  const phrase = { duration: 2, points: [s(0), s(2)] };
  assert.equal(r.startReplay(phrase, 10), true);
  assert.equal(r.replayState(11).progress, 0.5);
  assert.equal(r.isReplaying, true);
  assert.equal(r.replayState(12.01), null);
  assert.equal(r.isReplaying, false);
});

// Enter APERTURE, move the iris for a second, hold a fist to inscribe.
function inscribed() {
  const engine = recordingEngine();
  const p = new HandProtocol();
  p.bind(engine);
  p.enterStation(0, 'DIRECT');
  const t = play(p, [
    { hands: (k) => [{ pose: 'open', palm: [0.3 + 0.4 * k, 0.5 + 0.1 * k] }], seconds: 1 },
    { hands: (k) => [{ pose: 'claw', palm: [0.7, 0.6 - 0.2 * k] }], seconds: 0.6 },
    { hands: [{ pose: 'fist', palm: [0.7, 0.4] }], seconds: 1.8 },
  ]);
  return { engine, p, t };
}

function replay(p, engine, startSeconds) {
  engine.calls.length = 0;
  const phrase = p.recorder.lastPhrase;
  p.recorder.startReplay(phrase, startSeconds);
  const frames = [];
  for (let i = 0; ; i++) {
    const frame = p.driveReplay(startSeconds + i / 60);
    if (!frame) break;
    frames.push(frame);
  }
  return { calls: engine.calls.slice(), frames };
}

test('a phrase inscribed and replayed gives the same engine calls each time, the same for the same input', () => {
  const { engine, p } = inscribed();
  const phrase = p.recorder.lastPhrase;
  assert.equal(phrase.station, 'aperture');
  assert.ok(phrase.duration > 1.5);
  const first = replay(p, engine, 100);
  const second = replay(p, engine, 100);
  assert.ok(first.calls.length > 0);
  assert.deepEqual(second.calls, first.calls);
  assert.deepEqual(first.calls.slice(0, 6).map((c) => c[0]), ['setCutoff', 'setResonance', 'setDrive', 'setChamber', 'setEcho', 'setSuiteSpread']);
  // The replay retraces the recorded cutoffs.
  const recorded = new Set(phrase.points.map((pt) => pt.params.cutoff));
  const played = first.calls.filter((c) => c[0] === 'setCutoff').map((c) => c[1]);
  assert.ok(recorded.has(played[0]) && recorded.has(played[played.length - 1]));
  assert.ok(new Set(played).size > 5, 'the iris moves');
  // A second run from scratch: the same input on the same clock, the same calls.
  const again = inscribed();
  assert.deepEqual(again.engine.calls, inscribed().engine.calls);
  assert.deepEqual(replay(again.p, again.engine, 100).calls, first.calls);
});

test('a replay drives the engine only while it is engaged, suspends coarse play and records no trace', () => {
  const { engine, p, t } = inscribed();
  engine.engaged = false;
  const { calls, frames } = replay(p, engine, 100);
  assert.equal(calls.length, 0);
  assert.ok(frames.length > 10, 'the ghost still retraces');
  engine.engaged = true;
  p.recorder.startReplay(p.recorder.lastPhrase, t / 1000);
  const traced = p.recorder.trace.length;
  engine.calls.length = 0;
  play(p, [{ hands: [{ pose: 'open', palm: [0.3, 0.5] }], seconds: 0.5 }], { startMs: t + 1000 / 30 });
  assert.equal(p.recorder.trace.length, traced);
  assert.equal(engine.calls.length, 0, 'coarse play waits for the replay');
});
