// Where the HANDMADE aperture's parts stand, from its size and the page's foot band: the tabs, the
// GHOST buttons, the breadcrumb, the HOME mark, the sensor onset and COPY DIAGNOSTIC. Drawing and
// taps both read these, so a hit area is always where its box is drawn.
import { handStationStripTop, handStationReach, FOOT_LIFT } from '../../hands/hand-navigation.js';

// How far the footer and the strip stand above their places from the bottom, for the frame
// being drawn: the page's chip band, as the lens measured it.
let frameLift = FOOT_LIFT;
/** Sets the foot lift of the frame about to be drawn. */
export function setFootLift(lift) { frameLift = lift; }
export const footLift = () => frameLift;
export const stripTop = (h) => handStationStripTop(h, frameLift);

// Tabs and buttons (CSS pixels of the aperture).
export const rect = (x, y, w, h) => Object.freeze({ x, y, w, h });
const EDGE = 14;
const TAB_GAP = 8;
const TAB_ROW = 28;
const TAB_WIDTHS = Object.freeze({ ghost: 80, full: 74, tutor: 86, codex: 96 });
const TAB_ORDER = Object.freeze(['ghost', 'full', 'tutor', 'codex']);
const TABS_W = 80 + 74 + 86 + 96 + 3 * TAB_GAP;
// The lamp's star at 24 and its longest line, "SENSOR · NO CAMERA" (9 px mono, 5.4 px a sign).
const LAMP_RIGHT = 136;
// The longest header, "L·13 / SPECTRUM · SHIFT 3", with room either side.
const HEADER_ROOM = 25 * 5.4 + 24;
const CRUMB_W = 280;
// The narrow breadcrumb's width: its corner ends left of the SPACE station's tap area.
const COMPACT_CRUMB_W = 66;
// The breadcrumb's column ends under "TAP TO STEP BACK".
const CRUMB_BOTTOM = 66;
const GHOST_BUTTON_W = 124;

// Tabs from the right into rows from `y`, each row between `left` and the right edge and at
// most `perRow` long.
function foldTabs(w, y, left, perRow = 4) {
  const tabs = {};
  let row = [];
  let rowY = y;
  let right = w - EDGE;
  for (const id of [...TAB_ORDER].reverse()) {
    const tw = Math.min(TAB_WIDTHS[id], w - left - EDGE);
    if (row.length && (right - tw < left || row.length >= perRow)) {
      row = [];
      rowY += TAB_ROW;
      right = w - EDGE;
    }
    tabs[id] = rect(right - tw, rowY, tw, 22);
    row.push(id);
    right -= tw + TAB_GAP;
  }
  return tabs;
}

/**
 * The aperture's top band at width `w`: the lamp and the breadcrumb at the left; the tabs in one
 * row at the right where the header fits between, else folded into rows beside the lamp's
 * column, else below it; the GHOST buttons under the tabs, clear of the breadcrumb; the header in
 * the top row's gap. `under(x0, x1)` is the band's lowest edge over a span, `tabsUnder` the tabs'.
 */
