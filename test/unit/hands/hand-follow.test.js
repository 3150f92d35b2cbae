import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandFollow } from '../../../web/src/hands/hand-follow.js';

// A phrase moving from (0.2, 0.5) to (0.8, 0.5) over 2 s.
const phrase = { id: 'ph-1', station: 'space', duration: 2, generations: 1, points: [
  { t: 0, x: 0.2, y: 0.5 }, { t: 2, x: 0.8, y: 0.5 },
] };
const handAt = (sx, py) => ({ primary: { m: { sx, py } } });

// Follows a 2.5 s phrase at 64 updates a second (exact binary times, so 55 % is exactly 88 of
// 160 updates); `offset(t)` is how far below the target the hand is.
const long = { ...phrase, duration: 2.5, points: [{ t: 0, x: 0.2, y: 0.5 }, { t: 2.5, x: 0.8, y: 0.5 }] };
function follow(offset) {
  const f = new HandFollow();
  assert.equal(f.start(long, 8), true);
  let frame;
  for (let i = 0; i <= 160; i++) {
    const t = i / 64;
    const x = 0.2 + 0.6 * t / 2.5;
    const off = offset(t);
    frame = f.update(off === null ? { primary: null } : handAt(x, 0.5 + off), 8 + t);
  }
  return { f, frame };
}

test('a hand within 0.16 for 55 % of the time traces the phrase and earns a reward; 54 % drifts', () => {
  const traced = follow((t) => (t <= 88 / 64 ? 0.05 : 0.4));
  assert.equal(traced.frame.verdict, 'traced');
  assert.equal(traced.f.pendingReward, true);
  assert.equal(traced.frame.accuracy, 0.55);
  const drifted = follow((t) => (t <= 87 / 64 ? 0.05 : 0.4));
  assert.equal(drifted.frame.accuracy, 87 / 160);
  assert.equal(drifted.frame.verdict, 'drifted');
  assert.equal(drifted.f.pendingReward, false);
});

test('the target moves at the recorded tempo; closeness rises on the path and falls without a hand', () => {
  const f = new HandFollow();
  f.start(phrase, 0);
  let fr = f.update(handAt(0.2, 0.5), 0);
  assert.deepEqual(fr.target, { x: 0.2, y: 0.5 });
  fr = f.update(handAt(0.5, 0.5), 1);
  assert.ok(Math.abs(fr.target.x - 0.5) < 1e-9);
  assert.equal(fr.closeness, 0.4375, 'a quarter of the way toward 1, twice');
  assert.equal(fr.progress, 0.5);
  fr = f.update({ primary: null }, 1.05);
  assert.equal(fr.closeness, 0.328125);
  fr = f.update(handAt(0.53 + 0.16 + 0.13, 0.5), 1.1);
  assert.ok(Math.abs(fr.closeness - (0.328125 + (0.5 - 0.328125) / 4)) < 0.01, 'off the path, toward its nearness');
});

test('the verdict stays 2.6 s, then the follow clears; a missing phrase does not start', () => {
  const f = new HandFollow();
  assert.equal(f.start(null, 0), false);
  assert.equal(f.start({ points: [] }, 0), false);
  assert.equal(f.update(handAt(0.5, 0.5), 0), null);
  f.start(phrase, 0);
  f.update(handAt(0.2, 0.5), 2);
  assert.equal(f.running, false);
  const shown = f.update(null, 4.5);
  assert.deepEqual([shown.active, shown.verdict, shown.progress, shown.closeness], [false, 'drifted', 1, 0]);
  assert.equal(f.update(null, 4.7), null);
  assert.equal(f.verdict, null);
});
