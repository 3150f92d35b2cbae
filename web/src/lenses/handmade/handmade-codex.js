// The codex: the grammar's manual as data, so the plate always matches the grammar it documents,
// its layout in columns and pages, and the plate.
import { PIG, wash, star } from '../common.js';
import { STATIONS, STATION_FINGER, HAND_GRAMMAR_VERSION } from '../../hands/hand-protocol.js';
import { ring, line, fittedText, stationGlyph, miniHand } from './handmade-draw.js';
import { GHOST_POSES, fingerPinchPose } from './handmade-ghosts.js';
import { topLayout, rect } from './handmade-layout.js';

const { open: OPEN, fist: FIST, pinch: PINCH } = GHOST_POSES;
const row = (glyph, name, meaning) => Object.freeze({ glyph, name, meaning });
const section = (title, note, rows) => Object.freeze({ title, note, rows: Object.freeze(rows) });

export const GRAMMAR_CODEX = Object.freeze([
  section('PLAY · ONE OBJECT OWNS THE HAND', 'everything outside the selected object holds', [
    row('move', 'MOVE', 'THE SELECTED OBJECT ALONE FOLLOWS THE HAND'),
    row('size', 'NEAR / FAR', 'COMING CLOSER PRESSES HARDER — SCALE AND INTENSITY'),
    row('pinch', 'PINCH', 'ISOLATES A REGION MOVEMENT REVEALED — FOCUS'),
    row('twohand', 'TWO HANDS', 'ESTABLISHES A RELATION — DISTANCE, ORBIT, UNION'),
    row('motion', 'MOTION', 'A FAST PASS STRIKES ONE ACCENT'),
    row('pose', 'POSE @ NODES', 'ONLY NODES NAMES THE CHORD — VOICE · FIFTH · TRIAD · FIELD'),
  ]),
  section('GRAMMAR · MOVEMENT BECOMES A SENTENCE', 'gesture gives meaning; returning develops what was inscribed', [
    row('enter', 'ENTER', 'AN INTENTIONAL ACT — ADDRESS ONE STATION, HOLD 700MS'),
    row('pinch', 'INDEX · THUMB', 'SHAPES THE SELECTED OBJECT — AT HOME IT ADDRESSES APERTURE'),
    row('fist', 'FIST', 'HOLDS NOW — A SHORT HOLD MARKS, A LONG HOLD WRITES THE TRAJECTORY'),
    row('swipe', 'SWIPE ←→', 'TRAVERSAL — MOVE TO THE NEXT OR PREVIOUS OBJECT'),
    row('home', 'PINKY · THUMB', 'RETURN — THE PINKY LEAVES; THE INDEX SHAPES. THEY CANNOT COLLIDE'),
    row('pose', 'OPEN', 'RELEASES THE GRIP AND KEEPS THE OBJECT — COARSE PLAY CONTINUES'),
  ]),
  section('STATIONS · FOUR FINGER-ADDRESSABLE OBJECTS', 'index · middle · ring · pinky — inside NODES the finger names the voice',
    STATIONS.map((s) => row(`station:${s.id}`, s.label,
      `${STATION_FINGER[s.id] ? STATION_FINGER[s.id] : '2 HANDS'} · ${s.object} · ${s.depth}`))),
  section('RELATION · SPACE AND NODES ONLY', 'SPACE stretches the room; NODES forms a binaural pair', [
    row('mirror', 'MIRROR', '2ND HAND OPEN — A SYMMETRIC FIELD, WIDENING AS THE HANDS PART'),
    row('counterpoint', 'COUNTERPOINT', '2ND HAND PINCH — AN INDEPENDENT PARTNER VOICE'),
    row('bind', 'BIND', '2ND HAND FIST — THE PARTNER LOCKS TO THE PRIMARY, MOVING TOGETHER'),
    row('m01', 'M-01 · FOCUS', 'CONTACT + THREE FINGERS — QUANTIZED, PRECISE SHAPING'),
    row('m02', 'M-02 · UNION', 'TWO HANDS CONVERGE — THE FIELDS BIND, AND SPACE OPENS'),
  ]),
]);

// Which codex rows describe what the operator does now.
function litRows(protocol) {
  const lit = new Set();
  if (protocol.phase === 'playing' && protocol.station) lit.add(`station:${protocol.station.id}`);
  const g = protocol.feedback && protocol.feedback.gesture;
  const byGesture = { MOVE: 'move', ENTER: 'enter', PINCH: 'pinch', HOLD: 'fist', RELEASE: 'home' };
  if (byGesture[g]) lit.add(byGesture[g]);
  if (protocol.focused) lit.add('m01');
  if (protocol.united) lit.add('m02');
  return lit;
}

