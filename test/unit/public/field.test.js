import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dipoleField, traceLine, drawDipoleField } from '../../../web/src/public/field.js';

test('the dipole field points from the positive pole to the negative one, mirrored across the axis', () => {
  const mid = dipoleField(0, 0, 1);
  assert.ok(mid.fx < 0 && Math.abs(mid.fy) < 1e-12, 'between the poles it runs from +d towards -d');
  const up = dipoleField(0.3, 0.7), down = dipoleField(0.3, -0.7);
  assert.ok(Math.abs(up.fx - down.fx) < 1e-12 && Math.abs(up.fy + down.fy) < 1e-12);
  assert.ok(Number.isFinite(dipoleField(1, 0).fx), 'on a pole the field stays finite');
});

test('a field line leaves one pole and ends at the other, or at the edge of the drawing', () => {
  for (const [a, end] of [[2, 'pole'], [-2.5, 'pole'], [Math.PI, 'pole'], [0.5, 'edge'], [-1, 'edge']]) {
    const pts = traceLine(1 + 0.05 * Math.cos(a), 0.05 * Math.sin(a), { d: 1 });
    const [x, y] = pts.at(-1);
    if (end === 'pole') assert.ok(Math.hypot(x + 1, y) < 0.05, `angle ${a} ends at ${x}, ${y}`);
    else assert.ok(Math.max(Math.abs(x), Math.abs(y)) > 4 && pts.length < 600, `angle ${a} ends at ${x}, ${y}`);
    assert.ok(pts.every(([px, py]) => Number.isFinite(px) && Number.isFinite(py)));
  }
});

test('the hero draws every line into one stroked path inside its canvas', () => {
  const calls = [];
  const ctx = new Proxy({}, {
    get: (_, name) => (...args) => calls.push([name, ...args]),
    set: (_, name, value) => { calls.push([`=${String(name)}`, value]); return true; },
  });
  drawDipoleField(ctx, 400, 300, 3, { lines: 6 });
  assert.equal(calls.filter(([n]) => n === 'moveTo').length, 6);
  assert.equal(calls.filter(([n]) => n === 'stroke').length, 1);
  assert.equal(calls.at(-1)[0], 'stroke');
  const pts = calls.filter(([n]) => n === 'lineTo' || n === 'moveTo');
  assert.ok(pts.every(([, x, y]) => x >= -400 && x <= 800 && y >= -300 && y <= 600));
});
