// What GHOST draws: the phrases' afterimages, the live trace, the replay's retracing and the follow
// scene with its target, line and meters.
import { PIG, wash, star } from '../common.js';
import { handMetrics } from '../../hands/hand-protocol.js';
import { clamp } from '../../util/numbers.js';
import { pct, stationColour, text, ring, line } from './handmade-draw.js';
import { ghostLineAt } from './handmade-layout.js';

const toScreen = (w, h) => (p) => ({ x: p.x * w, y: p.y * h }); // trace points are already mirrored (sx)

export function afterimage(ctx, w, h, phrases) {
  const to = toScreen(w, h);
  (phrases || []).forEach((ph, i) => {
    const pts = ph.points || [];
    if (pts.length < 2) return;
    const color = stationColour(ph.station);
    ctx.globalAlpha = i === 0 ? 0.2 : 0.11;
    ctx.strokeStyle = color;
    ctx.lineWidth = 1;
    ctx.beginPath();
    pts.forEach((p, k) => { const q = to(p); if (k) ctx.lineTo(q.x, q.y); else ctx.moveTo(q.x, q.y); });
    ctx.stroke();
    ctx.globalAlpha = 1;
    const s = to(pts[0]);
    const e = to(pts[pts.length - 1]);
    star(ctx, s.x, s.y, 4, color, 0.5);
    star(ctx, e.x, e.y, 4, PIG.iron, 0.5);
    if ((ph.generations || 1) > 1) text(ctx, `×${ph.generations}`, e.x + 8, e.y, { color: PIG.ivoryDim, alpha: 0.6, give: true });
  });
}

export function liveTrace(ctx, w, h, protocol) {
  const trace = (protocol.recorder && protocol.recorder.trace) || [];
  const now = protocol.now || 0;
  for (let i = 1; i < trace.length; i++) {
    const a = trace[i - 1];
    const b = trace[i];
    const fresh = clamp(1 - (now - b.t) / 14);
    const color = stationColour(b.station);
    const width = b.pinch > 0.5 ? Math.max(1, 0.9 + 1.2 * b.intensity) : 0.9 + 2.6 * b.intensity;
    line(ctx, a.x * w, a.y * h, b.x * w, b.y * h, color, 0.08 + 0.5 * fresh, width);
    if (b.pinch > 0.5 && i % 4 === 0) star(ctx, b.x * w, b.y * h, 2.5, color, 0.5 * fresh + 0.1);
  }
  if (trace.length) {
    const head = trace[trace.length - 1];
    star(ctx, head.x * w, head.y * h, 4, stationColour(head.station), 0.9);
  }
  for (const m of protocol.marks || []) {
    if (m && Number.isFinite(m.x) && Number.isFinite(m.y)) star(ctx, m.x * w, m.y * h, 4, PIG.iron, 0.8);
  }
}

function pathOf(ctx, w, h, phrase, color, alpha) {
  const pts = (phrase && phrase.points) || [];
  if (pts.length < 2) return;
  ctx.globalAlpha = alpha;
  ctx.strokeStyle = color;
  ctx.lineWidth = 1;
  ctx.beginPath();
  pts.forEach((p, k) => (k ? ctx.lineTo(p.x * w, p.y * h) : ctx.moveTo(p.x * w, p.y * h)));
  ctx.stroke();
  ctx.globalAlpha = 1;
}

export function replayGhost(ctx, w, h, frame) {
  const color = stationColour(frame.phrase && frame.phrase.station);
  pathOf(ctx, w, h, frame.phrase, color, 0.3);
  ring(ctx, frame.x * w, frame.y * h, 10 + 22 * clamp(frame.intensity || 0), color, 0.7);
  star(ctx, frame.x * w, frame.y * h, 5, color, 1);
  const at = ghostLineAt(w);
  text(ctx, `GHOST · RETRACING ${pct(clamp(frame.progress || 0))}%`, at.x, at.y, { align: 'center', color });
}

export function followScene(ctx, w, h, f, hands, primaryIndex) {
  const stationId = f.phrase && f.phrase.station;
  const color = stationColour(stationId);
  pathOf(ctx, w, h, f.phrase, color, 0.3);
  if (f.active) {
    const tx = f.target.x * w;
    const ty = f.target.y * h;
    ring(ctx, tx, ty, 20 - 8 * clamp(f.closeness), color, 0.8);
    star(ctx, tx, ty, 5, color, 1);
    // From the primary, the hand the follow scores, not simply the leftmost.
    const primary = hands[Math.min(primaryIndex, hands.length - 1)] || null;
    if (primary && primary.length >= 21) {
      const m = handMetrics(primary);
      const close = f.closeness > 0.5;
      line(ctx, m.sx * w, m.py * h, tx, ty, close ? color : PIG.ash, close ? 0.7 : 0.3);
    }
    const at = ghostLineAt(w);
    text(ctx, `FOLLOW · ${String(stationId || 'home').toUpperCase()} · TRACE ${pct(f.accuracy)}%`, at.x, at.y, { align: 'center', color });
    const x0 = at.x - 120;
    ctx.fillStyle = wash(PIG.ash, 0.6);
    ctx.fillRect(x0, at.y + 14, 240 * clamp(f.progress), 2);
    ctx.fillStyle = color;
    ctx.fillRect(x0, at.y + 17, 240 * clamp(f.accuracy), 2);
  } else if (f.verdict) {
    text(ctx, f.verdict === 'traced' ? 'TRACED · THE PHRASE DEEPENS' : 'DRIFTED · FOLLOW AGAIN', w / 2, h / 2, { size: 16, align: 'center', color });
    text(ctx, `TRACE ${pct(f.accuracy)}%`, w / 2, h / 2 + 22, { align: 'center', color: PIG.ivoryDim });
  }
}