function codexGlyph(ctx, glyph, x, y, color) {
  const s = 22;
  if (glyph.startsWith('station:')) { stationGlyph(ctx, glyph.slice(8), x, y, 8, color); return; }
  const two = { twohand: OPEN, mirror: OPEN, counterpoint: PINCH, bind: FIST, m02: OPEN };
  if (two[glyph]) {
    miniHand(ctx, OPEN, x - 6, y, s * 0.8, color);
    miniHand(ctx, two[glyph], x + 6, y, s * 0.8, color);
    return;
  }
  if (glyph === 'pinch' || glyph === 'm01') {
    miniHand(ctx, PINCH, x, y, s, color);
    star(ctx, x + (0.40 - 0.5) * s, y + (0.555 - 0.6) * s, 2, color, 1);
    return;
  }
  if (glyph === 'fist') { miniHand(ctx, FIST, x, y, s, color); return; }
  if (glyph === 'home') {
    const pose = fingerPinchPose(20);
    miniHand(ctx, pose, x, y, s, color);
    star(ctx, x + (pose[20].x - 0.5) * s, y + (pose[20].y - 0.6) * s, 2, color, 1);
    return;
  }
  ctx.strokeStyle = color;
  ctx.lineWidth = 1;
  ctx.beginPath();
  if (glyph === 'move') {
    ctx.moveTo(x - 8, y); ctx.lineTo(x + 8, y); ctx.moveTo(x, y - 8); ctx.lineTo(x, y + 8);
  } else if (glyph === 'swipe') {
    ctx.moveTo(x - 9, y); ctx.lineTo(x + 9, y); ctx.lineTo(x + 5, y - 4); ctx.moveTo(x + 9, y); ctx.lineTo(x + 5, y + 4);
  } else if (glyph === 'pose') {
    for (const dx of [-4, 0, 4]) { ctx.moveTo(x + dx, y - 7); ctx.lineTo(x + dx, y + 7); }
  } else if (glyph === 'motion') {
    ctx.moveTo(x - 9, y + 5); ctx.lineTo(x + 5, y - 3);
  }
  ctx.stroke();
  if (glyph === 'size') { ring(ctx, x, y, 4, color); ring(ctx, x, y, 8, color); }
  if (glyph === 'enter') { ring(ctx, x, y, 7, color); line(ctx, x - 12, y, x - 3, y, color); }
  if (glyph === 'motion') star(ctx, x + 6, y - 4, 2.5, color, 1);
}

// The codex's spacings: the roomy set where it fits, else the tight one; where even that does not
// fit, the plate shows its sections a page at a time and a tap on the plate turns the page.
const CODEX_ROOMY = Object.freeze({ row: 26, head: 36, gap: 16, top: 52, margin: 22 });
const CODEX_TIGHT = Object.freeze({ row: 22, head: 28, gap: 8, top: 40, margin: 14 });
// The page lays its caption and truth chips over the aperture's bottom band; the plate ends above it.
const CODEX_FOOT = 92;
const CODEX_TOP = 56;
// The plate covers everything but the tabs: it starts below them where they fold down.
const codexTop = (w) => Math.max(CODEX_TOP, topLayout(w).tabsBottom + CODEX_ROOMY.margin);

// Sections into columns of at most `max` px, a section's head repeated where its rows go on.
function packCodex(k, max, columns) {
  const cols = [];
  let col = null;
  let y = 0;
  const next = () => { col = []; cols.push(col); y = 0; };
  next();
  GRAMMAR_CODEX.forEach((sec) => {
    const gap = y > 0 ? k.gap : 0;
    if (y + gap + k.head + k.row > max && y > 0) next();
    else y += gap;
    col.push({ head: sec, y });
    y += k.head;
    sec.rows.forEach((r) => {
      if (y + k.row > max) {
        next();
        col.push({ head: sec, y, more: true });
        y += k.head;
      }
      col.push({ row: r, y });
      y += k.row;
    });
  });
  const pages = [];
  for (let i = 0; i < cols.length; i += columns) pages.push(cols.slice(i, i + columns));
  return pages;
}
const colHeight = (k, col) => {
  const last = col[col.length - 1];
  return last.y + (last.row ? k.row : k.head);
};

/** Where the codex plate stands at this aperture size: its spacing, columns, pages and box. */
// The plate is drawn every frame while it is open: its layout is made again only for a new size.
let codexMemo = null;
export function codexLayout(w, h) {
  if (!codexMemo || codexMemo.w !== w || codexMemo.h !== h) codexMemo = { w, h, layout: layoutCodex(w, h) };
  return codexMemo.layout;
}

