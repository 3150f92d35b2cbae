// The enter page: the doors carry the page's profile and observe keys, and a silent breathing
// constellation stands behind them. Nothing sounds here.
import {
  layoutField, breathEnvelope, breathReadout, stepField, exciteField, carriedHref, CARRIER_LABEL, BLOOM_SECONDS,
} from './enter-field.js';

const doc = document;
const win = window;
const canvas = doc.getElementById('field');
const ctx = canvas.getContext('2d');
const readout = doc.getElementById('breath-readout');
const still = Boolean(win.matchMedia && win.matchMedia('(prefers-reduced-motion: reduce)').matches);
let field = { nodes: [], links: [], carrier: -1 };
let W = 0;
let H = 0;
let dpr = 1;
let point = { x: -1e4, y: -1e4 };
const start = performance.now();
let last = start;
let frame = 0;

for (const a of doc.querySelectorAll('a[href^="index.html"], a[href^="library.html"], a[href^="vororuz.html"]')) {
  a.setAttribute('href', carriedHref(a.getAttribute('href'), win.location.search, win.location.href));
}

function layout() {
  dpr = Math.min(2, win.devicePixelRatio || 1);
  W = win.innerWidth;
  H = win.innerHeight;
  canvas.width = Math.round(W * dpr);
  canvas.height = Math.round(H * dpr);
  field = layoutField(W, H);
}

function draw(v, settle) {
  const { nodes, links, carrier } = field;
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.fillStyle = '#141218';
  ctx.fillRect(0, 0, W, H);
  for (const [i, j] of links) {
    const a = nodes[i], b = nodes[j];
    const alpha = (0.018 + (0.05 * v * (a.base + b.base)) / 2 + 0.1 * Math.max(a.ex, b.ex)) * settle;
    ctx.strokeStyle = `rgba(230,225,211,${alpha.toFixed(4)})`;
    ctx.beginPath();
    ctx.moveTo(a.x + a.ox, a.y + a.oy);
    ctx.lineTo(b.x + b.ox, b.y + b.oy);
    ctx.stroke();
  }
  nodes.forEach((a, i) => {
    const rgb = i === carrier ? '196,160,106' : a.base > 0.85 ? '111,160,140' : '230,225,211';
    const r = i === carrier ? 2.2 : 1.1;
    const bright = (0.05 + 0.3 * v * a.base + 0.55 * a.ex) * settle;
    const x = a.x + a.ox, y = a.y + a.oy;
    const g = ctx.createRadialGradient(x, y, 0, x, y, 6 * r);
    g.addColorStop(0, `rgba(${rgb},${(0.5 * bright).toFixed(4)})`);
    g.addColorStop(1, `rgba(${rgb},0)`);
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.arc(x, y, 6 * r, 0, 6.2832);
    ctx.fill();
    ctx.fillStyle = `rgba(${rgb},${Math.min(0.9, bright).toFixed(4)})`;
    ctx.fillRect(x - 0.5, y - 0.5, 1, 1);
  });
  if (carrier >= 0) {
    const c = nodes[carrier];
    ctx.font = '8px "IBM Plex Mono", monospace';
    ctx.fillStyle = `rgba(196,160,106,${(0.34 * settle * (0.5 + 0.5 * v)).toFixed(4)})`;
    ctx.fillText(CARRIER_LABEL, c.x + c.ox + 8, c.y + c.oy - 6);
  }
}

function step(now) {
  const dt = Math.min(0.05, (now - last) / 1000);
  last = now;
  const t = (now - start) / 1000;
  const env = breathEnvelope(t);
  stepField(field.nodes, dt, env.v, point);
  draw(env.v, Math.min(1, t / BLOOM_SECONDS));
  if (++frame % 12 === 0) readout.textContent = breathReadout(env);
  win.requestAnimationFrame(step);
}

const follow = (e) => { point = { x: e.clientX, y: e.clientY }; };
win.addEventListener('pointermove', follow);
win.addEventListener('pointerdown', (e) => exciteField(field.nodes, e.clientX, e.clientY));
win.addEventListener('resize', () => {
  layout();
  if (still) draw(0.5, 0.5);
});
layout();
win.__ULMA_ENTER__ = { nodes: () => field.nodes.length, carrier: () => field.carrier };
if (still) draw(0.5, 0.5);
else win.requestAnimationFrame(step);
