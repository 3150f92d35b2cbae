// The HANDMADE aperture, drawn whole each frame from the grammar's state, the sensor's status
// and the overlay flags. The camera image is never drawn: only the inferred hands, the sound
// object in play, the readout and the overlays. The codex is drawn from GRAMMAR_CODEX so the
// manual always matches the grammar it documents.
import { PIG, wash, star } from '../common.js';
import {
  STATIONS, STATION_FINGER, HAND_GRAMMAR_VERSION, handMetrics, heldStation, heldPartials, heldNodes,
} from '../../hands/hand-protocol.js';
import { ETUDES } from '../../hands/hand-tutor.js';
import { clamp } from '../../util/numbers.js';
import { handStationStripRects, FOOT_LIFT } from '../../hands/hand-navigation.js';
import {
  font, pct, TAU, stationColour, text, ring, line, fitSize, fittedText, box, stationGlyph, skeleton,
} from './handmade-draw.js';
import { GHOST_POSES, lerpPose, etudePose } from './handmade-ghosts.js';
import {
  setFootLift, footLift, stripTop, topLayout, codexButtonRect, tutorButtonRect, fullButtonRect,
  ghostButtonRect, replayButtonRect, followButtonRect, clearTraceButtonRect, homeMarkAt, diagButtonRect,
  breadcrumbRect, crumbPath, isFailedStatus, ghostLineAt, onsetLayout,
} from './handmade-layout.js';
import { codexPlate } from './handmade-codex.js';

const { open: OPEN } = GHOST_POSES;

// ---- layers ----

function background(ctx, w, h, t, amp) {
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

function homeMark(ctx, w, h, playing) {
  const { x, y } = homeMarkAt(w, h);
  const a = playing ? 0.9 : 0.45;
  ring(ctx, x, y, 20, PIG.ivory, a);
  line(ctx, x - 7, y, x + 7, y, PIG.ivory, a);
  line(ctx, x, y - 7, x, y + 7, PIG.ivory, a);
  text(ctx, 'HOME', x, y + 34, { align: 'center', color: PIG.ivoryDim, alpha: a });
  if (playing) text(ctx, HOME_HINT, x, y + 46, { color: PIG.amber });
}

function marks(ctx, w, h, list) {
  const cx = 0.55 * w;
  const cy = 0.47 * h;
  const m = Math.min(w, h);
  (list || []).forEach((mark, i) => {
    const a = -0.55 * Math.PI + 0.34 * i;
    const x = cx + Math.cos(a) * 0.34 * m;
    const y = cy + Math.sin(a) * 0.30 * m;
    const id = mark && (mark.station || (mark.stationId));
    stationGlyph(ctx, typeof id === 'string' ? id : 'aperture', x, y, 13, stationColour(id), 0.32);
    text(ctx, `◆${i + 1}`, x, y + 22, { align: 'center', color: PIG.ivoryDim, alpha: 0.6 });
  });
}

const toScreen = (w, h) => (p) => ({ x: p.x * w, y: p.y * h }); // trace points are already mirrored (sx)

function afterimage(ctx, w, h, phrases) {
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
    if ((ph.generations || 1) > 1) text(ctx, `×${ph.generations}`, e.x + 8, e.y, { color: PIG.ivoryDim, alpha: 0.6 });
  });
}

function constellation(ctx, w, h, protocol) {
  const narrow = w < 650;
  const heading = 'CHOOSE ONE SOUND OBJECT';
  const size = fitSize(ctx, heading, w - 24, 16, 10);
  ctx.font = font(size);
  const half = ctx.measureText(heading).width / 2;
  // Below the tabs where they fold down over the heading's span.
  const y = Math.max(narrow ? 52 : 66, topLayout(w).under(w / 2 - half, w / 2 + half) + 8 + size / 2);
  text(ctx, heading, w / 2, y, { size, align: 'center' });
  fittedText(ctx, 'FIELD HOLDS · FOUR OBJECTS · SHIFT 1–4 SELECTS', w / 2, y + (narrow ? 20 : 22), w - 24, { align: 'center', color: PIG.ivoryDim });
  const r = narrow ? 28 : 36;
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
    text(ctx, `${s.index + 1} · ${s.label}`, lx, ly, { align, color: lit ? color : PIG.ivoryDim });
    if (!narrow || lit) text(ctx, `PINCH ${STATION_FINGER[s.id]}`, lx, ly + 13, { align, color: PIG.ash });
  }
}

