import { test } from 'node:test';
import assert from 'node:assert/strict';
import { breathTierClass } from '../../../web/src/pages/breath-cards.js';

test('breath tiers: research in copper, experiential or advanced in iron, else plain', () => {
  const rows = [['research', 'tier-research'], ['research · advanced', 'tier-research'], ['tradition · experiential', 'tier-experiential'],
    ['advanced', 'tier-experiential'], ['practice', ''], [undefined, '']];
  for (const [tier, cls] of rows) assert.equal(breathTierClass(tier), cls, String(tier));
});
