import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  HAND_CONNECTIONS, handMetrics, classifyHandPose, inferMudra, observeHand, strongestContact,
} from '../../../web/src/hands/hand-pose.js';
import { poseHand, hand, POSES } from '../../support/hand-fixture.js';

const sorted = (...lms) => lms.map(observeHand).sort((a, b) => a.m.sx - b.m.sx);

test('the skeleton is 21 frozen bones over the 21 landmarks', () => {
  assert.equal(HAND_CONNECTIONS.length, 21);
  assert.ok(Object.isFrozen(HAND_CONNECTIONS) && Object.isFrozen(HAND_CONNECTIONS[0]));
  assert.deepEqual([...new Set(HAND_CONNECTIONS.flat())].sort((a, b) => a - b), [...Array(21).keys()]);
});

test('pose words and mudras of posed hands, at any place, size, rotation and handedness', () => {
  const placements = [
    {},
    { palm: [0.2, 0.7], size: 0.09 },
    { palm: [0.8, 0.3], size: 0.25, rotation: 0.5 },
    { handedness: 'left', rotation: -0.4 },
  ];
  const rows = [
    // [hands, pose word of the first hand, mudra]
    [[{ pose: 'open' }], 'open', null],
    [[{ pose: 'fist' }], 'fist', null],
    [[{ pose: 'thumb' }], 'thumb', null],
    [[{ pose: 'point' }], 'point', null],
    [[{ pose: 'L' }], 'L', null],
    [[{ pose: 'peace' }], 'peace', null],
    [[{ pose: 'three' }], 'three', null],
    // A relaxed half-closed hand is neither a fist nor open.
    [[{ pose: 'claw' }], 'claw', null],
    // Index and pinky raised count as two fingers: peace, not L.
    [[{ pose: 'horns' }], 'peace', null],
    // A firm index pinch with the other three fingers long is FOCUS.
    [[{ pose: 'open', touch: { finger: 'index', gap: 0.05 } }], 'open', 'M-01'],
    // A loose pinch is not.
    [[{ pose: 'open', touch: { finger: 'index', gap: 0.3 } }], 'open', null],
    // Two open hands close together are UNION; apart, or one closed, they are not.
    [[{ pose: 'open', palm: [0.46, 0.5] }, { pose: 'open', palm: [0.54, 0.5] }], 'open', 'M-02'],
    [[{ pose: 'open', palm: [0.3, 0.5] }, { pose: 'open', palm: [0.7, 0.5] }], 'open', null],
    [[{ pose: 'open', palm: [0.46, 0.5] }, { pose: 'fist', palm: [0.54, 0.5] }], 'open', null],
  ];
  for (const place of placements) {
    for (const [hands, word, code] of rows) {
      const obs = sorted(...hands.map((h) => poseHand({ ...h, ...place, palm: hands.length > 1 ? h.palm : place.palm ?? h.palm })));
      const label = `${JSON.stringify(hands)} at ${JSON.stringify(place)}`;
      assert.equal(obs[0].pose, word, label);
      assert.equal(inferMudra(obs).code, code, label);
    }
  }
});

test('FOCUS commits above 0.58: a pinch of focus 0.55 names no mudra, one of 0.60 names M-01', () => {
  const open = observeHand(hand('open'));
  // Three long fingers: focus = (pinch − 0.58) / 0.30.
  const withFocus = (f) => ({ ...open, m: { ...open.m, pinch: 0.58 + 0.30 * f } });
  assert.equal(inferMudra([withFocus(0.55)]).code, null);
  assert.deepEqual(inferMudra([withFocus(0.60)]), { code: 'M-01', confidence: inferMudra([withFocus(0.60)]).confidence, meaning: 'FOCUS' });
  assert.ok(Math.abs(inferMudra([withFocus(0.60)]).confidence - 0.60) < 1e-9);
});

test('metrics: palm in the mirrored square, openness of a fist and a spread hand, pinch by the thumb gap', () => {
  const m = handMetrics(hand('open', { palm: [0.3, 0.6], size: 0.2 }));
  assert.ok(Math.abs(m.sx - 0.3) < 1e-9 && Math.abs(m.py - 0.6) < 1e-9);
  assert.ok(Math.abs(m.size - 0.2) < 1e-5);
  assert.ok(Math.abs(m.openness - 1.55) < 0.1, `open ${m.openness}`);
  assert.ok(Math.abs(handMetrics(hand('fist')).openness - 0.75) < 0.1);
  for (const [gap, pinch] of [[0.1, 1], [0.16, 1], [0.33, 0.5], [0.5, 0], [0.7, 0]]) {
    const got = handMetrics(hand('open', { touch: { finger: 'index', gap } })).pinch;
    assert.ok(Math.abs(got - pinch) < 1e-4, `gap ${gap}: ${got}`);
  }
});

test('the finger contact is the strongest one, and a fist reads none', () => {
  const cases = [
    [{ pose: 'open', touch: { finger: 'ring', gap: 0.1 } }, 'ring'],
    [{ pose: 'open', touch: { finger: 'pinky', gap: 0.2 } }, 'pinky'],
    [{ pose: 'open' }, null],
    [{ pose: 'fist', touch: { finger: 'index', gap: 0.05 } }, null],
  ];
  for (const [spec, finger] of cases) assert.equal(strongestContact(observeHand(poseHand(spec))).finger, finger, JSON.stringify(spec));
  // The index pinching harder wins over a pinky that also touches.
  const lm = hand('open', { touch: { finger: 'index', gap: 0.1 } });
  lm[20] = { x: lm[4].x + 0.2 * 0.16, y: lm[4].y, z: 0 };
  assert.equal(strongestContact(observeHand(lm)).finger, 'index');
  assert.deepEqual(strongestContact(null), { finger: null, contact: 0 });
});

test('classification thresholds at their edges', () => {
  assert.equal(classifyHandPose([0.96, 0.8, 0.8, 0.8, 0.8]), 'thumb');
  assert.equal(classifyHandPose([0.95, 0.8, 0.8, 0.8, 0.8]), 'fist');
  assert.equal(classifyHandPose([0.5, 1.05, 0.81, 0.81, 0.81]), 'claw');
  assert.equal(classifyHandPose([0.5, 1.06, 0.81, 0.81, 0.81]), 'point');
  assert.equal(classifyHandPose([0.5, 0.9, 1.2, 1.2, 1.2]), 'three');
  assert.ok(POSES.open.length === 5);
});