function stationObject(ctx, w, h, protocol, t) {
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
    text(ctx, `${Math.round(ap.cutoff)} HZ`, cx, cy - 6, { align: 'center', color });
    text(ctx, `Q ${Number(ap.resonance).toFixed(2)}`, cx, cy + 8, { align: 'center', color: PIG.ivoryDim });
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
    text(ctx, `ROOM ${pct(sp.chamber)}% / ECHO ${pct(sp.echo)}%`, cx, labelY, { align: 'center', color: PIG.copper });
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
      text(ctx, String(i + 1), x, base + 12, { align: 'center', color: PIG.ash });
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
      text(ctx, n.on ? `N${i + 1} ${Number(n.freq).toFixed(1)}` : `N${i + 1} OFF`, n.x * w, ly, { align: 'center', color: c });
      text(ctx, `PINCH ${['INDEX', 'MIDDLE', 'RING'][i] || ''}`, n.x * w, ly + 12, { align: 'center', color: PIG.ash });
    });
    if ((protocol.observed || []).length >= 2) {
      const mode = String((protocol.audio && protocol.audio.beatMode) || 'binaural').toUpperCase();
      text(ctx, `${mode} · ${Number(v.beat).toFixed(1)} HZ DIFFERENCE`, 0.55 * w, 0.78 * h, { align: 'center', color: PIG.dust });
    }
  }
}

