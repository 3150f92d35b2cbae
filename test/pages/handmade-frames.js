// Camera frames drawn here, 640 × 480, for measuring the hand-landmark kit: hands (hand emoji from
// Debian's fonts-noto-color-emoji, SIL Open Font License, and hands drawn from the test fixture's
// 21-point geometry) at positions and sizes across the picture, and frames without a hand (faces,
// empty rooms, textures), all drawn from seeded generators. Nothing here is a photograph.
import { poseHand } from '../support/hand-fixture.js';
import { HAND_CONNECTIONS as HAND_BONES } from '../../web/src/hands/hand-pose.js';

export const W = 640;
export const H = 480;

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const SKINS = ['\u{1F3FB}', '\u{1F3FC}', '\u{1F3FD}', '\u{1F3FE}', '\u{1F3FF}'];
const SKIN_RGB = ['#f1d3bf', '#e3b796', '#c68e68', '#8d5a3b', '#5b3a29'];
const HAND_GLYPHS = ['\u270B', '\u{1F590}\uFE0F', '\u{1F44B}', '\u{1F44D}', '\u{1F91A}'];

function canvas(doc = document) {
  const c = doc.createElement('canvas');
  c.width = W;
  c.height = H;
  return c;
}

// A plain wall behind the subject: a vertical gradient of a muted colour with some noise.
function wall(g, rnd) {
  const hue = Math.floor(rnd() * 360);
  const grad = g.createLinearGradient(0, 0, 0, H);
  grad.addColorStop(0, `hsl(${hue}, ${10 + rnd() * 20}%, ${70 + rnd() * 20}%)`);
  grad.addColorStop(1, `hsl(${hue}, ${10 + rnd() * 20}%, ${45 + rnd() * 20}%)`);
  g.fillStyle = grad;
  g.fillRect(0, 0, W, H);
}

/** A hand emoji centred at (cx, cy) (fractions of the frame) with a glyph size in px. */
export function emojiHand(g, { cx, cy, size, glyph = 0, skin = 1 }) {
  g.font = `${size}px "Noto Color Emoji"`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(HAND_GLYPHS[glyph % HAND_GLYPHS.length] + SKINS[skin % SKINS.length], cx * W, cy * H);
}

/** A hand drawn from the fixture's landmarks: round-capped fingers and a filled palm. */
export function drawnHand(g, { cx, cy, size, skin = 1, pose = 'open', rotation = 0 }) {
  // The fixture places the palm in the mirrored square; the picture is the camera's, unmirrored.
  const lm = poseHand({ palm: [1 - cx, cy], size: size / H, pose, rotation }).map((p) => ({ x: p.x * W, y: p.y * H }));
  const unit = size;
  g.fillStyle = SKIN_RGB[skin % SKIN_RGB.length];
  g.strokeStyle = SKIN_RGB[skin % SKIN_RGB.length];
  g.lineCap = 'round';
  g.lineJoin = 'round';
  g.beginPath();
  for (const i of [0, 1, 5, 9, 13, 17]) (i ? g.lineTo(lm[i].x, lm[i].y) : g.moveTo(lm[i].x, lm[i].y));
  g.closePath();
  g.fill();
  g.lineWidth = unit * 0.28;
  g.stroke();
  for (const [a, b] of HAND_BONES) {
    g.lineWidth = unit * (a <= 4 && b <= 4 ? 0.26 : 0.22);
    g.beginPath();
    g.moveTo(lm[a].x, lm[a].y);
    g.lineTo(lm[b].x, lm[b].y);
    g.stroke();
  }
  // Knuckle creases and nails give the detector some texture.
  g.strokeStyle = 'rgba(60, 30, 20, 0.35)';
  g.lineWidth = 1.2;
  for (const tip of [4, 8, 12, 16, 20]) {
    g.beginPath();
    g.arc(lm[tip].x, lm[tip].y, unit * 0.06, 0, Math.PI * 2);
    g.stroke();
  }
  return lm;
}

