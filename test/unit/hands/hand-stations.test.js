import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandProtocol } from '../../../web/src/hands/hand-protocol.js';
import { coarsePlay, SCALE, CHORDS, midiToFreq } from '../../../web/src/hands/hand-stations.js';
import { play, poseHand } from '../../support/hand-fixture.js';
import { recordingEngine, opsOf } from './recording-engine.js';

const at = (pose, sx, py, extra = {}) => ({ pose, palm: [sx, py], ...extra });
const pinched = (sx, py, finger = 'index') => at('open', sx, py, { touch: { finger, gap: 0.05 } });

// A protocol in a station with its engine's calls cleared after the entry frame.
function inStation(index, engine = recordingEngine()) {
  const p = new HandProtocol();
  p.bind(engine);
  p.enterStation(index, 'DIRECT');
  return { p, engine };
}

test('each station writes only its own parameters: station × mode → the operations called', () => {
  const rows = [
    [0, 'coarse', [[at('open', 0.4, 0.5)]], ['setCutoff', 'setResonance']],
    [0, 'pinched', [[pinched(0.4, 0.5)]], ['setCutoff', 'setResonance']],
    [1, 'coarse', [[at('open', 0.4, 0.5)]], ['setChamber']],
    [1, 'coarse, two hands', [[at('open', 0.3, 0.5), at('open', 0.7, 0.5)]], ['setChamber', 'setEcho', 'setSuiteSpread']],
    [1, 'pinched', [[pinched(0.4, 0.5)]], ['setChamber']],
    [2, 'coarse', [[at('open', 0.4, 0.5)]], ['setSculpt', 'setVoice']],
    [2, 'pinched', [[pinched(0.4, 0.5)]], ['setSculpt', 'setVoice']],
    [3, 'coarse', [[at('open', 0.4, 0.5)]], ['setVoice']],
    [3, 'coarse, two hands', [[at('open', 0.3, 0.5), at('open', 0.7, 0.5)]], ['setBeat', 'setBeatMode', 'setVoice']],
    [3, 'pinched', [[pinched(0.4, 0.5)]], ['setVoice']],
    [3, 'pinched, two hands', [[pinched(0.7, 0.5), at('open', 0.3, 0.5)]], ['setBeat', 'setBeatMode', 'setVoice']],
    // A fist holds: nothing moves.
    [0, 'held', [[at('fist', 0.4, 0.5)]], []],
  ];
  for (const [index, mode, [hands], want] of rows) {
    const { p, engine } = inStation(index);
    // The first frames settle the pose; the calls of the settled frames are what the station writes.
    play(p, [{ hands, seconds: 0.3 }]);
    engine.calls.length = 0;
    play(p, [{ hands, seconds: 0.2 }], { startMs: 2000 });
    assert.deepEqual(opsOf(engine), want, `${p.station.id} ${mode}`);
    assert.equal(p.grabbed, mode.startsWith('pinched'), `${p.station.id} ${mode} grab`);
  }
});

// A primary hand with the given metrics, for the station maths alone.
function withHand(p, m, pose = 'open') {
  p.observed = [{ lm: null, m: { sx: 0.5, py: 0.5, size: 0.16, openness: 1.15, pinch: 0, ...m }, ext: [], pose }];
  p.primaryIndex = 0;
  p.pose = pose;
}

test('APERTURE: a closed hand closes the iris to 180 Hz, a spread hand opens it to 4140 Hz; FOCUS snaps to 13 steps', () => {
  const { p, engine } = inStation(0);
  for (const [openness, hz] of [[0.5, 180], [0.75, 180], [1.15, 863], [1.55, 4140], [2.2, 4140]]) {
    withHand(p, { openness });
    coarsePlay(p);
    assert.equal(engine.cutoff, hz, `openness ${openness}`);
  }
  withHand(p, { sx: 0 });
  coarsePlay(p);
  assert.equal(engine.resonance, 0.7);
  p.focusUntil = Infinity;
  const seen = new Set();
  for (let o = 0.7; o <= 1.6; o += 0.005) { withHand(p, { openness: o }); coarsePlay(p); seen.add(engine.cutoff); }
  assert.deepEqual([...seen].sort((a, b) => a - b), [180, 234, 304, 394, 512, 665, 863, 1121, 1456, 1890, 2455, 3188, 4140]);
  assert.equal(p.readout(), 'NO HAND — THE LAST STATE HOLDS');
  p.composeFeedback();
  assert.match(p.feedback.param, /^IRIS 4140 HZ · Q [\d.]+$/);
});