function layoutTop(w) {
  let tabs;
  let header;
  let crumbRight;
  let buttons;
  let dy = 0;
  if (w - EDGE - TABS_W - (LAMP_RIGHT + 12) >= HEADER_ROOM) {
    const codex = rect(w - 110, 12, 96, 22);
    const tutor = rect(codex.x - 94, 12, 86, 22);
    const full = rect(tutor.x - 82, 12, 74, 22);
    const ghost = rect(full.x - 88, 12, 80, 22);
    tabs = { ghost, full, tutor, codex };
    // A column at the right edge under the tabs: the middle of the band is the SPACE station's.
    const x = w - EDGE - GHOST_BUTTON_W;
    buttons = { x, y: 42 };
    crumbRight = x - 8;
    header = { x: Math.min(w / 2, (LAMP_RIGHT + ghost.x) / 2), room: ghost.x - LAMP_RIGHT - 24 };
  } else if (w - EDGE - (86 + 96 + TAB_GAP) - 12 >= LAMP_RIGHT + 12 + 64) {
    tabs = foldTabs(w, 12, LAMP_RIGHT + 12, 2);
    const lowest = Math.max(...Object.values(tabs).map((r) => r.y + r.h));
    buttons = { x: w - EDGE - GHOST_BUTTON_W, y: lowest + 8 };
    crumbRight = Math.min(...Object.values(tabs).filter((r) => r.y > 12).map((r) => r.x), buttons.x) - 8;
    header = { x: (LAMP_RIGHT + tabs.tutor.x) / 2, room: tabs.tutor.x - LAMP_RIGHT - 24 };
  } else {
    // Too narrow for both: the four tabs share the top row, the lamp shows its word under them
    // at the left, the header stands right of it, and the breadcrumb keeps the corner left of
    // the SPACE station's tap area, showing its last part only.
    const tw = Math.min(TAB_WIDTHS.ghost, (w - 2 * EDGE - 3 * 4) / 4);
    tabs = {};
    TAB_ORDER.forEach((id, i) => { tabs[id] = rect(EDGE + i * (tw + 4), 6, tw, 22); });
    const x = 0.65 * w;
    return compactTop(w, tabs, { x, y: 36, room: 2 * (x - 92) });
  }
  header.y = 28 + dy;
  const bw = Math.min(GHOST_BUTTON_W, w - buttons.x - EDGE);
  const ghostButtons = buttons.row ? {
    replay: rect(buttons.x, buttons.y, buttons.row, 22),
    follow: rect(buttons.x + buttons.row + 6, buttons.y, buttons.row, 22),
    clearTrace: rect(buttons.x + 2 * (buttons.row + 6), buttons.y, buttons.row, 22),
  } : {
    replay: rect(buttons.x, buttons.y, bw, 22),
    follow: rect(buttons.x, buttons.y + 30, bw, 22),
    clearTrace: rect(buttons.x, buttons.y + 60, bw, 22),
  };
  const crumb = rect(EDGE, 38 + dy, Math.max(40, Math.min(CRUMB_W, crumbRight - EDGE)), 16);
  const boxes = [...Object.values(tabs), rect(EDGE, 12 + dy, LAMP_RIGHT - EDGE, CRUMB_BOTTOM - 12)];
  const under = (x0, x1) => Math.max(0, ...boxes.filter((r) => r.x < x1 && x0 < r.x + r.w).map((r) => r.y + r.h));
  const tabsBottom = Math.max(...Object.values(tabs).map((r) => r.y + r.h));
  const tabsUnder = (x0, x1) => Math.max(0, ...Object.values(tabs).filter((r) => r.x < x1 && x0 < r.x + r.w).map((r) => r.y + r.h));
  return { tabs, ghostButtons, crumb, header, under, tabsUnder, tabsBottom, boxes, column: dy, columnBottom: CRUMB_BOTTOM + dy };
}
// The narrow aperture's top band: see layoutTop.
function compactTop(w, tabs, header) {
  const crumb = rect(EDGE, 42, COMPACT_CRUMB_W, 26);
  const boxes = [...Object.values(tabs), rect(EDGE, 30, COMPACT_CRUMB_W, CRUMB_BOTTOM - 28)];
  const under = (x0, x1) => Math.max(0, ...boxes.filter((r) => r.x < x1 && x0 < r.x + r.w).map((r) => r.y + r.h));
  const tabsUnder = (x0, x1) => Math.max(0, ...Object.values(tabs).filter((r) => r.x < x1 && x0 < r.x + r.w).map((r) => r.y + r.h));
  return { tabs, ghostButtons: null, crumb, header, under, tabsUnder, tabsBottom: 28, boxes, column: 10, columnBottom: CRUMB_BOTTOM + 2, compact: true };
}
let topMemo = null;
/** The top band's layout, made once per aperture width. */
export function topLayout(w) {
  if (!topMemo || topMemo.w !== w) topMemo = { w, layout: layoutTop(w) };
  return topMemo.layout;
}