function face(g, rnd, { cx, cy, size, emoji }) {
  if (emoji) {
    g.font = `${size}px "Noto Color Emoji"`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(['\u{1F600}', '\u{1F642}', '\u{1F610}', '\u{1F9D1}\u{1F3FD}', '\u{1F469}\u{1F3FB}'][Math.floor(rnd() * 5)], cx * W, cy * H);
    return;
  }
  const x = cx * W;
  const y = cy * H;
  const skin = SKIN_RGB[Math.floor(rnd() * SKIN_RGB.length)];
  g.fillStyle = '#2b2018';
  g.beginPath();
  g.ellipse(x, y - size * 0.12, size * 0.42, size * 0.5, 0, 0, Math.PI * 2);
  g.fill();
  g.fillStyle = skin;
  g.beginPath();
  g.ellipse(x, y, size * 0.36, size * 0.46, 0, 0, Math.PI * 2);
  g.fill();
  g.fillRect(x - size * 0.12, y + size * 0.4, size * 0.24, size * 0.3);
  g.fillStyle = '#3a5a80';
  g.fillRect(x - size * 0.7, y + size * 0.66, size * 1.4, size * 0.8);
  g.fillStyle = '#fff';
  for (const s of [-1, 1]) {
    g.beginPath();
    g.ellipse(x + s * size * 0.14, y - size * 0.06, size * 0.06, size * 0.035, 0, 0, Math.PI * 2);
    g.fill();
  }
  g.fillStyle = '#222';
  for (const s of [-1, 1]) {
    g.beginPath();
    g.arc(x + s * size * 0.14, y - size * 0.06, size * 0.022, 0, Math.PI * 2);
    g.fill();
  }
  g.strokeStyle = '#7a3b30';
  g.lineWidth = 3;
  g.beginPath();
  g.arc(x, y + size * 0.16, size * 0.12, 0.15 * Math.PI, 0.85 * Math.PI);
  g.stroke();
}

function room(g, rnd) {
  const vx = W * (0.35 + 0.3 * rnd());
  const vy = H * (0.35 + 0.2 * rnd());
  const inner = [vx - W * 0.22, vy - H * 0.2, W * 0.44, H * 0.4];
  const shade = (l) => `hsl(${30 + rnd() * 30}, 15%, ${l}%)`;
  g.fillStyle = shade(72);
  g.fillRect(0, 0, W, H);
  const [ix, iy, iw, ih] = inner;
  const quad = (pts, fill) => { g.fillStyle = fill; g.beginPath(); pts.forEach(([x, y], i) => (i ? g.lineTo(x, y) : g.moveTo(x, y))); g.closePath(); g.fill(); };
  quad([[0, 0], [W, 0], [ix + iw, iy], [ix, iy]], shade(85));
  quad([[0, H], [W, H], [ix + iw, iy + ih], [ix, iy + ih]], shade(40));
  quad([[0, 0], [ix, iy], [ix, iy + ih], [0, H]], shade(62));
  quad([[W, 0], [ix + iw, iy], [ix + iw, iy + ih], [W, H]], shade(66));
  g.fillStyle = shade(75);
  g.fillRect(ix, iy, iw, ih);
  // A window, a door, a shelf and a lamp.
  g.fillStyle = '#bcd6ee';
  g.fillRect(ix + iw * 0.1, iy + ih * 0.15, iw * 0.3, ih * 0.35);
  g.strokeStyle = '#f4f4f4';
  g.lineWidth = 4;
  g.strokeRect(ix + iw * 0.1, iy + ih * 0.15, iw * 0.3, ih * 0.35);
  g.fillStyle = '#6b4a2f';
  g.fillRect(ix + iw * 0.6, iy + ih * 0.3, iw * 0.22, ih * 0.7);
  g.fillStyle = '#3d3d45';
  g.fillRect(W * 0.05, H * 0.55, W * 0.18, H * 0.3);
  g.fillStyle = '#efe4b0';
  g.beginPath();
  g.arc(W * 0.85, H * 0.25, 18, 0, Math.PI * 2);
  g.fill();
}

