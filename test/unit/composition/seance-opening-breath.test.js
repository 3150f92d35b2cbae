import { test } from 'node:test';
import assert from 'node:assert/strict';
import { composeSeance, UNREAD } from '../../../web/src/composition/seance.js';

// A respiration read with confidence 0.35 or more sets the first breath station's cycle to
// 60 / breaths per minute, held within 6..14 s, keeping the station's proportions.
test('the opening breath: the confidence threshold and both clamps of the cycle', () => {
  const rows = [
    // [respiration, confidence, cycle of the first station]; sommeil opens on 4/0/6 (10 s).
    [5, 0.35, 12], [5, 0.3499, 10], [5, 0.34, 10], [5, 0.45, 12], [5, 1, 12], [5, 0, 10],
    [60 / 14, 0.6, 14], [4.5, 0.6, 60 / 4.5], [4, 0.6, 14], [3.75, 0.6, 14], [1, 0.6, 14],
    [10, 0.6, 6], [9, 0.6, 60 / 9], [12, 0.6, 6], [60 / 5, 0.6, 6], [30, 0.6, 6],
    [0, 0.9, 10], [null, 0.9, 10],
  ];
  for (const [respiration, respConfidence, cycle] of rows) {
    const [b0] = composeSeance('sommeil', 20, { ...UNREAD, respiration, respConfidence }).breath;
    const label = `${respiration} bpm at ${respConfidence}`;
    assert.ok(Math.abs(b0.inhale + b0.hold + b0.exhale - cycle) < 1e-9, `${label}: ${b0.inhale + b0.hold + b0.exhale} s, not ${cycle}`);
    assert.ok(Math.abs(b0.exhale / b0.inhale - 1.5) < 1e-9 && b0.hold === 0, label);
  }
  // Every member of the station scales, the hold too; the later stations stay as written.
  const immobile = composeSeance('immobile', 20, { ...UNREAD, respiration: 10, respConfidence: 0.35 }).breath;
  const k = 6 / 14;
  assert.deepEqual(immobile.map((s) => [s.inhale, s.hold, s.exhale].map((x) => Number(x.toFixed(9)))), [
    [5 * k, 2 * k, 7 * k].map((x) => Number(x.toFixed(9))), [6, 3, 9],
  ]);
});