test('SPACE: one hand at mid height sets chamber 0.49 alone; a second hand sets room, echo and width', () => {
  const { p, engine } = inStation(1);
  withHand(p, { py: 0.5 });
  coarsePlay(p);
  assert.deepEqual(engine.calls, [['setChamber', 0.49]]);
  assert.equal(p.phrase, 'ROOM 49 - A SECOND HAND ADDS ECHO AND WIDTH');
  engine.calls.length = 0;
  const m = (sx, py) => ({ lm: null, m: { sx, py, size: 0.16, openness: 1.5, pinch: 0 }, ext: [], pose: 'open' });
  p.observed = [m(0.2, 0.4), m(0.56, 0.4)];
  coarsePlay(p);
  assert.deepEqual(engine.calls, [['setChamber', 0.49], ['setEcho', 0.31], ['setSuiteSpread', 0.38]]);
  assert.equal(p.phrase, 'ROOM 49 - ECHO 31 - WIDTH 38');
});

test('the readout and the marks show what the engine holds: SPACE with one hand reads the engine\'s echo, a tapped APERTURE its filter', () => {
  const { p, engine } = inStation(1);
  engine.echo = 0.18;
  engine.suiteSpread = 0.6;
  play(p, [{ hands: [at('open', 0.5, 0.5)], seconds: 0.3 }]);
  assert.equal(p.feedback.param, 'ROOM 49 · ECHO 18');
  assert.deepEqual(p.values.space, { chamber: 0.49, echo: 0.18, spread: 0.6 });
  assert.ok(!engine.calls.some(([op]) => op === 'setEcho' || op === 'setSuiteSpread'));
  const tapped = inStation(0, Object.assign(recordingEngine(), { cutoff: 1234.4, resonance: 2.345 })).p;
  assert.deepEqual(tapped.values.aperture, { cutoff: 1234, resonance: 2.35 });
});

test('SPECTRUM: the horizontal middle shapes partial 7 and turns the carrier to the sculpted wave', () => {
  const { p, engine } = inStation(2);
  assert.deepEqual(p.partials, engine.sculpt.slice(0, 12), 'the engine\'s partials were taken at bind');
  withHand(p, { sx: 0.5, py: 0.25 });
  coarsePlay(p);
  const [[op, list], voice] = engine.calls;
  assert.equal(op, 'setSculpt');
  assert.equal(list.length, 12);
  assert.equal(list[6], 0.75);
  assert.deepEqual(voice, ['setVoice', 0, { on: true, wave: 'sculpt' }]);
  assert.deepEqual(p.values.spectrum, { partial: 7, amplitude: 0.75 });
  assert.notEqual(list, p.partials, 'the engine gets a copy');
});

test('NODES coarse play: chords by pose over the A aeolian at 432 Hz', () => {
  assert.equal(SCALE.length, 21);
  assert.equal(midiToFreq(69), 432);
  const cases = [
    ['open', [[288.33, -0.38], [432, 0], [576.65, 0.38]]],
    ['point', [[288.33, 0], null, null]],
    ['thumb', [[576.65, 0], null, null]],
    ['fist', [[288.33, -0.38], [432, 0], [576.65, 0.38]]],
  ];
  for (const [pose, want] of cases) {
    const { p, engine } = inStation(3);
    withHand(p, {}, pose);
    p.signals.pitch = 0.5;
    coarsePlay(p);
    const voices = engine.calls.filter((c) => c[0] === 'setVoice').map(([, i, patch]) => [i, patch]);
    assert.equal(voices.length, 3, pose);
    want.forEach((w, i) => {
      const patch = voices[i][1];
      if (w === null) assert.deepEqual(patch, { on: false }, `${pose} voice ${i}`);
      else assert.deepEqual([patch.on, patch.freq, patch.pan], [true, ...w], `${pose} voice ${i}`);
    });
    assert.equal(p.note.word, (CHORDS[pose] || CHORDS.open).word);
  }
});