function texture(g, rnd, kind) {
  const img = g.createImageData(W, H);
  const d = img.data;
  const cells = 8 + Math.floor(rnd() * 24);
  const grid = Array.from({ length: (cells + 1) * (cells + 1) }, () => rnd());
  const at = (x, y) => {
    const gx = (x / W) * cells;
    const gy = (y / H) * cells;
    const x0 = Math.floor(gx);
    const y0 = Math.floor(gy);
    const fx = gx - x0;
    const fy = gy - y0;
    const v = (i, j) => grid[Math.min(cells, y0 + j) * (cells + 1) + Math.min(cells, x0 + i)];
    return (v(0, 0) * (1 - fx) + v(1, 0) * fx) * (1 - fy) + (v(0, 1) * (1 - fx) + v(1, 1) * fx) * fy;
  };
  const base = [180 + rnd() * 60, 120 + rnd() * 60, 90 + rnd() * 60];
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      let v;
      if (kind === 'noise') v = at(x, y);
      else if (kind === 'stripes') v = 0.5 + 0.5 * Math.sin((x * 0.7 + y * 0.3) / (4 + cells));
      else if (kind === 'checks') v = (Math.floor(x / (10 + cells)) + Math.floor(y / (10 + cells))) % 2;
      else v = 0.5 + 0.5 * Math.sin((x + 40 * at(x, y)) / 6); // wood grain
      const k = 4 * (y * W + x);
      d[k] = base[0] * (0.4 + 0.6 * v);
      d[k + 1] = base[1] * (0.4 + 0.6 * v);
      d[k + 2] = base[2] * (0.4 + 0.6 * v);
      d[k + 3] = 255;
    }
  }
  g.putImageData(img, 0, 0);
  if (kind === 'blobs') {
    // Skin-coloured blobs: the hardest kind of frame without a hand.
    for (let i = 0; i < 6; i++) {
      g.fillStyle = SKIN_RGB[Math.floor(rnd() * SKIN_RGB.length)];
      g.beginPath();
      g.ellipse(rnd() * W, rnd() * H, 20 + rnd() * 70, 20 + rnd() * 70, rnd() * Math.PI, 0, Math.PI * 2);
      g.fill();
    }
  }
}

/** The hand positions and sizes measured: a grid across the frame at three sizes. */
export const HAND_PLACES = Object.freeze([0.2, 0.35, 0.5, 0.65, 0.8].flatMap((cx) => [0.25, 0.5, 0.75].flatMap((cy) => [120, 200, 300].map((size) => Object.freeze({ cx, cy, size })))));

export const SIZE_GLYPH = '\u{1F44D}\u{1F3FC}';

/** The kit test's fixture (a thumbs-up on white) moved to a place; cx, cy as the camera sees it. */
export function fixtureAt({ cx, cy, size = 260 }, doc = document) {
  const c = canvas(doc);
  const g = c.getContext('2d');
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, W, H);
  g.font = `${size}px "Noto Color Emoji"`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(SIZE_GLYPH, cx * W, cy * H);
  return c;
}

/** One frame of a kind: 'emoji' or 'drawn' hands at a place, or 'face', 'room', 'texture'. */
export function frame(kind, index, doc = document) {
  const c = canvas(doc);
  const g = c.getContext('2d');
  const rnd = mulberry32(0x9e3779b1 ^ (index * 7919 + kind.length * 104729));
  if (kind === 'emoji' || kind === 'drawn') {
    const place = HAND_PLACES[index % HAND_PLACES.length];
    wall(g, rnd);
    if (kind === 'emoji') emojiHand(g, { ...place, glyph: index % 5, skin: index % 5 });
    else drawnHand(g, { ...place, size: place.size * 0.45, skin: index % 5, pose: 'open' });
    return { canvas: c, hand: true, place };
  }
  if (kind === 'face') {
    wall(g, rnd);
    face(g, rnd, { cx: 0.3 + 0.4 * rnd(), cy: 0.35 + 0.3 * rnd(), size: 120 + rnd() * 200, emoji: index % 2 === 0 });
  } else if (kind === 'room') room(g, rnd);
  else texture(g, rnd, ['noise', 'stripes', 'checks', 'grain', 'blobs'][index % 5]);
  return { canvas: c, hand: false };
}

/** The places a held hand is measured at: five across, three down (cx, cy as the camera sees it). */
export const SIZE_PLACES = Object.freeze([0.2, 0.35, 0.5, 0.65, 0.8].flatMap((cx) => [0.25, 0.5, 0.75].map((cy) => Object.freeze({ cx, cy }))));

