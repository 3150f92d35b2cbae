// The room a frame of the HANDMADE aperture has left for its texts: the tap areas and station
// circles are held first, then each text drawn takes its box. A text that may give way is
// drawn at the first of its places nothing holds yet, or not at all.

// Boxes meet when they overlap by more than a hair.
const HAIR = 0.5;
const boxesMeet = (a, b) => a.left < b.right - HAIR && b.left < a.right - HAIR && a.top < b.bottom - HAIR && b.top < a.bottom - HAIR;
function circleMeetsBox(c, b) {
  const x = Math.max(b.left, Math.min(c.x, b.right));
  const y = Math.max(b.top, Math.min(c.y, b.bottom));
  return Math.hypot(x - c.x, y - c.y) < c.r - HAIR;
}

/** A box {left, top, right, bottom} from a rect {x, y, w, h}, grown by `pad` on every side. */
export const boxOf = (r, pad = 0) => ({ left: r.x - pad, top: r.y - pad, right: r.x + r.w + pad, bottom: r.y + r.h + pad });

/** An empty room: `hold` keeps areas (a box, or a circle {x, y, r}), `free` asks about a box. */
export function makeRoom() {
  const held = [];
  const meets = (area, b) => (area.r !== undefined ? circleMeetsBox(area, b) : boxesMeet(area, b));
  return {
    /** Holds an area; `owner` names what may still be drawn inside it (a station's own texts). */
    hold(area, owner = null) { held.push({ ...area, owner }); },
    /** True when nothing held meets the box, but for areas owned by `owner`. */
    free(b, owner = null) { return !held.some((a) => (owner === null || a.owner !== owner) && meets(a, b)); },
    clear() { held.length = 0; },
    get size() { return held.length; },
  };
}

/** The room of the frame being drawn (one aperture draws at a time). */
export const frameRoom = makeRoom();