function layoutCodex(w, h) {
  const twoCols = w >= 720;
  const columns = twoCols ? 2 : 1;
  const pw = Math.max(1, Math.min(w - 48, twoCols ? 760 : 440));
  const colW = twoCols ? (pw - 40) / 2 : pw;
  let chosen = null;
  for (const k of [CODEX_ROOMY, CODEX_TIGHT]) {
    const max = Math.max(k.head + k.row, h - CODEX_FOOT - k.margin - codexTop(w) - k.top);
    // Two columns keep the grammar's halves apart (PLAY and GRAMMAR | STATIONS and RELATION).
    let pages = packCodex(k, max, columns);
    if (twoCols) {
      const all = packCodex(k, Infinity, 1)[0][0];
      const split = all.findIndex((e) => e.head === GRAMMAR_CODEX[2]);
      const left = all.slice(0, split);
      const right = all.slice(split).map((e) => ({ ...e, y: e.y - all[split].y }));
      if (Math.max(colHeight(k, left), colHeight(k, right)) <= max) pages = [[left, right]];
    }
    chosen = { k, pages, max };
    if (pages.length === 1) break;
  }
  const { k, pages } = chosen;
  const bodyH = Math.max(...pages.flat().map((col) => colHeight(k, col)));
  const plateH = k.top + bodyH;
  const top = Math.max(codexTop(w), Math.min((h - plateH) / 2, h - CODEX_FOOT - k.margin - plateH));
  const left = (w - pw) / 2;
  return {
    k, pages, pw, colW, left, top, plateH,
    rect: rect(left - k.margin, top - k.margin, pw + 2 * k.margin, plateH + 2 * k.margin),
  };
}

export function codexPlate(ctx, w, h, protocol, page = 0) {
  ctx.fillStyle = wash(PIG.void, 0.9);
  ctx.fillRect(0, 0, w, h);
  const L = codexLayout(w, h);
  const { k, pw, colW, left, top, plateH } = L;
  const m = k.margin;
  ctx.fillStyle = wash('#1c1922', 0.74);
  ctx.fillRect(left - m, top - m, pw + 2 * m, plateH + 2 * m);
  ctx.strokeStyle = PIG.ash;
  ctx.strokeRect(left - m + 0.5, top - m + 0.5, pw + 2 * m - 1, plateH + 2 * m - 1);
  for (const [cx, cy] of [[left - m, top - m], [left + pw + m, top - m], [left - m, top + plateH + m], [left + pw + m, top + plateH + m]]) {
    line(ctx, cx - 5, cy, cx + 5, cy, PIG.ash);
    line(ctx, cx, cy - 5, cx, cy + 5, PIG.ash);
  }
  const count = L.pages.length;
  const shown = ((page % count) + count) % count;
  fittedText(ctx, 'HAND GRAMMAR · CODEX', left, top + 8, pw, { size: 16 });
  fittedText(ctx, `v${HAND_GRAMMAR_VERSION} · the language the field answers to`, left, top + (count > 1 ? 26 : 28), pw, { color: PIG.ivoryDim });
  // The page line in the backing's foot, under the last row.
  if (count > 1) fittedText(ctx, `PAGE ${shown + 1} / ${count} · TAP THE PLATE TO TURN`, left, top + plateH + m / 2, pw, { color: PIG.amber });
  const lit = litRows(protocol);
  const nameAt = -5;
  const meaningAt = k.row >= 26 ? 7 : 6;
  L.pages[shown].forEach((col, ci) => {
    const x = left + ci * (colW + 40);
    for (const e of col) {
      const y = top + k.top + e.y;
      if (e.head) {
        fittedText(ctx, e.more ? `${e.head.title} ·` : e.head.title, x, y + 0.17 * k.head, colW, { size: 11, color: PIG.amber });
        fittedText(ctx, e.head.note, x, y + 0.55 * k.head, colW, { color: PIG.ash });
        line(ctx, x, y + 0.83 * k.head, x + colW, y + 0.83 * k.head, PIG.ash, 0.5);
        continue;
      }
      const r = e.row;
      const ry = y + k.row / 2 - 1;
      const on = lit.has(r.glyph);
      const color = on ? PIG.amber : PIG.ivoryDim;
      if (on) ring(ctx, x + 12, ry, 12, PIG.amber, 0.8);
      codexGlyph(ctx, r.glyph, x + 12, ry, color);
      fittedText(ctx, r.name, x + 32, ry + nameAt, colW - 32, { size: 10, color: on ? PIG.amber : PIG.ivory });
      fittedText(ctx, r.meaning, x + 32, ry + meaningAt, colW - 32, { color });
    }
  });
}