// The glyph's inked height per pixel of font size, measured once on a transparent canvas.
let inkPerPx = null;
function glyphInk(doc) {
  if (inkPerPx) return inkPerPx;
  const c = doc.createElement('canvas');
  c.width = 400;
  c.height = 400;
  const g = c.getContext('2d');
  g.font = '200px "Noto Color Emoji"';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(SIZE_GLYPH, 200, 200);
  const d = g.getImageData(0, 0, 400, 400).data;
  let top = 400;
  let bottom = -1;
  for (let y = 0; y < 400; y++) {
    for (let x = 0; x < 400; x++) {
      if (d[4 * (y * 400 + x) + 3] > 16) { top = Math.min(top, y); bottom = Math.max(bottom, y); break; }
    }
  }
  inkPerPx = bottom >= top ? (bottom - top + 1) / 200 : 1;
  return inkPerPx;
}

/** The kit's fixture hand (a thumbs-up on white) with an inked height of `height` px, at a place. */
export function sizedHand(height, place, doc = document) {
  return fixtureAt({ ...place, size: height / glyphInk(doc) }, doc);
}

const FRAME_MS = 1000 / 30;

/**
 * Runs the kit over frames in IMAGE mode (one detection per frame) and in VIDEO mode (each
 * frame held for `hold` camera frames, as a still camera shows it, after `gap` blank frames so
 * no tracking carries over), with the given confidences. Answers per frame kind the frames seen
 * with a hand in each mode.
 */
export async function measureKit({ root = '/web', options, kinds, hold = 12, gap = 4, createKit }) {
  await document.fonts.load('200px "Noto Color Emoji"', '\u270B').catch(() => {});
  const image = await createKit({ base: root, runningMode: 'IMAGE', options }).landmarker$();
  const video = await createKit({ base: root, runningMode: 'VIDEO', options }).landmarker$();
  const blank = canvas();
  blank.getContext('2d').fillRect(0, 0, W, H);
  let t = 1000;
  const rows = [];
  for (const [kind, count] of kinds) {
    for (let i = 0; i < count; i++) {
      const f = frame(kind, i);
      const still = image.detect(f.canvas).landmarks.length;
      for (let k = 0; k < gap; k++) video.detectForVideo(blank, (t += FRAME_MS));
      let first = -1;
      let found = 0;
      for (let k = 0; k < hold; k++) {
        const n = video.detectForVideo(f.canvas, (t += FRAME_MS)).landmarks.length;
        if (n && first < 0) first = k;
        if (n) found++;
      }
      rows.push({ kind, i, hand: f.hand, place: f.place || null, still, first, found, hold });
    }
  }
  image.close();
  video.close();
  return rows;
}

/**
 * The hand finder over held pictures, as the lens senses a still camera (VIDEO mode, each
 * picture held `hold` frames after `gap` blank ones): per hand height the places where a hand
 * was found, and over the frames without a hand the frames where one was, looked at as they are
 * (`zoom` false) or with the zoomed-out second look.
 */
export async function measureSizes({ root = '/web', createKit, createHandFinder, heights, zoom, scale, noHand = [['face', 16], ['room', 12], ['texture', 15]], hold = 12, gap = 4 }) {
  await document.fonts.load('200px "Noto Color Emoji"', SIZE_GLYPH).catch(() => {});
  const lm = await createKit({ base: root, runningMode: 'VIDEO' }).landmarker$();
  const finder = createHandFinder(lm, { makeCanvas: zoom ? () => doc().createElement('canvas') : null, scale });
  const blank = canvas();
  blank.getContext('2d').fillRect(0, 0, W, H);
  let t = 1000;
  const heldFrames = (picture) => {
    for (let k = 0; k < gap; k++) finder.find(blank, (t += FRAME_MS));
    let found = 0;
    for (let k = 0; k < hold; k++) if (finder.find(picture, (t += FRAME_MS)).landmarks.length) found++;
    return found;
  };
  const sizes = heights.map((height) => {
    const places = SIZE_PLACES.map((place) => heldFrames(sizedHand(height, place)));
    return { height, found: places.filter((n) => n > 0).length, of: places.length, frames: places.reduce((a, b) => a + b, 0) };
  });
  let falseFrames = 0;
  let frames = 0;
  for (const [kind, count] of noHand) {
    for (let i = 0; i < count; i++) {
      falseFrames += heldFrames(frame(kind, i).canvas);
      frames += hold;
    }
  }
  lm.close();
  return { sizes, falseFrames, noHandFrames: frames };
}

const doc = () => document;
