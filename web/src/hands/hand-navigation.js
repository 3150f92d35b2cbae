// Pure hit tests of the HANDMADE aperture: the Shift+digit station shortcut, the stations of
// the HOME constellation and the station strip shown while a station plays.
import { STATIONS } from './hand-protocol.js';

const DIGITS = ['Digit1', 'Digit2', 'Digit3', 'Digit4'];

/** Shift with the digit key 1–4 (by key code, any layout) → station 0–3; otherwise −1. */
export function handStationShortcutIndex(event) {
  if (!event || !event.shiftKey || event.ctrlKey || event.metaKey || event.altKey) return -1;
  return DIGITS.indexOf(event.code);
}

/**
 * How far from its centre a tap takes a station at HOME in a `width` × `height` aperture: the
 * full reach where the stations stand apart, else half the room between the nearest two, so no
 * tap area covers another.
 */
export function handStationReach(width, height) {
  let nearest = Infinity;
  for (const a of STATIONS) {
    for (const b of STATIONS) if (a.index < b.index) nearest = Math.min(nearest, Math.hypot((a.x - b.x) * width, (a.y - b.y) * height));
  }
  return Math.max(0, Math.min(width >= 650 ? 50 : 44, nearest / 2 - 2));
}

/** The HOME station nearest the point within its reach, or −1. */
export function handStationAtPoint(x, y, width, height) {
  const reach = handStationReach(width, height);
  let best = -1;
  let bestD = Infinity;
  for (const s of STATIONS) {
    const d = Math.hypot(x - width * s.x, y - height * s.y);
    if (d <= reach && d < bestD) {
      best = s.index;
      bestD = d;
    }
  }
  return best;
}

// The page lays its caption, truth chips and stance switch over the aperture's bottom band:
// the strip and the footer's lines stand `lift` px higher than their places from the bottom,
// all together, so that they keep their distances to each other. The lens measures the band;
// this is the lift where it has not (the band of a wide window).
export const FOOT_LIFT = 26;

/** The top of the station strip in an aperture `height` px high. */
export const handStationStripTop = (height, lift = FOOT_LIFT) => height - lift - 146;

/** The four strip boxes {x, y, w, h} while playing. */
export function handStationStripRects(width, height, lift = FOOT_LIFT) {
  const wide = width >= 650;
  const margin = wide ? 24 : 12;
  const gap = wide ? 6 : 3;
  const w = (width - 2 * margin - 3 * gap) / 4;
  return STATIONS.map((_, i) => ({ x: margin + i * (w + gap), y: handStationStripTop(height, lift), w, h: 24 }));
}

/** The strip box under the point, or −1. */
export function handStationStripHit(x, y, width, height, lift = FOOT_LIFT) {
  return handStationStripRects(width, height, lift).findIndex((r) => x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h);
}
