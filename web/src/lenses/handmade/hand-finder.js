// One camera frame → the hands in it. The kit's palm detector misses a hand that fills most of
// the picture (close to a laptop's camera, the normal case), so when the frame as it is holds no
// hand, the same frame is looked at again zoomed out: drawn at 0.4 of its size in the middle of a picture
// whose margins carry the frame's own edge pixels on (a flat margin is an edge the palm detector
// trips over; a mirrored one would show a hand at the edge twice), where a large hand is an
// ordinary one. The view that found the hand is looked at
// first on the next frame; the other only when it loses it. One landmarker serves both views:
// a view changes only after a look that found nothing, so no tracked hand crosses between them.

export const ZOOM_OUT = 0.4;

/** Points seen in the zoomed-out picture, in the frame's own normalised coordinates. */
export function unzoomHands(hands, scale = ZOOM_OUT) {
  const edge = (1 - scale) / 2;
  return hands.map((hand) => hand.map((p) => ({ x: (p.x - edge) / scale, y: (p.y - edge) / scale, z: p.z / scale })));
}

const sizeOf = (source) => ({
  w: source.videoWidth || source.displayWidth || source.width || 0,
  h: source.videoHeight || source.displayHeight || source.height || 0,
});

const plain = (hands) => (Array.isArray(hands) ? hands : []).map((hand) => hand.map((p) => ({ x: p.x, y: p.y, z: p.z })));

/**
 * `landmarker.detectForVideo(source, ms)`; `makeCanvas(w, h)` gives the 2D canvas the zoomed
 * view is drawn on (none: the frame is looked at only as it is).
 */
export function createHandFinder(landmarker, { makeCanvas = null, scale = ZOOM_OUT } = {}) {
  scale = Math.min(1, Math.max(0.1, Number(scale) || ZOOM_OUT));
  let view = 'direct';
  let last = -Infinity;
  let canvas = null;
  let g = null;

  // The landmarker wants rising time stamps; the second look at a frame comes 1 ms after the first.
  const stamp = (at) => {
    last = at > last ? at : last + 1;
    return last;
  };

  function zoomed(source) {
    const { w, h } = sizeOf(source);
    if (!canvas || canvas.width !== w || canvas.height !== h) {
      canvas = makeCanvas(w, h);
      canvas.width = w;
      canvas.height = h;
      g = canvas.getContext('2d');
    }
    const sw = w * scale;
    const sh = h * scale;
    const x = (w - sw) / 2;
    const y = (h - sh) / 2;
    g.drawImage(source, x, y, sw, sh);
    // Each edge's outermost pixels stretched across its margin; each corner's pixel over its corner.
    g.drawImage(source, 0, 0, 1, h, 0, y, x, sh);
    g.drawImage(source, w - 1, 0, 1, h, x + sw, y, x, sh);
    g.drawImage(source, 0, 0, w, 1, x, 0, sw, y);
    g.drawImage(source, 0, h - 1, w, 1, x, y + sh, sw, y);
    g.drawImage(source, 0, 0, 1, 1, 0, 0, x, y);
    g.drawImage(source, w - 1, 0, 1, 1, x + sw, 0, x, y);
    g.drawImage(source, 0, h - 1, 1, 1, 0, y + sh, x, y);
    g.drawImage(source, w - 1, h - 1, 1, 1, x + sw, y + sh, x, y);
    return canvas;
  }

  function look(which, source, at) {
    if (which === 'direct') return plain(landmarker.detectForVideo(source, stamp(at))?.landmarks);
    return unzoomHands(plain(landmarker.detectForVideo(zoomed(source), stamp(at))?.landmarks), scale);
  }

  return {
    get view() { return view; },
    /** → { landmarks, view }: up to two hands of 21 points, and the view they were found in. */
    find(source, at) {
      const first = look(view, source, at);
      const { w, h } = sizeOf(source);
      if (first.length || !makeCanvas || !(w > 0 && h > 0)) return { landmarks: first, view };
      const other = view === 'direct' ? 'zoomed' : 'direct';
      const second = look(other, source, at);
      if (second.length) view = other;
      return { landmarks: second, view: second.length ? other : view };
    },
  };
}
