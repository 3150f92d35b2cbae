import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mulberry32 } from '../../../web/src/util/seeded.js';
import { layoutField, breathEnvelope, breathReadout, stepField, exciteField, carriedHref } from '../../../web/src/pages/enter-field.js';

test('the layout: spaced nodes inside the margins, two nearest links each pair once, the carrier nearest its point', () => {
  for (const [W, H, seed] of [[1440, 900, 1], [1100, 660, 2], [390, 844, 3]]) {
    const { nodes, links, carrier } = layoutField(W, H, mulberry32(seed));
    assert.equal(nodes.length, Math.round((W * H) / 26000), `${W}×${H} finds room for every node`);
    for (const [i, a] of nodes.entries()) {
      assert.ok(a.x >= 20 && a.x <= W - 20 && a.y >= 20 && a.y <= H - 20);
      assert.ok(a.base >= 0.25 && a.base < 1 && a.drift >= 0.5 && a.drift < 1.4 && a.phase >= 0 && a.phase < 6.2832);
      for (const b of nodes.slice(i + 1)) assert.ok(Math.hypot(a.x - b.x, a.y - b.y) > 72);
    }
    const dist = (i, j) => Math.hypot(nodes[i].x - nodes[j].x, nodes[i].y - nodes[j].y);
    const nearest = (i) => nodes.map((_, j) => j).filter((j) => j !== i && dist(i, j) < 260).sort((p, q) => dist(i, p) - dist(i, q)).slice(0, 2);
    const keys = links.map(([i, j]) => `${Math.min(i, j)}:${Math.max(i, j)}`);
    assert.equal(new Set(keys).size, links.length, 'each pair once');
    for (const [i, j] of links) assert.ok(nearest(i).includes(j) || nearest(j).includes(i));
    for (const i of nodes.keys()) for (const j of nearest(i)) assert.ok(keys.includes(`${Math.min(i, j)}:${Math.max(i, j)}`));
    const toCarrier = (i) => Math.hypot(nodes[i].x - 0.62 * W, nodes[i].y - 0.36 * H);
    assert.ok(nodes.every((_, i) => toCarrier(carrier) <= toCarrier(i)));
  }
});

test('the wanted count rounds halves up: under 13000 square pixels no node and no carrier', () => {
  for (const [W, H, count] of [[120, 100, 0], [129, 100, 0], [130, 100, 1], [0, 0, 0]]) {
    const f = layoutField(W, H, mulberry32(9));
    assert.equal(f.nodes.length, count, `${W}×${H}`);
    assert.equal(f.carrier, count ? 0 : -1);
    assert.deepEqual(f.links, []);
  }
});

test('the resting breath: 4 s in, 6 s out, smoothed; the readout names the half and v', () => {
  const rows = [[0, 0, 'IN 0.00'], [2, 0.5, 'IN 0.50'], [3.999, 1, 'IN 1.00'], [4, 1, 'EX 1.00'], [7, 0.5, 'EX 0.50'], [10, 0, 'IN 0.00'], [13, 0.84375, 'IN 0.84'], [14.5, 0.98032, 'EX 0.98']];
  for (const [t, v, text] of rows) {
    const env = breathEnvelope(t);
    assert.ok(Math.abs(env.v - v) < 1e-5, `${t}: ${env.v}`);
    assert.equal(breathReadout(env), text, `${t}`);
  }
});

test('a press excites the nodes within 200 px, capped at 1; a frame eases them and leans them away', () => {
  const at = (x) => ({ x, y: 0, phase: 0, drift: 1, base: 0.5, ex: 0, ox: 0, oy: 0 });
  const nodes = [at(0), at(110), at(199), at(200)];
  exciteField(nodes, 0, 0);
  assert.deepEqual(nodes.map((a) => Number(a.ex.toFixed(4))), [1, Number((1.2 * Math.exp(-1)).toFixed(4)), Number((1.2 * Math.exp(-((199 / 110) ** 2))).toFixed(4)), 0]);
  const one = [at(100)];
  stepField(one, 0.05, 0, { x: 0, y: 0 });
  assert.ok(Math.abs(one[0].ex - 0.05 * 0.55 * Math.exp(-((100 / 130) ** 2))) < 1e-12);
  assert.ok(one[0].ox > 0, 'away from the pointer');
  assert.ok(Math.abs(one[0].phase - 0.011) < 1e-12);
  const far = [{ ...at(0), ex: 1 }];
  stepField(far, 0.05, 1, { x: -1e4, y: -1e4 });
  assert.ok(Math.abs(far[0].ex - 0.95) < 1e-9, 'excitation fades with the pointer far away');
});

test('the doors carry profile and observe, and nothing else of the page', () => {
  const base = 'http://localhost/enter.html';
  const rows = [
    ['index.html?generate=repos', '?profile=web-demo&observe=performance&x=1', 'http://localhost/index.html?generate=repos&profile=web-demo&observe=performance'],
    ['library.html', '', 'http://localhost/library.html'],
    ['index.html?session=dr-stone&profile=full', '?profile=player', 'http://localhost/index.html?session=dr-stone&profile=player'],
  ];
  for (const [href, search, want] of rows) assert.equal(carriedHref(href, search, base), want);
});
