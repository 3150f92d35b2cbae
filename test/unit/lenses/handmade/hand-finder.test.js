// The hand finder's views over one landmarker: a second look only after a look that found
// nothing, through the next view in turn, its points brought back into the frame's coordinates,
// the view that found the hand looked at first next time, and time stamps that always rise.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHandFinder, unzoomHands, viewToFrame, VIEWS, ZOOM_OUT } from '../../../../web/src/lenses/handmade/hand-finder.js';

const frame = { videoWidth: 640, videoHeight: 480 };
const point = (x, y) => ({ x, y, z: 0.1, visibility: 0 });

// A landmarker that sees a hand only in the picture kinds listed in `sees` ('frame' or 'zoomed').
function landmarker(sees) {
  const calls = [];
  return {
    calls,
    detectForVideo(source, ms) {
      const kind = source === frame ? 'frame' : 'zoomed';
      calls.push([kind, ms]);
      return { landmarks: sees.has(kind) ? [Array.from({ length: 21 }, () => point(0.5, 0.3))] : [] };
    },
  };
}
const canvas = () => {
  const drawn = [];
  return { drawn, width: 0, height: 0, getContext: () => ({ drawImage: (...a) => drawn.push(a) }) };
};

test('a zoomed-out point comes back where the frame has it', () => {
  const s = ZOOM_OUT;
  const edge = (1 - s) / 2;
  const [[centre, left, right, far]] = unzoomHands([[point(0.5, 0.5), point(edge, edge), point(edge + s, 1 - edge), point(0, 1)]]);
  assert.deepEqual(centre, { x: 0.5, y: 0.5, z: 0.1 / s });
  assert.ok(Math.abs(left.x) < 1e-12 && Math.abs(left.y) < 1e-12);
  assert.ok(Math.abs(right.x - 1) < 1e-12 && Math.abs(right.y - 1) < 1e-12);
  // The margin lies beyond the frame: such points read outside 0…1, as a hand past the edge does.
  assert.ok(far.x < 0 && far.y > 1);
});

test('the zoomed view is looked at only when the frame as it is holds no hand, and then first', () => {
  const sees = new Set(['frame']);
  const lm = landmarker(sees);
  const c = canvas();
  const finder = createHandFinder(lm, { makeCanvas: () => c, scale: ZOOM_OUT });
  assert.equal(finder.find(frame, 1000).view, 'direct');
  assert.deepEqual(lm.calls.map((x) => x[0]), ['frame']);
  // The hand comes closer: the frame misses it, the zoomed view finds it on the same frame.
  sees.clear();
  sees.add('zoomed');
  const near = finder.find(frame, 1033);
  assert.equal(near.view, 'zoomed');
  assert.equal(near.landmarks.length, 1);
  assert.ok(Math.abs(near.landmarks[0][0].y - (0.3 - (1 - ZOOM_OUT) / 2) / ZOOM_OUT) < 1e-12);
  // The frame is drawn centred at the zoomed scale, its margins from its own edges.
  const [centred, ...margins] = c.drawn;
  assert.deepEqual(centred, [frame, 0, 0, 640, 480, 640 * (1 - ZOOM_OUT) / 2, 480 * (1 - ZOOM_OUT) / 2, 640 * ZOOM_OUT, 480 * ZOOM_OUT]);
  assert.equal(margins.length, 8);
  assert.ok(margins.every((a) => a[0] === frame && (a[3] === 1 || a[4] === 1)));
  // Next frame: the zoomed view first, and only it while it finds the hand.
  lm.calls.length = 0;
  finder.find(frame, 1066);
  assert.deepEqual(lm.calls.map((x) => x[0]), ['zoomed']);
  // Every look has its own rising time stamp, the second look at a frame 1 ms after the first.
  sees.clear();
  lm.calls.length = 0;
  assert.deepEqual(finder.find(frame, 1066).landmarks, []);
  assert.deepEqual(lm.calls, [['zoomed', 1067], ['frame', 1068]]);
});

test('without a canvas the frame is looked at once, as it is', () => {
  const lm = landmarker(new Set(['zoomed']));
  const finder = createHandFinder(lm);
  assert.deepEqual(finder.find(frame, 1000), { landmarks: [], view: 'direct' });
  assert.equal(lm.calls.length, 1);
});

// A landmarker that sees a hand only through the view named `at.name`, told apart by what was
// last drawn on the view's canvas (its region and its scale).
function oneView(at) {
  const calls = [];
  const seen = (source) => {
    if (source === frame) return 'direct';
    const [, sx, , sw, , , , dw] = source.drawn.findLast((a) => a[3] > 1 && a[4] > 1);
    return VIEWS.find((v) => v.name !== 'direct' && Math.abs(dw / sw - v.scale) < 1e-9 && (v.square === null ? sw === 640 : sw === 480 && sx === Math.round(160 * v.square)))?.name;
  };
  return {
    calls,
    detectForVideo(source) {
      const name = seen(source);
      calls.push(name);
      return { landmarks: name === at.name ? [Array.from({ length: 21 }, () => point(0.5, 0.5))] : [] };
    },
  };
}

test('each view in turn takes the second look until one finds the hand, which is then looked at first', () => {
  for (const view of VIEWS.slice(1)) {
    const lm = oneView(view);
    const finder = createHandFinder(lm, { makeCanvas: canvas });
    let found = null;
    let frames = 0;
    for (let t = 1000; !found && frames < VIEWS.length; t += 33, frames++) {
      const r = finder.find(frame, t);
      if (r.landmarks.length) found = r;
    }
    assert.equal(found && found.view, view.name, view.name);
    // Within one round of the views, never more than two looks at a frame.
    assert.ok(lm.calls.length <= 2 * (VIEWS.length - 1), `${view.name}: ${lm.calls.join(' ')}`);
    lm.calls.length = 0;
    finder.find(frame, 5000);
    assert.deepEqual(lm.calls, [view.name]);
    // The point at the view's centre is the centre of the part of the frame it looks at.
    const r = view.square === null ? { x: 0, w: 640 } : { x: Math.round(160 * view.square), w: 480 };
    assert.ok(Math.abs(found.landmarks[0][0].x - (r.x + r.w / 2) / 640) < 1e-12, view.name);
    assert.ok(Math.abs(found.landmarks[0][0].y - 0.5) < 1e-12, view.name);
  }
});

test('after a round of the views without a hand the frame as it is is looked at first again', () => {
  const sees = { name: 'right' };
  const lm = oneView(sees);
  const finder = createHandFinder(lm, { makeCanvas: canvas });
  let t = 1000;
  for (let k = 0; k < VIEWS.length && finder.find(frame, (t += 33)).view !== 'right'; k++);
  assert.equal(finder.view, 'right');
  sees.name = null;
  for (let k = 0; k < VIEWS.length - 1; k++) finder.find(frame, (t += 33));
  assert.equal(finder.view, 'direct');
  lm.calls.length = 0;
  finder.find(frame, (t += 33));
  assert.equal(lm.calls[0], 'direct');
});

test('a point in a square view comes back where the frame has it', () => {
  const right = VIEWS.find((v) => v.name === 'right-0.5');
  const [[corner, centre]] = viewToFrame([[point(0.25, 0.25), point(0.5, 0.5)]], right, 640, 480);
  assert.ok(Math.abs(corner.x - 160 / 640) < 1e-12 && Math.abs(corner.y) < 1e-12);
  assert.ok(Math.abs(centre.x - 400 / 640) < 1e-12 && Math.abs(centre.y - 0.5) < 1e-12);
  assert.ok(Math.abs(centre.z - 0.1 * 2 * 0.75) < 1e-12);
});
