import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXPERIENCES, experienceById } from '../../../web/src/catalogue/experiences.js';
import { suiteById } from '../../../web/src/composition/suites.js';

const CHAMBERS = ['synth', 'glass', 'deep', 'grain', 'shimmer'];

test('each experience opens its lens over a suite of the library', () => {
  const rows = [
    // id, beat, carrier, suite, chamber, pitch, shimmer, lens
    ['deep-delta', 2, 136.1, 'berc-1', 'deep', -2, 0, 6],
    ['theta', 6, 136.1, 'noct-1', 'deep', -2, 0, 7],
    ['flow', 8, 141.27, 'valse-1', 'glass', 0, 0.2, 2],
    ['schumann', 7.83, 136.1, 'organ-1', 'grain', 0, 0.15, 5],
    ['concentration', 14, 144.72, 'etud-1', 'glass', 1, 0.3, 2],
    ['alpha', 10, 141.27, 'pedal-1', 'glass', 0, 0.15, 0],
    ['focus-beta', 20, 144.72, 'etud-1', 'glass', 2, 0.35, 2],
    ['gamma-40', 40, 183.58, 'etud-5', 'shimmer', 3, 0.45, 4],
    ['aigu', 6, 136.1, 'organ-1', 'shimmer', 0, 0.8, 3],
    ['manifestation', 6, 528, 'berc-1', 'grain', 0, 0.25, 0],
  ];
  assert.deepEqual(EXPERIENCES.map((x) => [x.id, x.beat, x.carrier, x.suiteId, x.chamber, x.pitch, x.shimmer, x.lens]), rows);
  for (const x of EXPERIENCES) {
    assert.ok(suiteById(x.suiteId), x.id);
    assert.ok(CHAMBERS.includes(x.chamber), x.id);
    assert.ok(Number.isInteger(x.lens) && x.lens >= 0 && x.lens <= 12, x.id);
    assert.ok(x.name && x.band && x.note, x.id);
  }
  // SCHUMANN opens L·06 MAGNETIC, the lens without a rail button or key.
  assert.equal(experienceById('schumann').lens, 5);
  assert.equal(experienceById('gamma-40').band, 'γ 40 Hz');
  assert.equal(experienceById('nope'), null);
  assert.ok(Object.isFrozen(EXPERIENCES) && Object.isFrozen(EXPERIENCES[0]));
});
