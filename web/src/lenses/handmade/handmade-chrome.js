// The aperture's frame around the field: the header, the footer's readout, the sensor onset and
// its lamp, the breadcrumb, the tabs and the GHOST buttons.
import { PIG, wash, star } from '../common.js';
import { HAND_GRAMMAR_VERSION } from '../../hands/hand-protocol.js';
import { font, pct, TAU, stationColour, text, ring, line, fitSize, fittedText, box } from './handmade-draw.js';
import {
  topLayout, footLift, onsetLayout, nodesBottom, diagButtonRect, breadcrumbRect, crumbPath, codexButtonRect, tutorButtonRect,
  fullButtonRect, ghostButtonRect, replayButtonRect, followButtonRect, clearTraceButtonRect,
} from './handmade-layout.js';

export function header(ctx, w, protocol) {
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
  if (mudras.length) fittedText(ctx, mudras.join(' + '), x, y + 17, Math.max(20, room), { align: 'center', color: PIG.amber, give: true });
}

export function footer(ctx, w, h, protocol, status, detail) {
  const line1 = protocol.readout();
  const f = protocol.feedback || {};
  const size = fitSize(ctx, line1, w - 48, 15, 10);
  const present = (protocol.observed || []).length > 0;
  const color = f.uncertain ? PIG.iron : (present && (f.confidence || 0) >= 0.68 ? PIG.copper : PIG.amber);
  const room = w - 24;
  // At HOME the lines step down below the NODES station where they would cross it, and a line
  // that would reach the page's chip band is left out.
  const base = h - footLift() - 102;
  const shift = protocol.phase === 'playing' ? 0 : Math.max(0, nodesBottom(w, h) + 12 - base);
  const lowest = h - footLift() - 48;
  const place = (dy, s, opts) => {
    const alts = shift && base + shift + dy <= lowest ? [{ x: w / 2, y: base + shift + dy }] : [];
    fittedText(ctx, s, w / 2, base + dy, room, { ...opts, give: true, alts });
  };
  place(0, line1, { size, align: 'center', color });
  place(20, `${protocol.intention || ''} · ${protocol.phrase || ''}`, { align: 'center', color: PIG.ivoryDim });
  const n = (protocol.observed || []).length;
  const hands = n === 1 ? '1 HAND' : `${n} HANDS`;
  const grace = protocol.relationGrace ? ' · RELATION HOLD' : '';
  // The confidence is a reading of the hand in view: with none, or no sensing, nothing is measured.
  const measured = status === 'OBSERVING' && n > 0 ? `${pct(protocol.confidence || 0)}%` : '--';
  const statusLine = `${status} · ${hands}${grace} · GRAMMAR ${HAND_GRAMMAR_VERSION} · INFERENCE ${measured}`;
  place(36, statusLine, { align: 'center', color: status === 'OBSERVING' ? PIG.copper : PIG.amber });
  if (detail) place(50, detail, { align: 'center', color: PIG.ash });
}

/** What the onset's title says for a status, and at which size it fits the aperture. */
export function onsetTitle(ctx, w, status, failed) {
  let title;
  if (status === 'IDLE') title = 'OPEN THE HAND SENSOR';
  else if (status === 'CALIBRATING') title = 'OPENING THE LENS';
  else if (status === 'OBSERVING') title = 'PRESENT YOUR HAND';
  else if (status === 'WAITING') title = 'WAITING FOR THE HAND ENGINE';
  else if (status === 'UNAVAILABLE') title = 'NO CAMERA ON THIS DEVICE';
  else if (failed && status !== 'CAMERA CLOSED') title = status;
  else title = 'THE SENSOR IS CLOSED';
  return { title, size: fitSize(ctx, title, w - 48, 16, 9) };
}

