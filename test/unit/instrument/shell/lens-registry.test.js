import test from 'node:test';
import assert from 'node:assert/strict';
import { LENS_SLOTS, HIDDEN_LENS, ORBITAL_INDEX, lensList } from '../../../../web/src/instrument/shell/lens-registry.js';

// A lens index is stored by recipes, experiences and catalogue entries: each slot must hold its own lens.
test('thirteen slots, each holding the lens of its id and name, in a fresh list', () => {
  const lenses = lensList();
  assert.equal(lenses.length, 13);
  LENS_SLOTS.forEach((slot, index) => {
    assert.equal(slot.id, `L·${String(index + 1).padStart(2, '0')}`);
    assert.deepEqual([lenses[index].id, lenses[index].name], [slot.id, slot.name]);
    assert.equal(typeof lenses[index].render, 'function', slot.name);
  });
  assert.equal(LENS_SLOTS[HIDDEN_LENS].name, 'MAGNETIC');
  assert.equal(LENS_SLOTS[HIDDEN_LENS].rail, false);
  assert.equal(LENS_SLOTS[ORBITAL_INDEX].name, 'ORBITAL');
  assert.notEqual(lensList(), lenses);
});