test('NODES with two hands whose span is 0.5 sets an 8.5 Hz binaural beat; a bound partner follows at its interval', () => {
  const { p, engine } = inStation(3);
  const steps = [{ hands: [at('open', 0.25, 0.5), at('open', 0.75, 0.5)], seconds: 0.3 }];
  play(p, steps);
  assert.deepEqual(engine.calls.filter((c) => c[0].startsWith('setBeat')).slice(-2), [['setBeatMode', 'binaural'], ['setBeat', 8.5]]);
  assert.equal(p.values.nodes.beat, 8.5);
  // The left hand closes: BIND, the last voice follows the primary's note.
  play(p, [{ hands: [at('fist', 0.25, 0.5), at('open', 0.75, 0.5)], seconds: 0.5 }], { startMs: 3000 });
  assert.equal(p.relation, 'BIND');
  const last = engine.calls.filter((c) => c[0] === 'setVoice' && c[1] === 2).pop()[2];
  assert.equal(last.pan, 0);
  assert.ok(Math.abs(last.freq - Math.round(p.note.freq * p.bindRatio * 100) / 100) < 1e-9);
});

test('NODES pinched: the finger names the voice, the hand places it', () => {
  const { p, engine } = inStation(3);
  // The thumb grips (index contact 0.76) and touches the middle finger harder (0.88).
  const lm = poseHand(at('open', 0.5, 0.25, { touch: { finger: 'middle', gap: 0.2 } }));
  const size = 0.16;
  const away = { x: lm[8].x - lm[4].x, y: lm[8].y - lm[4].y };
  const len = Math.hypot(away.x, away.y);
  lm[8] = { x: lm[4].x + (away.x / len) * 0.24 * size, y: lm[4].y + (away.y / len) * 0.24 * size, z: 0 };
  play(p, [{ hands: [lm], seconds: 0.3 }]);
  assert.equal(p.selectedNode, 1);
  const [, index, patch] = engine.calls.filter((c) => c[0] === 'setVoice').pop();
  assert.equal(index, 1);
  assert.equal(patch.freq, Math.round(midiToFreq(SCALE[10]) * 100) / 100);
  assert.match(p.readout(), /^PINCH 76% — NODES · N2 — 288\.3 HZ · BODY \d+$/);
});

test('a fast pass in NODES strikes one accent at most every 0.42 s, and only while engaged', () => {
  for (const engaged of [true, false]) {
    const { p, engine } = inStation(3, recordingEngine({ engaged }));
    // Up and down (no swipe) at up to 4.7 units a second for 1.2 s.
    play(p, [{ hands: (k) => [at('open', 0.5, 0.3 + 0.6 * Math.abs(Math.sin(k * Math.PI * 3)))], seconds: 1.2 }]);
    const strikes = engine.calls.filter((c) => c[0] === 'strike');
    if (!engaged) assert.equal(strikes.length, 0);
    else assert.ok(strikes.length >= 2 && strikes.length <= 3, `strikes ${strikes.length}`);
  }
});

test('without an engine the station values still change', () => {
  const p = new HandProtocol();
  p.enterStation(0);
  play(p, [{ hands: [pinched(0.9, 0.5)], seconds: 0.3 }]);
  assert.equal(p.values.aperture.resonance > 5, true);
});

test('a bound partner keeps within two octaves of the primary: its ratio is clamped to 0.25…4', () => {
  const rows = [
    // [label, primary (first seen), partner fist, ratio]: the partner's scale note over the primary's.
    ['a partner far below', at('thumb', 0.9, 0.5), at('fist', 0.1, 0.5), 0.25],
    ['a partner far above', at('open', 0.1, 0.5), at('fist', 0.9, 0.5), 4],
  ];
  for (const [label, primary, partner, ratio] of rows) {
    const { p, engine } = inStation(3);
    play(p, [{ hands: [primary], seconds: 0.3 }]);
    play(p, [{ hands: [primary, partner], seconds: 0.5 }], { startMs: 2000 });
    assert.equal(p.relation, 'BIND', label);
    assert.equal(p.bindRatio, ratio, label);
    const last = engine.calls.filter((c) => c[0] === 'setVoice' && c[1] === 2).pop()[2];
    assert.equal(last.freq, Math.round(p.note.freq * ratio * 100) / 100, label);
  }
});
