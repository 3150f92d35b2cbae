import { test } from 'node:test';
import assert from 'node:assert/strict';
import { catalogueFieldPresentation, clampRailWidth, initialShelfOpen } from '../../../web/src/catalogue/library-flow.js';

test('catalogueFieldPresentation', () => {
  assert.deepEqual({ ...catalogueFieldPresentation({ session: null }) }, { visible: false, phase: 'FREE', guidance: '', name: '', meta: '' });
  const cases = [
    [{ session: { code: 'CF-01' }, engaged: true, adapted: true }, { visible: true, phase: 'LIVE', guidance: 'SHAPED FROM BASE · ALL LENSES OPEN', name: 'UNTITLED FIELD', meta: 'CF-01' }],
    [{ session: { name: 'Aube', code: 'CF-01', meta: '12 MIN' }, engaged: true }, { visible: true, phase: 'LIVE', guidance: 'BASE FIELD · ALL LENSES OPEN', name: 'Aube', meta: 'CF-01 · 12 MIN' }],
    [{ session: { name: 'Aube' }, pending: true, engaged: true }, { visible: true, phase: 'STAGED', guidance: 'BASE FIELD · ALL LENSES OPEN', name: 'Aube', meta: '' }],
    [{ session: { name: 'Aube', meta: 'M' }, pending: true }, { visible: true, phase: 'STAGED', guidance: 'ENGAGE TO HEAR', name: 'Aube', meta: 'M' }],
    [{ session: {} }, { visible: true, phase: 'STANDBY', guidance: 'ENGAGE TO HEAR', name: 'UNTITLED FIELD', meta: '' }],
  ];
  for (const [input, want] of cases) assert.deepEqual({ ...catalogueFieldPresentation(input) }, want);
});

test('clampRailWidth and initialShelfOpen', () => {
  const cases = [['', 300], [null, 300], ['900', 640], ['wide', 300], [100, 220], [' 400 ', 400], [undefined, 300], [NaN, 300]];
  for (const [v, want] of cases) assert.equal(clampRailWidth(v, 220, 640, 300), want, String(v));
  assert.equal(initialShelfOpen('SIGNALS'), true);
  assert.equal(initialShelfOpen('SAVED'), false);
  assert.equal(initialShelfOpen('SAVED', true), true);
  assert.equal(initialShelfOpen('ROOMS', true), false);
});
