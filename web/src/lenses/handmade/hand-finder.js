// One camera frame → the hands in it. The kit's palm detector finds a hand only at some shares
// of its square input, and which ones depends on the hand and where it lies: a hand close to a
// laptop's camera (the normal case) fills too much of the frame, and even a mid-sized one is
// missed at one scale and found at the next. So when the frame as it is holds no hand, the same
// frame is looked at again through one other view: the whole frame zoomed out, or a square
// of it (left, centre, right), some zoomed out, each drawn in the middle of a picture whose margins
// carry the view's own edge pixels (a flat margin is an edge the detector trips over; a mirrored
// one would show a hand at the edge twice). A frame costs two looks at most: the second look
// takes the next view in turn, so a held hand is found within a round of the views. The view
// that found the hand is looked at first on the next frame, the landmarker then tracking it
// there; after a whole round without a hand the frame as it is comes first again. One
// landmarker serves every view: a view changes only after a look that found nothing, so no
// tracked hand crosses between them.

export const ZOOM_OUT = 0.4;

// square: null for the whole frame, else where a square as high as the frame sits across it
// (0 the camera's left edge, 1 its right). Ordered by how often each found a hand the others
// missed, measured on the kit's fixture at 120–420 px of a 480 px frame across the picture; the
// left square zoomed out is left out, as it alone saw a hand in skin-coloured blobs.
export const VIEWS = Object.freeze([
  { name: 'direct', square: null, scale: 1 },
  { name: 'zoomed', square: null, scale: ZOOM_OUT },
  { name: 'zoomed-0.7', square: null, scale: 0.7 },
  { name: 'right-0.5', square: 1, scale: 0.5 },
  { name: 'centre-0.5', square: 0.5, scale: 0.5 },
  { name: 'right', square: 1, scale: 1 },
  { name: 'left', square: 0, scale: 1 },
].map(Object.freeze));

/** The part of a w × h frame a view looks at: { x, y, w, h } in pixels. */
export function viewRegion(view, w, h) {
  if (view.square === null || view.square === undefined || w <= h) return { x: 0, y: 0, w, h };
  return { x: Math.round((w - h) * view.square), y: 0, w: h, h };
}

/** Points seen in a view, in the frame's own normalised coordinates. */
export function viewToFrame(hands, view, w, h) {
  const r = viewRegion(view, w, h);
  const s = view.scale;
  const edge = (1 - s) / 2;
  return hands.map((hand) => hand.map((p) => ({
    x: (r.x + ((p.x - edge) / s) * r.w) / w,
    y: (r.y + ((p.y - edge) / s) * r.h) / h,
    // The kit's depth is in units of its picture's width.
    z: (p.z / s) * (r.w / w),
  })));
}

/** Points seen in the whole frame zoomed out, in the frame's own normalised coordinates. */
export function unzoomHands(hands, scale = ZOOM_OUT) {
  return viewToFrame(hands, { square: null, scale }, 1, 1);
}

const sizeOf = (source) => ({
  w: source.videoWidth || source.displayWidth || source.width || 0,
  h: source.videoHeight || source.displayHeight || source.height || 0,
});

const plain = (hands) => (Array.isArray(hands) ? hands : []).map((hand) => hand.map((p) => ({ x: p.x, y: p.y, z: p.z })));

/**
 * `landmarker.detectForVideo(source, ms)`; `makeCanvas(w, h)` gives a 2D canvas a view is drawn
 * on (none: the frame is looked at only as it is). `views` (VIEWS) lists the views, the frame as
 * it is first; `scale` alone keeps the frame as it is and the whole frame at that scale.
 */
export function createHandFinder(landmarker, { makeCanvas = null, scale = null, views = null } = {}) {
  let list = views || VIEWS;
  if (!views && scale !== null && scale !== undefined) {
    const s = Math.min(1, Math.max(0.1, Number(scale) || ZOOM_OUT));
    list = [VIEWS[0], { name: 'zoomed', square: null, scale: s }];
  }
  let current = 0;
  let turn = 0; // the view the next second look takes, among those after the first
  let empty = 0; // frames in a row with no hand in either look
  let last = -Infinity;
  const canvases = new Map();

  // The landmarker wants rising time stamps; the second look at a frame comes 1 ms after the first.
  const stamp = (at) => {
    last = at > last ? at : last + 1;
    return last;
  };

  function drawn(source, view, w, h) {
    const r = viewRegion(view, w, h);
    const key = `${r.w}x${r.h}`;
    let entry = canvases.get(key);
    if (!entry) {
      const canvas = makeCanvas(r.w, r.h);
      canvas.width = r.w;
      canvas.height = r.h;
      entry = { canvas, g: canvas.getContext('2d') };
      canvases.set(key, entry);
    }
    const { canvas, g } = entry;
    const s = view.scale;
    const sw = r.w * s;
    const sh = r.h * s;
    const x = (r.w - sw) / 2;
    const y = (r.h - sh) / 2;
    g.drawImage(source, r.x, r.y, r.w, r.h, x, y, sw, sh);
    if (s < 1) {
      // Each edge's outermost pixels stretched across its margin; each corner's pixel over its corner.
      const [left, top, right, bottom] = [r.x, r.y, r.x + r.w - 1, r.y + r.h - 1];
      g.drawImage(source, left, top, 1, r.h, 0, y, x, sh);
      g.drawImage(source, right, top, 1, r.h, x + sw, y, x, sh);
      g.drawImage(source, left, top, r.w, 1, x, 0, sw, y);
      g.drawImage(source, left, bottom, r.w, 1, x, y + sh, sw, y);
      g.drawImage(source, left, top, 1, 1, 0, 0, x, y);
      g.drawImage(source, right, top, 1, 1, x + sw, 0, x, y);
      g.drawImage(source, left, bottom, 1, 1, 0, y + sh, x, y);
      g.drawImage(source, right, bottom, 1, 1, x + sw, y + sh, x, y);
    }
    return canvas;
  }

  function look(index, source, at, size) {
    const view = list[index];
    if (index === 0 && view.scale === 1 && (view.square === null || view.square === undefined)) {
      return plain(landmarker.detectForVideo(source, stamp(at))?.landmarks);
    }
    const found = plain(landmarker.detectForVideo(drawn(source, view, size.w, size.h), stamp(at))?.landmarks);
    return viewToFrame(found, view, size.w, size.h);
  }

  return {
    get view() { return list[current].name; },
    /** → { landmarks, view }: up to two hands of 21 points, and the name of the view they were found in. */
    find(source, at) {
      const size = sizeOf(source);
      const canLook = makeCanvas && size.w > 0 && size.h > 0 && list.length > 1;
      if (!canLook) current = 0;
      const first = look(current, source, at, size);
      if (first.length || !canLook) {
        empty = 0;
        return { landmarks: first, view: list[current].name };
      }
      // The next view in turn, past the one just looked through.
      let other = 1 + (turn % (list.length - 1));
      if (other === current) other = 1 + (other % (list.length - 1));
      turn = other;
      if (other === current) other = 0;
      const second = look(other, source, at, size);
      if (second.length) {
        current = other;
        empty = 0;
        return { landmarks: second, view: list[current].name };
      }
      empty += 1;
      if (empty >= list.length - 1) {
        current = 0;
        empty = 0;
      }
      return { landmarks: second, view: list[current].name };
    },
  };
}
