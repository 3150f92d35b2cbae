import { test } from 'node:test';
import assert from 'node:assert/strict';
import { breathTierClass } from '../../../web/src/pages/breath-cards.js';
import { ENTRANCE_GROUPS } from '../../../web/src/pages/entrance.js';

test('breath tiers: research in copper, experiential or advanced in iron, else plain', () => {
  const rows = [['research', 'tier-research'], ['research · advanced', 'tier-research'], ['tradition · experiential', 'tier-experiential'],
    ['advanced', 'tier-experiential'], ['practice', ''], [undefined, '']];
  for (const [tier, cls] of rows) assert.equal(breathTierClass(tier), cls, String(tier));
});

test('five intention groups, each naming lens doors that exist (MAGNETIC has none)', () => {
  assert.equal(ENTRANCE_GROUPS.length, 5);
  for (const g of ENTRANCE_GROUPS) {
    assert.ok(g.doors.length >= 3);
    assert.ok(g.doors.every((i) => Number.isInteger(i) && i >= 0 && i <= 12 && i !== 5));
  }
});
