// The field the hands play in: the ground, the HOME mark, the marks, the constellation of stations
// or the station object in play, the station strip, the hands and the relation between two.
import { PIG, wash, star } from '../common.js';
import { STATIONS, STATION_FINGER, handMetrics, heldStation, heldPartials, heldNodes } from '../../hands/hand-protocol.js';
import { clamp } from '../../util/numbers.js';
import { handStationStripRects } from '../../hands/hand-navigation.js';
import { font, pct, TAU, stationColour, text, ring, line, fitSize, fittedText, stationGlyph, skeleton } from './handmade-draw.js';
import { topLayout, homeMarkAt, footLift, stripTop, stationRing } from './handmade-layout.js';
import { frameRoom } from './handmade-room.js';

export function background(ctx, w, h, t, amp) {
  ctx.fillStyle = PIG.void;
  ctx.fillRect(0, 0, w, h);
  const step = Math.max(46, Math.round(w / 15));
  ctx.strokeStyle = wash(PIG.ash, 0.065);
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let x = 0; x <= w; x += step) { ctx.moveTo(x + 0.5, 0); ctx.lineTo(x + 0.5, h); }
  for (let y = 0; y <= h; y += step) { ctx.moveTo(0, y + 0.5); ctx.lineTo(w, y + 0.5); }
  ctx.stroke();
  const p = (17 * t) % step;
  line(ctx, 0, h / 2 + 0.05 * p, w, h / 2 - 0.05 * p, PIG.amber, 0.07 + 0.12 * clamp(amp || 0));
}

export function homeMark(ctx, w, h, playing) {
  const { x, y } = homeMarkAt(w, h);
  const a = playing ? 0.9 : 0.45;
  ring(ctx, x, y, 20, PIG.ivory, a);
  line(ctx, x - 7, y, x + 7, y, PIG.ivory, a);
  line(ctx, x, y - 7, x, y + 7, PIG.ivory, a);
  text(ctx, 'HOME', x, y + 34, { align: 'center', color: PIG.ivoryDim, alpha: a, give: true, owner: 'home' });
  if (!playing) return;
  // Right-aligned to the edge where it would run past it.
  ctx.font = font(9);
  const past = x + ctx.measureText(HOME_HINT).width > w - 6;
  text(ctx, HOME_HINT, past ? w - 6 : x, y + 46, { color: PIG.amber, give: true, owner: 'home', align: past ? 'right' : 'left' });
}

export function marks(ctx, w, h, list) {
  const cx = 0.55 * w;
  const cy = 0.47 * h;
  const m = Math.min(w, h);
  (list || []).forEach((mark, i) => {
    const a = -0.55 * Math.PI + 0.34 * i;
    const x = cx + Math.cos(a) * 0.34 * m;
    const y = cy + Math.sin(a) * 0.30 * m;
    const id = mark && (mark.station || (mark.stationId));
    stationGlyph(ctx, typeof id === 'string' ? id : 'aperture', x, y, 13, stationColour(id), 0.32);
    text(ctx, `◆${i + 1}`, x, y + 22, { align: 'center', color: PIG.ivoryDim, alpha: 0.6, give: true });
  });
}

export const HOME_HINT = 'PINKY TO THUMB · OR TAP HERE';

export function constellation(ctx, w, h, protocol) {
  const narrow = w < 650;
  const heading = 'CHOOSE ONE SOUND OBJECT';
  const size = fitSize(ctx, heading, w - 24, 16, 10);
  ctx.font = font(size);
  const half = ctx.measureText(heading).width / 2;
  // Below the tabs where they fold down over the heading's span.
  const top = topLayout(w);
  const y = Math.max(narrow ? 52 : 66, top.under(w / 2 - half, w / 2 + half) + 8 + size / 2);
  // Over the SPACE station where it leaves room, else right under the tabs, else left out.
  const right = { x: w - 14, y: top.tabsBottom + 8 + size / 2, align: 'right' };
  const drawn = text(ctx, heading, w / 2, y, { size, align: 'center', give: true, alts: [right] });
  if (drawn) {
    const at = frameRoom.free({ left: w / 2 - half, right: w / 2 + half, top: y - 8, bottom: y + 8 }) ? null : right;
    const sub = 'FIELD HOLDS · FOUR OBJECTS · SHIFT 1–4 SELECTS';
    const subY = (at ? at.y : y) + (narrow ? 20 : 22);
    fittedText(ctx, sub, at ? at.x : w / 2, subY, w - 24, { align: at ? 'right' : 'center', color: PIG.ivoryDim, give: true });
  }
  const r = stationRing(w, h);
  for (const s of STATIONS) {
    const x = w * s.x;
    const y = h * s.y;
    const lit = protocol.hoverIndex === s.index;
    const color = stationColour(s.id);
    ring(ctx, x, y, r, color, lit ? 0.95 : 0.35, lit ? 1.6 : 1);
    stationGlyph(ctx, s.id, x, y, r * 0.5, color, lit ? 1 : 0.6);
    if (lit && protocol.hoverProgress > 0) {
      ctx.strokeStyle = color;
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.arc(x, y, r + 6, -Math.PI / 2, -Math.PI / 2 + TAU * clamp(protocol.hoverProgress));
      ctx.stroke();
    }
    // Names go under the ring, or beside it where the footer's readout would cover them.
    const under = y + r + 32 < h - footLift() - 111;
    const [lx, ly, align] = under ? [x, y + r + 14, 'center'] : [x + r + 12, y - 6, 'left'];
    const alts = [{ x, y: y + r + 14, align: 'center' }, { x: x + r + 12, y: y - 6, align: 'left' }, { x: x - r - 12, y: y - 6, align: 'right' }, { x, y: y - r - 10, align: 'center' }];
    const named = text(ctx, `${s.index + 1} · ${s.label}`, lx, ly, { align, color: lit ? color : PIG.ivoryDim, give: true, owner: s.id, alts });
    if (named && (!narrow || lit)) text(ctx, `PINCH ${STATION_FINGER[s.id]}`, lx, ly + 13, { align, color: PIG.ash, give: true, owner: s.id });
  }
}

