// The wander's pure parts: the seeded terrain, the horizon, the flick and the bank pigments.
// No DOM and no audio context here.
import { mulberry32 } from '../composition/vororuz.js';

const TERRAIN_POINTS = 96;
export const ZONE = Object.freeze({ top: 0.24, bottom: 0.78 });
export const ENGAGE_FADE = 2.6;
export const STANDBY_FADE = 2.4;

const BANK_PIGMENT = Object.freeze({ repos: 'copper', derive: 'dust', clarte: 'amber', rituel: 'smoke', vaste: 'sage' });
export const bankPigment = (bank) => (Object.hasOwn(BANK_PIGMENT, bank ?? '') ? BANK_PIGMENT[bank] : 'dust');

/** The ridge a seed grows: smoothed heights, the far ridge and a drift in [-1, 1). */
export function growTerrain(seed) {
  const draw = mulberry32(seed >>> 0);
  const raw = Array.from({ length: TERRAIN_POINTS }, () => draw());
  const heights = raw.map((_, i) => {
    let sum = 0;
    let n = 0;
    for (let k = Math.max(0, i - 2); k <= Math.min(TERRAIN_POINTS - 1, i + 2); k++) {
      sum += raw[k];
      n++;
    }
    return sum / n;
  });
  const far = heights.map((_, i) => 0.32 + 0.3 * heights[(i + 29) % TERRAIN_POINTS]);
  return { heights, far, drift: 2 * draw() - 1 };
}

/** The intention a pointer height gives: the zone's top is 0, its bottom 100, clamped. */
export function intentionAt(y, height) {
  const top = ZONE.top * height;
  const span = (ZONE.bottom - ZONE.top) * height;
  if (!(span > 0)) return 0;
  return Math.min(100, Math.max(0, ((y - top) / span) * 100));
}

export const horizonY = (intent, height) => ZONE.top * height + (intent / 100) * (ZONE.bottom - ZONE.top) * height;

// A reading's line reaches 4 px under its baseline and keeps 6 px from the page's own texts.
const READING_DESCENT = 4;
const READING_CLEAR = 6;

/**
 * Baselines of the horizon's readings: INTENTION just above the horizon, the quantities (beside
 * it when the window is wide, under the horizon when it is narrow) and the "touch the field" hint
 * under the horizon. A line that would reach `floor`, the top of the page's own texts, goes above
 * the horizon instead, and the stack rises with the floor when the horizon lies under it.
 */
export function readingRows(hy, floor, wide) {
  const fits = (y) => y + READING_DESCENT + READING_CLEAR <= floor;
  const intention = Math.min(hy - 8, floor - READING_DESCENT - READING_CLEAR);
  const above = (k) => intention - 18 * k;
  if (wide) return { intention, quantities: intention, hint: fits(hy + 34) ? hy + 34 : above(1) };
  if (!fits(hy + 16)) return { intention, quantities: above(1), hint: above(2) };
  return { intention, quantities: hy + 16, hint: fits(hy + 34) ? hy + 34 : above(1) };
}

/** A flick lets the field go: over 90 px sideways, 2.2 times the vertical, within 600 ms. */
export const isFlick = (dx, dy, ms) => Math.abs(dx) > 90 && Math.abs(dx) > 2.2 * Math.abs(dy) && ms <= 600;