export const codexButtonRect = (w) => topLayout(w).tabs.codex;
export const tutorButtonRect = (w) => topLayout(w).tabs.tutor;
export const fullButtonRect = (w) => topLayout(w).tabs.full;
export const ghostButtonRect = (w) => topLayout(w).tabs.ghost;
/** True where the aperture takes its narrow layout. */
export const isCompact = (w) => Boolean(topLayout(w).compact);

/**
 * The narrow aperture's GHOST buttons: at HOME in the bands left and right of the NODES station,
 * while playing under the breadcrumb, clear of the HOME mark.
 */
export function compactGhostButtons(w, h, playing) {
  if (playing) {
    const y = topLayout(w).crumb.y + topLayout(w).crumb.h + 6;
    const bw = Math.min(GHOST_BUTTON_W, (homeMarkAt(w, h).x - HOME_REACH - 4 - 6 - 4) / 2);
    return { replay: rect(6, y, bw, 22), follow: rect(10 + bw, y, bw, 22), clearTrace: rect(10 + bw, y + 26, bw, 22) };
  }
  const reach = stationReach(w, h);
  const bw = Math.min(GHOST_BUTTON_W, w / 2 - reach - 7);
  const y = 0.68 * h - reach + 4;
  return { replay: rect(6, y, bw, 22), clearTrace: rect(6, y + 28, bw, 22), follow: rect(w - 6 - bw, y, bw, 22) };
}
// Without a height, the narrow places are those while playing, which the height does not move.
const ghostRects = (w, h, playing) => (isCompact(w) ? compactGhostButtons(w, h, playing || !Number.isFinite(h)) : topLayout(w).ghostButtons);
export const replayButtonRect = (w, h, playing = false) => ghostRects(w, h, playing).replay;
export const followButtonRect = (w, h, playing = false) => ghostRects(w, h, playing).follow;
export const clearTraceButtonRect = (w, h, playing = false) => ghostRects(w, h, playing).clearTrace;

/** How far from its centre a tap takes the HOME mark. */
export const HOME_REACH = 30;
// How far from its centre a tap takes a station at HOME.
export const stationReach = (w, h) => handStationReach(w, h);
/** The lowest edge of the NODES station's tap area at HOME. */
export const nodesBottom = (w, h) => 0.68 * h + stationReach(w, h);
/** A station's ring at HOME: inside its tap area, in the same proportion at every size. */
export const stationRing = (w, h) => Math.round(stationReach(w, h) * (w < 650 ? 28 / 44 : 36 / 50));

/**
 * The HOME mark's centre: the aperture's own place for it, moved right of the edge and down
 * below the breadcrumb and any tabs above it, so its tap area meets neither.
 */
export function homeMarkAt(w, h) {
  const top = topLayout(w);
  // Narrow: the top right corner, under the tabs and right of the header.
  if (top.compact) return { x: w - 36, y: top.tabsBottom + 14 + HOME_REACH };
  const x = Math.max(0.085 * w, 36);
  return { x, y: Math.max(0.105 * h, top.columnBottom + HOME_REACH + 4, top.tabsUnder(x - HOME_REACH, x + HOME_REACH) + HOME_REACH + 4) };
}

export const diagButtonRect = (w, h, playing = false, lift = FOOT_LIFT) => {
  // Narrow: at HOME right above the NODES station's tap area, while playing right above the strip.
  if (isCompact(w)) return rect(w / 2 - 75, playing ? handStationStripTop(h, lift) - 28 : 0.68 * h - stationReach(w, h) - 24, 150, 22);
  // Under the sensor's iris, as low as the footer's readout (the station strip while playing)
  // leaves room for.
  const at = onsetLayout(w, h, playing, 'failed', lift);
  const partY = 0.44 * h + 0.13 * Math.min(w, h) + 84;
  // While playing the line over the strip (SPACE's room, the comb's numbers) stays readable; at
  // HOME the button keeps above the NODES station's tap area, or a tap there would copy.
  const lowest = (playing ? handStationStripTop(h, lift) - 18 : Math.min(h - lift - 102 - 12, 0.68 * h - stationReach(w, h) - 4)) - 22;
  // Below the GHOST buttons where they stand in a row over its span.
  const g = topLayout(w).ghostButtons;
  const highest = g.replay.y === g.follow.y ? g.replay.y + g.replay.h + 8 : 0;
  return rect(w / 2 - 75, Math.max(highest, Math.min(Math.max(at.button, partY), lowest)), 150, 22);
};
export const breadcrumbRect = (w = Infinity) => (Number.isFinite(w) ? topLayout(w).crumb : rect(EDGE, 38, CRUMB_W, 16));
export const inRect = (r, x, y) => x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;

