// The enter page's standby field, its pure parts: the constellation a window and a random
// source lay out, the resting breath (4 s in, 6 s out), one frame's drift and the pointer's
// excitation. Nothing sounds and nothing here touches the page.

export const CARRIER_LABEL = '136.10 Hz';
export const BLOOM_SECONDS = 8;
const AREA_PER_NODE = 26000;
const EDGE = 20;
const SPACING = 72;
const TRIES_PER_NODE = 40;
const LINK_REACH = 260;

/** Nodes at least 72 px apart and 20 px from the edges, each linked to its two nearest; the carrier nearest (0.62 W, 0.36 H). */
export function layoutField(W, H, random = Math.random) {
  const nodes = [];
  const links = [];
  let carrier = -1;
  const want = Math.round((W * H) / AREA_PER_NODE);
  for (let n = 0, tries = 0; n < want && tries < want * TRIES_PER_NODE; tries++) {
    const x = EDGE + random() * (W - 2 * EDGE);
    const y = EDGE + random() * (H - 2 * EDGE);
    let ok = true;
    for (let k = 0; k < nodes.length && ok; k++) ok = Math.hypot(nodes[k].x - x, nodes[k].y - y) > SPACING;
    if (!ok) continue;
    nodes.push({ x, y, phase: random() * 6.2832, drift: 0.5 + random() * 0.9, base: 0.25 + random() * 0.75, ex: 0, ox: 0, oy: 0 });
    n++;
  }
  const seen = new Set();
  nodes.forEach((a, i) => {
    nodes.map((b, j) => ({ j, d: Math.hypot(a.x - b.x, a.y - b.y) }))
      .filter((e) => e.j !== i && e.d < LINK_REACH)
      .sort((p, q) => p.d - q.d).slice(0, 2)
      .forEach((e) => {
        const key = `${Math.min(i, e.j)}:${Math.max(i, e.j)}`;
        if (!seen.has(key)) { seen.add(key); links.push([i, e.j]); }
      });
  });
  let best = Infinity;
  nodes.forEach((a, i) => {
    const d = Math.hypot(a.x - 0.62 * W, a.y - 0.36 * H);
    if (d < best) { best = d; carrier = i; }
  });
  return { nodes, links, carrier };
}

/** The resting breath at t seconds: v rises over 4 s and falls over 6 s, smoothed. */
export function breathEnvelope(t) {
  const p = t % 10;
  const u = p < 4 ? p / 4 : 1 - (p - 4) / 6;
  return { v: u * u * (3 - 2 * u), inhale: p < 4 };
}

export const breathReadout = (env) => (env.inhale ? 'IN ' : 'EX ') + env.v.toFixed(2);

/** One frame: each node drifts with the breath and leans away from the pointer it is excited by. */
export function stepField(nodes, dt, v, point) {
  for (const a of nodes) {
    a.phase += 0.22 * dt;
    const m = a.drift * (0.6 + 0.4 * v);
    const dx = a.x - point.x, dy = a.y - point.y, d = Math.hypot(dx, dy) || 1;
    a.ex += (0.55 * Math.exp(-(d * d) / (130 * 130)) - a.ex) * 0.05;
    const tx = Math.cos(a.phase) * m + (dx / d) * 7 * a.ex, ty = Math.sin(0.9 * a.phase) * m + (dy / d) * 7 * a.ex;
    a.ox += (tx - a.ox) * 0.06;
    a.oy += (ty - a.oy) * 0.06;
  }
}

/** A press excites every node within 200 px, most near it; excitation is capped at 1. */
export function exciteField(nodes, x, y) {
  for (const a of nodes) {
    const d = Math.hypot(a.x - x, a.y - y);
    if (d < 200) a.ex = Math.min(1, a.ex + Math.exp(-(d * d) / (110 * 110)) * 1.2);
  }
}

/** A door's link with the page's `profile` and `observe` keys carried into it. */
export function carriedHref(href, search, base) {
  const here = new URLSearchParams(search);
  const url = new URL(href, base);
  for (const k of ['profile', 'observe']) if (here.has(k)) url.searchParams.set(k, here.get(k));
  return url.href;
}