export function onset(ctx, w, h, status, t, failed, playing, stationIris) {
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
  const { title, size } = onsetTitle(ctx, w, status, failed);
  text(ctx, title, cx, at.title, { size, align: 'center' });
  if (failed && title === status && at.repeat !== null) text(ctx, status, cx, at.repeat, { align: 'center', color: PIG.copper, give: true });
  const sub = idle ? 'A LOCAL SENSOR · FRAMES NEVER LEAVE THIS MACHINE · TAP TO OPEN'
    : status === 'CALIBRATING' ? 'THE CAMERA STAYS ON THIS DEVICE'
      : searching ? 'HOLD A HAND IN VIEW — △ TUTOR TEACHES THE GRAMMAR'
        : status === 'WAITING' ? 'NO HAND IS READ UNTIL IT ANSWERS · THE SOUND HOLDS' : 'TAP TO TRY AGAIN';
  fittedText(ctx, sub, cx, at.sub, w - 24, { align: 'center', color: PIG.ivoryDim, give: true });
  if (failed) box(ctx, diagButtonRect(w, h, playing, footLift()), true, 'COPY DIAGNOSTIC');
  if (idle && at.hints.length) {
    fittedText(ctx, 'HOME HOLDS · ENTER SELECTS · MOVE PLAYS · PINCH SHAPES', cx, at.hints[0], w - 24, { align: 'center', color: PIG.ivoryDim, give: true });
    fittedText(ctx, '△ TUTOR DEMONSTRATES · ⌗ CODEX IS THE MANUAL', cx, at.hints[1], w - 24, { align: 'center', color: PIG.amber, give: true });
  }
}

/** The sensor onset shows unless a hand is tracked, or the tutor's plate says what to do. */
export const onsetShown = (status, handInView, ui = {}) => !(status === 'OBSERVING' && handInView) && !(ui.tutor && ui.tutor.active);

/** The lamp's word and colour for a status. */
function lampOf(status, handInView) {
  if (status === 'OBSERVING') return handInView ? ['TRACKING', PIG.copper, false] : ['SEARCHING', PIG.amber, true];
  if (status === 'CALIBRATING') return ['OPENING', PIG.amber, true];
  if (status === 'WAITING') return ['WAITING', PIG.amber, true];
  if (status === 'UNAVAILABLE') return ['NO CAMERA', PIG.iron, false];
  if (status === 'CAMERA CLOSED') return ['CLOSED', PIG.iron, false];
  return ['OFF', PIG.ash, false];
}

export function lamp(ctx, w, status, handInView, t) {
  const [word, color, pulse] = lampOf(status, handInView);
  const a = pulse ? 0.5 + 0.5 * Math.sin(t * 4) : 1;
  const y = 26 + topLayout(w).column;
  star(ctx, 24, y, 4, color, a);
  ring(ctx, 24, y, 7, color, 0.6 * a);
  // Narrow: the word alone, left of the header.
  text(ctx, topLayout(w).compact ? word : `SENSOR · ${word}`, 38, y, { color });
}

export function crumb(ctx, w, protocol, ui) {
  const parts = crumbPath(protocol, ui);
  const r = breadcrumbRect(w);
  const room = r.w - 10;
  const y = r.y + 9;
  if (parts.length > 1 && topLayout(w).compact) {
    // Narrow: the last part only; the step back is what a tap on it does.
    fittedText(ctx, `‹ ${parts[parts.length - 1]}`, 24, r.y + r.h / 2, room, { color: PIG.ivory });
  } else if (parts.length > 1) {
    fittedText(ctx, `‹ ${parts.join(' › ')}`, 24, y, room, { color: PIG.ivory });
    fittedText(ctx, 'TAP TO STEP BACK', 24, y + 13, room, { color: PIG.amber });
  } else text(ctx, 'HANDMADE', 24, y, { color: PIG.ash });
}

export function tabs(ctx, w, ui, status) {
  box(ctx, ghostButtonRect(w), ui.ghostOn, '◈ GHOST');
  box(ctx, fullButtonRect(w), ui.fullscreen, ui.fullscreen ? '□ EXIT' : '□ FULL');
  const tutorOn = Boolean(ui.tutor && ui.tutor.active);
  box(ctx, tutorButtonRect(w), tutorOn || status === 'IDLE', tutorOn ? '△ EXIT' : '△ TUTOR');
  box(ctx, codexButtonRect(w), ui.codexOpen, ui.codexOpen ? '⌗ CLOSE' : '⌗ CODEX');
}

export function ghostButtons(ctx, w, h, playing, rec, following) {
  if (rec && rec.lastPhrase) {
    const replaying = rec.isReplaying;
    box(ctx, replayButtonRect(w, h, playing), true, replaying ? '■ STOP GHOST' : '▷ REPLAY PHRASE', replaying ? PIG.iron : PIG.amber);
    box(ctx, followButtonRect(w, h, playing), true, following ? '■ STOP FOLLOW' : '▷▷ FOLLOW PHRASE', following ? PIG.iron : PIG.sage);
  }
  if (rec && rec.trace && rec.trace.length >= 2) box(ctx, clearTraceButtonRect(w, h, playing), true, '× CLEAR TRACE');
}