export function stationObject(ctx, w, h, protocol, t) {
  const s = protocol.station;
  if (!s) return;
  const cx = 0.55 * w;
  const cy = 0.46 * h;
  const m = Math.min(w, h);
  const color = stationColour(s.id);
  // Every quantity drawn is the one the engine holds this frame.
  const v = heldStation(protocol, s.id);
  if (s.id === 'aperture') {
    const ap = v;
    const n = clamp(Math.log(ap.cutoff / 220) / Math.log(34));
    const outer = m * (0.11 + 0.08 * n);
    const inner = outer * (0.18 + 0.42 * n);
    const turn = 0.025 * t;
    ring(ctx, cx, cy, outer, color, 0.8, protocol.grabbed ? 2.2 : 1.2);
    ctx.strokeStyle = color;
    ctx.lineWidth = protocol.grabbed ? 1.8 : 1;
    ctx.globalAlpha = 0.7;
    ctx.beginPath();
    for (let i = 0; i < 8; i++) {
      const a = turn + (i / 8) * TAU;
      ctx.moveTo(cx + Math.cos(a) * inner, cy + Math.sin(a) * inner);
      ctx.lineTo(cx + Math.cos(a + 1.1) * outer, cy + Math.sin(a + 1.1) * outer);
    }
    ctx.stroke();
    ctx.globalAlpha = 1;
    text(ctx, `${Math.round(ap.cutoff)} HZ`, cx, cy - 6, { align: 'center', color, give: true });
    text(ctx, `Q ${Number(ap.resonance).toFixed(2)}`, cx, cy + 8, { align: 'center', color: PIG.ivoryDim, give: true });
  } else if (s.id === 'space') {
    const sp = v;
    const d = 40 + sp.chamber * 0.18 * m;
    for (let i = 0; i < 5; i++) {
      const f = i / 4;
      const hw = 80 + d * f;
      const hh = 45 + 0.62 * d * f;
      ctx.globalAlpha = 0.14 + 0.12 * f;
      ctx.strokeStyle = PIG.copper;
      ctx.strokeRect(cx - hw, cy - hh, 2 * hw, 2 * hh);
    }
    ctx.globalAlpha = 1;
    const dx = d * sp.spread;
    line(ctx, cx - dx, cy, cx + dx, cy, PIG.copper, 0.5);
    star(ctx, cx - dx, cy, 4, PIG.copper, 0.9);
    star(ctx, cx + dx, cy, 4, PIG.copper, 0.9);
    // Under the outer room, and never under the station strip.
    const labelY = Math.min(cy + 45 + 0.62 * d + 18, stripTop(h) - 10);
    text(ctx, `ROOM ${pct(sp.chamber)}% / ECHO ${pct(sp.echo)}%`, cx, labelY, { align: 'center', color: PIG.copper, give: true, alts: [{ x: cx, y: cy - 45 - 0.62 * d - 14 }] });
  } else if (s.id === 'spectrum') {
    const parts = heldPartials(protocol) || [];
    const span = Math.min(0.5 * w, 540);
    const base = Math.min(0.61 * h, stripTop(h) - 20);
    const shaped = v.partial - 1;
    parts.slice(0, 12).forEach((a, i) => {
      const x = cx - span / 2 + (i / 11) * span;
      const top = base - (18 + a * 0.25 * h);
      const on = i === shaped;
      line(ctx, x, base, x, top, on ? PIG.sage : PIG.ivoryDim, on ? 1 : 0.5, on ? 3 : 1);
      if (on) star(ctx, x, top, 4, PIG.sage, 1);
      text(ctx, String(i + 1), x, base + 12, { align: 'center', color: PIG.ash, give: true });
    });
  } else {
    const nodes = heldNodes(protocol);
    ctx.globalAlpha = 0.2;
    ctx.strokeStyle = PIG.ivory;
    ctx.beginPath();
    nodes.forEach((n, i) => (i ? ctx.lineTo(n.x * w, n.y * h) : ctx.moveTo(n.x * w, n.y * h)));
    ctx.closePath();
    ctx.stroke();
    ctx.globalAlpha = 1;
    nodes.forEach((n, i) => {
      const sel = protocol.selectedNode === i;
      const c = sel ? PIG.amber : n.on ? PIG.ivory : PIG.ash;
      const r = 14 + 24 * (n.on ? clamp(n.level) : 0);
      ring(ctx, n.x * w, n.y * h, r, c, n.on ? 0.8 : 0.4);
      star(ctx, n.x * w, n.y * h, 4, c, n.on ? 1 : 0.5);
      // The names go under the node, or over it where the station strip would cover them.
      const ly = n.y * h + 63 < stripTop(h) ? n.y * h + 46 : n.y * h - r - 22;
      const named = text(ctx, n.on ? `N${i + 1} ${Number(n.freq).toFixed(1)}` : `N${i + 1} OFF`, n.x * w, ly, { align: 'center', color: c, give: true });
      if (named) text(ctx, `PINCH ${['INDEX', 'MIDDLE', 'RING'][i] || ''}`, n.x * w, ly + 12, { align: 'center', color: PIG.ash, give: true });
    });
    if ((protocol.observed || []).length >= 2) {
      const mode = String((protocol.audio && protocol.audio.beatMode) || 'binaural').toUpperCase();
      text(ctx, `${mode} · ${Number(v.beat).toFixed(1)} HZ DIFFERENCE`, 0.55 * w, 0.78 * h, { align: 'center', color: PIG.dust, give: true });
    }
  }
}