function strip(ctx, w, h, protocol) {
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

function liveTrace(ctx, w, h, protocol) {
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

function replayGhost(ctx, w, h, frame) {
  const color = stationColour(frame.phrase && frame.phrase.station);
  pathOf(ctx, w, h, frame.phrase, color, 0.3);
  ring(ctx, frame.x * w, frame.y * h, 10 + 22 * clamp(frame.intensity || 0), color, 0.7);
  star(ctx, frame.x * w, frame.y * h, 5, color, 1);
  const at = ghostLineAt(w);
  text(ctx, `GHOST · RETRACING ${pct(clamp(frame.progress || 0))}%`, at.x, at.y, { align: 'center', color });
}

function followScene(ctx, w, h, f, hands, primaryIndex) {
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

const STAGE_WORDS = { demonstrate: 'WATCH', practice: 'YOUR TURN', exercise: 'EXERCISE', done: 'DONE', complete: 'COMPLETE' };

// What the tutor's plate says where it would ask for the hand and the sensor has failed.
export function tutorCameraWords(status) {
  if (!isFailedStatus(status)) return null;
  return status === 'UNAVAILABLE'
    ? ['NEEDS A CAMERA', 'THE TUTOR NEEDS A CAMERA - NONE IS AVAILABLE HERE; CONNECT ONE AND TAP TO RETRY']
    : ['NEEDS THE CAMERA', 'THE TUTOR NEEDS THE CAMERA - IT DID NOT OPEN; TAP TO TRY AGAIN'];
}

const HOME_HINT = 'PINKY TO THUMB · OR TAP HERE';

function tutorLayer(ctx, w, h, tutor, status, playing) {
  ctx.fillStyle = wash(PIG.void, 0.45);
  ctx.fillRect(0, 0, w, h);
  const e = ETUDES[tutor.index] || ETUDES[0];
  if (tutor.stage === 'demonstrate' || tutor.stage === 'practice') {
    const size = 0.32 * Math.min(w, h);
    const pose = lerpPose(OPEN, etudePose(e), clamp(tutor.demoAmt));
    const to = (p) => ({ x: 0.5 * w + (p.x - 0.5) * size, y: 0.48 * h + (p.y - 0.6) * size });
    const alpha = tutor.stage === 'demonstrate' ? 0.72 : 0.20;
    skeleton(ctx, pose, to, PIG.ivory, alpha, 1.2, true);
    if (e.name === 'OPEN') { const home = homeMarkAt(w, h); ring(ctx, home.x, home.y, 26, PIG.amber, alpha); }
    text(ctx, 'GHOST', 0.5 * w, 0.48 * h + 0.45 * size, { align: 'center', color: PIG.ash, alpha });
  }
  let pw = Math.min(w - 120, 560);
  let px = (w - pw) / 2;
  if (playing) {
    // While playing, the HOME mark's hint stands under it, left of the plate.
    ctx.font = font(9);
    const hintRight = homeMarkAt(w, h).x + ctx.measureText(HOME_HINT).width + 12;
    if (px < hintRight) {
      px = hintRight;
      pw = Math.max(200, Math.min(pw, w - px - 14));
    }
  }
  // Under the top band where the tabs fold down over the plate's span.
  const top = Math.max(52, topLayout(w).under(px, px + pw) + 10);
  const camera = ['practice', 'exercise'].includes(tutor.stage) ? tutorCameraWords(status) : null;
  ctx.fillStyle = wash(PIG.void, 0.9);
  ctx.fillRect(px, top, pw, 96);
  ctx.strokeStyle = PIG.ash;
  ctx.strokeRect(px + 0.5, top + 0.5, pw - 1, 95);
  if (tutor.stage === 'complete') {
    text(ctx, 'TUTOR', px + 16, top + 20, { color: PIG.amber, size: 11 });
    text(ctx, tutor.instruction, px + 16, top + 44);
  } else {
    const two = (n) => String(n).padStart(2, '0');
    text(ctx, `ÉTUDE ${two(tutor.index + 1)} / ${two(ETUDES.length)} · ${e.name}`, px + 16, top + 16, { color: PIG.amber });
    text(ctx, e.title, px + 16, top + 34, { size: 11 });
    text(ctx, camera ? camera[0] : STAGE_WORDS[tutor.stage] || '', px + pw - 16, top + 16, { align: 'right', color: camera ? PIG.iron : PIG.copper });
    fittedText(ctx, camera ? camera[1] : tutor.instruction, px + 16, top + 54, pw - 32, { color: camera ? PIG.ivory : PIG.ivoryDim });
    ctx.fillStyle = wash(PIG.ash, 0.5);
    ctx.fillRect(px + 16, top + 76, pw - 32, 2);
    ctx.fillStyle = PIG.amber;
    ctx.fillRect(px + 16, top + 76, (pw - 32) * clamp(tutor.progress), 2);
  }
  ETUDES.forEach((et, i) => {
    const x = px + pw / 2 + (i - 1) * 18;
    const y = top + 110;
    if (tutor.completed && tutor.completed.has(et.id)) star(ctx, x, y, 4, PIG.amber, 1);
    else ring(ctx, x, y, 4, i === tutor.index ? PIG.amber : PIG.ash, 1);
  });
}

function handsLayer(ctx, w, h, hands, protocol) {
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
    text(ctx, primary ? 'INTENT' : 'RELATION', palm.x + r + 6, palm.y, { color, alpha: 0.8 });
  });
  return hands.map((lm) => (Array.isArray(lm) && lm.length >= 21 ? handMetrics(lm) : null));
}

function bridge(ctx, w, h, relation, metrics) {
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
  text(ctx, relation, mid.x, mid.y - 14, { align: 'center', color });
}

function header(ctx, w, protocol) {
  const s = protocol.phase === 'playing' ? protocol.station : null;
  const color = s ? stationColour(s.id) : PIG.ivory;
  const short = s ? `L·13 / ${s.label}` : 'L·13 / HOME';
  const title = s ? `${short} · SHIFT ${s.index + 1}` : short;
  // In the top row's gap between the lamp and the tabs; the station number goes first when the
  // gap is narrow (the breadcrumb names the station too).
  const { x, y, room } = topLayout(w).header;
  ctx.font = font(9);
  const shown = ctx.measureText(title).width <= room ? title : short;
  fittedText(ctx, shown, x, y, Math.max(20, room), { align: 'center', color });
  const mudras = [protocol.focused ? 'M-01 FOCUS' : null, protocol.united ? 'M-02 UNION' : null].filter(Boolean);
  if (mudras.length) fittedText(ctx, mudras.join(' + '), x, y + 17, Math.max(20, room), { align: 'center', color: PIG.amber });
}

function footer(ctx, w, h, protocol, status, detail) {
  const line1 = protocol.readout();
  const f = protocol.feedback || {};
  const size = fitSize(ctx, line1, w - 48, 15, 10);
  const present = (protocol.observed || []).length > 0;
  const color = f.uncertain ? PIG.iron : (present && (f.confidence || 0) >= 0.68 ? PIG.copper : PIG.amber);
  const room = w - 24;
  fittedText(ctx, line1, w / 2, h - footLift() - 102, room, { size, align: 'center', color });
  fittedText(ctx, `${protocol.intention || ''} · ${protocol.phrase || ''}`, w / 2, h - footLift() - 82, room, { align: 'center', color: PIG.ivoryDim });
  const n = (protocol.observed || []).length;
  const hands = n === 1 ? '1 HAND' : `${n} HANDS`;
  const grace = protocol.relationGrace ? ' · RELATION HOLD' : '';
  const statusLine = `${status} · ${hands}${grace} · GRAMMAR ${HAND_GRAMMAR_VERSION} · INFERENCE ${pct(protocol.confidence || 0)}%`;
  fittedText(ctx, statusLine, w / 2, h - footLift() - 66, room, { align: 'center', color: status === 'OBSERVING' ? PIG.copper : PIG.amber });
  fittedText(ctx, detail || '', w / 2, h - footLift() - 52, room, { align: 'center', color: PIG.ash });
}

function onset(ctx, w, h, status, t, failed, playing, stationIris) {
  const idle = status === 'IDLE';
  ctx.fillStyle = wash(PIG.void, idle || failed ? 0.6 : 0.32);
  ctx.fillRect(0, 0, w, h);
  const at = onsetLayout(w, h, playing, idle ? 'idle' : failed ? 'failed' : 'other');
  const { cx, cy, r } = at;
  const searching = status === 'OBSERVING';
  const open = idle ? 0.1 : status === 'CALIBRATING' ? 0.1 + 0.5 * (0.5 + 0.5 * Math.sin(t * 2.4)) : searching ? 0.6 : 0.3;
  // One iris at a time: APERTURE's own iris stands where the sensor's would.
  if (!stationIris && r > 0) {
    ring(ctx, cx, cy, r, PIG.ivoryDim, 0.7);
    ctx.strokeStyle = PIG.ivoryDim;
    ctx.globalAlpha = 0.6;
    ctx.beginPath();
    for (let i = 0; i < 8; i++) {
      const a = (i / 8) * TAU;
      ctx.moveTo(cx + Math.cos(a) * r * open, cy + Math.sin(a) * r * open);
      ctx.lineTo(cx + Math.cos(a + 1.2) * r, cy + Math.sin(a + 1.2) * r);
    }
    ctx.stroke();
    ctx.globalAlpha = 1;
    if (searching) {
      line(ctx, cx - 8, cy, cx + 8, cy, PIG.copper);
      line(ctx, cx, cy - 8, cx, cy + 8, PIG.copper);
    }
  }
  let title;
  if (idle) title = 'OPEN THE HAND SENSOR';
  else if (status === 'CALIBRATING') title = 'OPENING THE LENS';
  else if (searching) title = 'PRESENT YOUR HAND';
  else if (status === 'UNAVAILABLE') title = 'NO CAMERA ON THIS DEVICE';
  else if (failed && status !== 'CAMERA CLOSED') title = status;
  else title = 'THE SENSOR IS CLOSED';
  const size = fitSize(ctx, title, w - 48, 16, 9);
  text(ctx, title, cx, at.title, { size, align: 'center' });
  if (failed && title === status && at.repeat !== null) text(ctx, status, cx, at.repeat, { align: 'center', color: PIG.copper });
  const sub = idle ? 'A LOCAL SENSOR · FRAMES NEVER LEAVE THIS MACHINE · TAP TO OPEN'
    : status === 'CALIBRATING' ? 'THE CAMERA STAYS ON THIS DEVICE'
      : searching ? 'HOLD A HAND IN VIEW — △ TUTOR TEACHES THE GRAMMAR' : 'TAP TO TRY AGAIN';
  fittedText(ctx, sub, cx, at.sub, w - 24, { align: 'center', color: PIG.ivoryDim });
  if (failed) box(ctx, diagButtonRect(w, h, playing, footLift()), true, 'COPY DIAGNOSTIC');
  if (idle && at.hints.length) {
    fittedText(ctx, 'HOME HOLDS · ENTER SELECTS · MOVE PLAYS · PINCH SHAPES', cx, at.hints[0], w - 24, { align: 'center', color: PIG.ivoryDim });
    fittedText(ctx, '△ TUTOR DEMONSTRATES · ⌗ CODEX IS THE MANUAL', cx, at.hints[1], w - 24, { align: 'center', color: PIG.amber });
  }
}

/** The sensor onset shows unless a hand is tracked, or the tutor's plate says what to do. */
export const onsetShown = (status, handInView, ui = {}) => !(status === 'OBSERVING' && handInView) && !(ui.tutor && ui.tutor.active);

/** The lamp's word and colour for a status. */
export function lampOf(status, handInView) {
  if (status === 'OBSERVING') return handInView ? ['TRACKING', PIG.copper, false] : ['SEARCHING', PIG.amber, true];
  if (status === 'CALIBRATING') return ['OPENING', PIG.amber, true];
  if (status === 'UNAVAILABLE') return ['NO CAMERA', PIG.iron, false];
  if (status === 'CAMERA CLOSED') return ['CLOSED', PIG.iron, false];
  return ['OFF', PIG.ash, false];
}

function lamp(ctx, w, status, handInView, t) {
  const [word, color, pulse] = lampOf(status, handInView);
  const a = pulse ? 0.5 + 0.5 * Math.sin(t * 4) : 1;
  const y = 26 + topLayout(w).column;
  star(ctx, 24, y, 4, color, a);
  ring(ctx, 24, y, 7, color, 0.6 * a);
  text(ctx, `SENSOR · ${word}`, 38, y, { color });
}

function crumb(ctx, w, protocol, ui) {
  const parts = crumbPath(protocol, ui);
  const r = breadcrumbRect(w);
  const room = r.w - 10;
  const y = r.y + 9;
  if (parts.length > 1) {
    fittedText(ctx, `‹ ${parts.join(' › ')}`, 24, y, room, { color: PIG.ivory });
    fittedText(ctx, 'TAP TO STEP BACK', 24, y + 13, room, { color: PIG.amber });
  } else text(ctx, 'HANDMADE', 24, y, { color: PIG.ash });
}

function tabs(ctx, w, ui, status) {
  box(ctx, ghostButtonRect(w), ui.ghostOn, '◈ GHOST');
  box(ctx, fullButtonRect(w), ui.fullscreen, ui.fullscreen ? '□ EXIT' : '□ FULL');
  const tutorOn = Boolean(ui.tutor && ui.tutor.active);
  box(ctx, tutorButtonRect(w), tutorOn || status === 'IDLE', tutorOn ? '△ EXIT' : '△ TUTOR');
  box(ctx, codexButtonRect(w), ui.codexOpen, ui.codexOpen ? '⌗ CLOSE' : '⌗ CODEX');
}

function ghostButtons(ctx, w, rec, following) {
  if (rec && rec.lastPhrase) {
    const replaying = rec.isReplaying;
    box(ctx, replayButtonRect(w), true, replaying ? '■ STOP GHOST' : '▷ REPLAY PHRASE', replaying ? PIG.iron : PIG.amber);
    box(ctx, followButtonRect(w), true, following ? '■ STOP FOLLOW' : '▷▷ FOLLOW PHRASE', following ? PIG.iron : PIG.sage);
  }
  if (rec && rec.trace && rec.trace.length >= 2) box(ctx, clearTraceButtonRect(w), true, '× CLEAR TRACE');
}

/** One frame of the HANDMADE aperture. */
export function renderHandmade(ctx, w, h, state, protocol, status, detail, ui = {}) {
  setFootLift(Number.isFinite(ui.footLift) ? ui.footLift : FOOT_LIFT);
  const t = state && Number.isFinite(state.t) ? state.t : 0;
  const hands = Array.isArray(ui.presentationHands) ? ui.presentationHands : (protocol.hands || []);
  const playing = protocol.phase === 'playing';
  const failed = isFailedStatus(status);
  background(ctx, w, h, t, state && state.amp);
  homeMark(ctx, w, h, playing);
  marks(ctx, w, h, protocol.marks);
  if (ui.ghostOn) afterimage(ctx, w, h, protocol.recorder && protocol.recorder.phrases);
  if (playing) stationObject(ctx, w, h, protocol, t);
  else constellation(ctx, w, h, protocol);
  const tutorOn = Boolean(ui.tutor && ui.tutor.active);
  if (playing && !ui.codexOpen && !tutorOn) strip(ctx, w, h, protocol);
  if (ui.ghostOn) {
    liveTrace(ctx, w, h, protocol);
    if (ui.replayFrame) replayGhost(ctx, w, h, ui.replayFrame);
    if (ui.followFrame) followScene(ctx, w, h, ui.followFrame, hands, protocol.primaryIndex || 0);
  }
  if (tutorOn) tutorLayer(ctx, w, h, ui.tutor, status, playing);
  const metrics = handsLayer(ctx, w, h, hands, protocol);
  bridge(ctx, w, h, protocol.relation, metrics);
  header(ctx, w, protocol);
  footer(ctx, w, h, protocol, status, detail);
  const handInView = hands.length > 0;
  if (onsetShown(status, handInView, ui)) onset(ctx, w, h, status, t, failed, playing, playing && protocol.station && protocol.station.id === 'aperture');
  lamp(ctx, w, status, handInView, t);
  crumb(ctx, w, protocol, ui);
  if (ui.codexOpen) codexPlate(ctx, w, h, protocol, ui.codexPage || 0);
  tabs(ctx, w, ui, status);
  if (ui.ghostOn && !ui.codexOpen && !tutorOn) ghostButtons(ctx, w, protocol.recorder, Boolean(ui.followFrame && ui.followFrame.active));
}
