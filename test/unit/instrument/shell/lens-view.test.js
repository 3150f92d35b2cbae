import test from 'node:test';
import assert from 'node:assert/strict';
import { createLensView, chordPokeAt } from '../../../../web/src/instrument/shell/lens-view.js';

const near = (a, b) => Math.abs(a - b) < 1e-9;

test('a chord leaves its poke at its own place in the middle of the aperture', () => {
  const geo = { W: 1000, H: 500 };
  for (const [index, x, y] of [[0, 352, 208], [1, 500, 330], [3, 396, 174]]) {
    const at = chordPokeAt(index, geo);
    assert.ok(near(at.x, x) && near(at.y, y), `chord ${index}: ${at.x}, ${at.y}`);
  }
  for (let index = 0; index < 64; index++) {
    const { x, y } = chordPokeAt(index, geo);
    assert.ok(x >= 300 && x < 700 && y >= 150 && y < 350, `chord ${index} off the middle`);
  }
});

test('the view adds a chord poke at the aperture size of the moment, which then ages out', () => {
  const aperture = { geo: { W: 1000, H: 500 } };
  const view = createLensView({ doc: null, lenses: [], aperture, parts: {}, guard: (_, fn) => fn() });
  view.addChordPoke(1);
  aperture.geo = { W: 2000, H: 1000 };
  view.addChordPoke(1);
  assert.deepEqual(view.pokes.map((p) => [p.x, Math.round(p.y)]), [[500, 330], [1000, 660]]);
  view.step(2);
  assert.equal(view.pokes.length, 2);
  view.step(0.6);
  assert.equal(view.pokes.length, 0);
});