export function strip(ctx, w, h, protocol) {
  const narrow = w < 650;
  handStationStripRects(w, h, footLift()).forEach((r, i) => {
    const s = STATIONS[i];
    const current = protocol.stationIndex === i;
    const color = stationColour(s.id);
    ctx.fillStyle = PIG.void;
    ctx.fillRect(r.x, r.y, r.w, r.h);
    ctx.strokeStyle = current ? color : PIG.ash;
    ctx.strokeRect(r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
    const label = narrow ? String(i + 1) : `${i + 1} ${s.label} · ${STATION_FINGER[s.id]}`;
    text(ctx, label, r.x + r.w / 2, r.y + r.h / 2, { align: 'center', color: current ? color : PIG.ivoryDim });
  });
}

export function handsLayer(ctx, w, h, hands, protocol) {
  const to = (p) => ({ x: (1 - p.x) * w, y: p.y * h });
  hands.forEach((lm, i) => {
    if (!Array.isArray(lm) || lm.length < 21) return;
    const primary = i === (protocol.primaryIndex || 0);
    const color = primary ? PIG.amber : PIG.copper;
    const grab = primary && protocol.grabbed;
    skeleton(ctx, lm, to, color, grab ? 0.92 : 0.58, grab ? 1.8 : 1.1);
    for (const p of lm) { const q = to(p); star(ctx, q.x, q.y, 2, color, 0.8); }
    const m = handMetrics(lm);
    const palm = { x: m.sx * w, y: m.py * h };
    const r = Math.max(17, 0.40 * m.size * h);
    ring(ctx, palm.x, palm.y, r, color, 0.6);
    text(ctx, primary ? 'INTENT' : 'RELATION', palm.x + r + 6, palm.y, { color, alpha: 0.8, give: true, alts: [{ x: palm.x - r - 6, y: palm.y, align: 'right' }] });
  });
  return hands.map((lm) => (Array.isArray(lm) && lm.length >= 21 ? handMetrics(lm) : null));
}

export function bridge(ctx, w, h, relation, metrics) {
  if (!relation || relation === 'SOLO' || metrics.length < 2 || !metrics[0] || !metrics[1]) return;
  const a = { x: metrics[0].sx * w, y: metrics[0].py * h };
  const b = { x: metrics[1].sx * w, y: metrics[1].py * h };
  const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  if (relation === 'MIRROR') {
    line(ctx, a.x, a.y, b.x, b.y, PIG.dust, 0.7);
    line(ctx, a.x, a.y - 5, b.x, b.y - 5, PIG.dust, 0.25);
    line(ctx, a.x, a.y + 5, b.x, b.y + 5, PIG.dust, 0.25);
  } else if (relation === 'COUNTERPOINT') {
    for (const side of [-1, 1]) {
      ctx.strokeStyle = PIG.sage;
      ctx.globalAlpha = 0.7;
      ctx.beginPath();
      ctx.moveTo(a.x, a.y);
      ctx.quadraticCurveTo(mid.x, mid.y + side * 34 * 2, b.x, b.y);
      ctx.stroke();
      ctx.globalAlpha = 1;
    }
  } else {
    line(ctx, a.x, a.y, b.x, b.y, PIG.iron, 0.8, 3);
    ring(ctx, mid.x, mid.y, 6, PIG.iron, 0.9);
  }
  const color = relation === 'MIRROR' ? PIG.dust : relation === 'COUNTERPOINT' ? PIG.sage : PIG.iron;
  text(ctx, relation, mid.x, mid.y - 14, { align: 'center', color, give: true });
}
