import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PROVENANCE, provenanceTier } from '../../../web/src/catalogue/provenance.js';

test('the six provenance tiers', () => {
  assert.deepEqual(Object.values(PROVENANCE).map((t) => [t.key, t.tag]), [
    ['physics', 'PHYSICS'], ['provenance', 'PROVENANCE'], ['entrainment', 'ENTRAINMENT'],
    ['tradition', 'TRADITION'], ['measurement', 'MEASUREMENT'], ['orientation', 'ORIENTATION'],
  ]);
  assert.equal(PROVENANCE.measurement.caveat, 'observed on this device · nothing recorded, nothing leaves it');
  assert.equal(provenanceTier('physics'), PROVENANCE.physics);
  for (const key of ['nope', 'toString', null]) assert.equal(provenanceTier(key), null);
  assert.ok(Object.isFrozen(PROVENANCE) && Object.isFrozen(PROVENANCE.physics));
});