/** The breadcrumb's parts. */
export function crumbPath(protocol, ui = {}) {
  const parts = ['HANDMADE'];
  if (ui.fullscreen) parts.push('FULL');
  if (ui.ghostOn) parts.push('GHOST');
  if (ui.tutor && ui.tutor.active) parts.push('TUTOR');
  if (ui.codexOpen) parts.push('CODEX');
  if (protocol && protocol.phase === 'playing' && protocol.station) {
    parts.push(protocol.gripFinger ? `${protocol.station.label} · ${String(protocol.gripFinger).toUpperCase()}` : protocol.station.label);
  }
  return parts;
}
export const crumbHasBack = (protocol, ui) => crumbPath(protocol, ui).length > 1;

const WORKING = ['IDLE', 'CALIBRATING', 'OBSERVING', 'WAITING'];
/** True for a status that names a failed stage. */
export function isFailedStatus(status) {
  const s = String(status || '');
  return !WORKING.includes(s) && /FAILED|CLOSED|ENDED|UNAVAILABLE/.test(s);
}

// The replay's and the follow's lines stand under their buttons (REPLAY, FOLLOW, CLEAR TRACE),
// centred on that column, where nothing else is drawn.
export function ghostLineAt(w) {
  const r = clearTraceButtonRect(w);
  return { x: Math.max(134, r.x + r.w / 2), y: r.y + r.h + 14 };
}

// Lines under the sensor's iris, by what the onset says: offsets below the iris's ring.
const ONSET_LINES = Object.freeze({
  idle: Object.freeze({ title: 20, sub: 36, hints: [52, 66], below: 71 }),
  failed: Object.freeze({ title: 20, sub: 36, repeat: 50, button: 58, below: 82 }),
  other: Object.freeze({ title: 20, sub: 36, below: 41 }),
});

/**
 * Where the sensor onset stands: at HOME between the SPACE station's name and the NODES ring,
 * while playing between the iris's own place and the station strip; the iris shrinks (and the
 * idle hints go) before a line is drawn on a station or the strip.
 */
export function onsetLayout(w, h, playing, kind, lift = footLift()) {
  // Narrow: no iris; the title under the side stations' tap areas at HOME, over the button
  // while playing, the lines under it giving way where the button stands.
  if (isCompact(w)) {
    const title = playing ? handStationStripTop(h, lift) - 38 : 0.36 * h + stationReach(w, h) + 8;
    return { cx: w / 2, cy: title - 20, r: 0, title, sub: title + 16, repeat: kind === 'failed' ? title + 30 : null, button: null, hints: [] };
  }
  const m = Math.min(w, h);
  const reach = w < 650 ? 28 : 36;
  const top = playing ? 0.44 * h - 0.13 * m : 0.22 * h + reach + 34;
  // At HOME above the NODES station's tap area, not only its ring.
  const bottom = playing ? handStationStripTop(h, lift) - 8 : 0.68 * h - stationReach(w, h) - 4;
  let lines = ONSET_LINES[kind] || ONSET_LINES.other;
  if (lines.hints && bottom - top < lines.below + 16) lines = ONSET_LINES.other;
  const r = Math.max(0, Math.min(0.13 * m, (bottom - top - lines.below) / 2));
  const cy = top + r;
  const at = (k) => (lines[k] === undefined ? null : cy + r + lines[k]);
  return {
    cx: w / 2, cy, r: r >= 8 ? r : 0, title: at('title'), sub: at('sub'), repeat: at('repeat'),
    button: at('button'), hints: lines.hints ? lines.hints.map((k) => cy + r + k) : [],
  };
}
