// The HANDMADE aperture's texts and tap areas stand apart from one another, from the stations
// and from the sensor's iris in every state the walk reaches, measured from the boxes the page
// really draws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { walkHandmade } from '../support/handmade-layout-walk.js';

const SIZES = [[600, 480], [900, 700], [1100, 660], [1440, 900]];

test(`at ${SIZES.map(([w, h]) => `${w} × ${h}`).join(', ')} no text or tap area lies over another or over a station`, { timeout: 240000 }, async () => {
  const { counts, all } = await walkHandmade(SIZES);
  // The walk reached every state it names at every size.
  assert.equal(counts.length, 12 * SIZES.length);
  assert.deepEqual(all, []);
});
