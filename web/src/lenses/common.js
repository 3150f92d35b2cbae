// The lenses' shared drawing vocabulary: the pigment table and a few helpers that every
// lens uses, so the washes, stars and dissolves look alike across the instrument.

/** The pigments, the same values as the page's style variables. */
export const PIG = Object.freeze({
  void: '#141218',
  ivory: '#e6e1d3',
  ivoryDim: '#a39e91',
  ash: '#6c675f',
  copper: '#6fa08c',
  dust: '#7e94ad',
  amber: '#c4a06a',
  sage: '#98a683',
  smoke: '#8d7d9d',
  iron: '#a35f4d',
});

/** Text on lens canvases. */
export const LENS_FONT = '9px "IBM Plex Mono", monospace';

const RGB_CACHE = new Map();

/** [r, g, b] of a #rrggbb pigment. */
export function pigmentRgb(hex) {
  let rgb = RGB_CACHE.get(hex);
  if (!rgb) {
    rgb = [parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16)];
    RGB_CACHE.set(hex, rgb);
  }
  return rgb;
}

// "rgba(r,g,b," of each pigment and its text at alphas 0 and 1, kept so a frame builds one
// string per wash instead of converting the channels again.
const WASH_HEAD = new Map();
const CLEAR = new Map();
const SOLID = new Map();

function washHead(hex) {
  let head = WASH_HEAD.get(hex);
  if (head === undefined) {
    const [r, g, b] = pigmentRgb(hex);
    head = `rgba(${r},${g},${b},`;
    WASH_HEAD.set(hex, head);
  }
  return head;
}

/** The CSS colour of a pigment at an alpha, written unchanged. */
export function wash(hex, a) {
  return `${washHead(hex)}${a})`;
}

function kept(map, hex, a) {
  let text = map.get(hex);
  if (text === undefined) {
    text = wash(hex, a);
    map.set(hex, text);
  }
  return text;
}

/** wash(hex, 0), built once per pigment. */
function clear(hex) {
  return kept(CLEAR, hex, 0);
}

/** wash(hex, 1), built once per pigment. */
function solid(hex) {
  return kept(SOLID, hex, 1);
}

/**
 * A wash whose alpha rarely changes (a constant or a slow setting), kept while it stays: a
 * frame that asks for the same pigment and alpha again gets the same string without building it.
 */
function washMemo() {
  let hex = null;
  let alpha = NaN;
  let text = '';
  return (h, a) => {
    if (h !== hex || !Object.is(a, alpha)) {
      hex = h;
      alpha = a;
      text = wash(h, a);
    }
    return text;
  };
}

/** Audible frequencies as slow visible rates: the default carrier pulses once a second. */
export function visualHz(freq) {
  return 0.4 + (freq / 136.10) * 0.6;
}

/** The one easing rule of the instrument. */
export function approach(current, target, k) {
  return current + (target - current) * k;
}

// A fade toward the void at alpha a, in 8-bit channels, does not end at the void: each step
// rounds, so a faint trail stops a few levels short of it and even an untouched ground drifts
// off (to 19,18,19 at 0.10), a tint the page's own ground shows up against. So the fade aims
// just below the void, at a depth where every step still moves a channel by a level, and the
// void is then laid under everything ("lighten" keeps the brighter of the two, exactly): what
// has faded out is the page's ground to the bit.
const dissolveWash = washMemo();
const DISSOLVE_TARGET = new Map();
const VOID_RGB = pigmentRgb(PIG.void);

function dissolveTarget(a) {
  let hex = DISSOLVE_TARGET.get(a);
  if (hex === undefined) {
    const depth = Math.ceil(1 / Math.max(0.01, a));
    hex = `#${VOID_RGB.map((c) => Math.max(0, c - depth).toString(16).padStart(2, '0')).join('')}`;
    DISSOLVE_TARGET.set(a, hex);
  }
  return hex;
}

/** Fades earlier frames toward the void, leaving trails that end exactly on it. */
export function dissolve(ctx, w, h, a = 0.08) {
  dissolveBox(ctx, 0, 0, w, h, a);
}

/** `dissolve` over one box (CSS px) alone: for a surface that is the void outside it. */
export function dissolveBox(ctx, x, y, bw, bh, a = 0.08) {
  ctx.fillStyle = dissolveWash(dissolveTarget(a), a);
  ctx.fillRect(x, y, bw, bh);
  const op = ctx.globalCompositeOperation;
  const alpha = ctx.globalAlpha;
  ctx.globalCompositeOperation = 'lighten';
  ctx.globalAlpha = 1;
  ctx.fillStyle = PIG.void;
  ctx.fillRect(x, y, bw, bh);
  ctx.globalCompositeOperation = op;
  ctx.globalAlpha = alpha;
}

/** Frames of a dissolve at alpha a after which anything on the surface has faded to the void. */
export function framesToVoid(a) {
  return Math.ceil(Math.log(256) / a + 1 / a) + 8;
}

/** Fills the whole surface with the void (a repainted lens). */
export function repaint(ctx, w, h) {
  ctx.fillStyle = PIG.void;
  ctx.fillRect(0, 0, w, h);
}

/**
 * A node drawn as a star: a soft glow, a cross and faint diagonals. Non-finite input
 * draws nothing, since a gradient with a non-finite stop throws.
 */
export function star(ctx, x, y, r, color, brightness) {
  const b = Math.min(1, Math.max(0, brightness));
  if (!(b > 0.01) || !Number.isFinite(x) || !Number.isFinite(y) || !Number.isFinite(r) || r <= 0) return;
  const g = ctx.createRadialGradient(x, y, 0, x, y, 3 * r);
  g.addColorStop(0, wash(color, 0.5 * b));
  g.addColorStop(1, clear(color));
  ctx.fillStyle = g;
  ctx.fillRect(x - 3 * r, y - 3 * r, 6 * r, 6 * r);
  ctx.lineWidth = 1;
  // The strokes take their alpha from globalAlpha over the solid pigment: the same pixels as
  // an rgba stroke, without two new strings per star per frame. Under a caller's own
  // globalAlpha they keep their rgba, since the two products may round apart.
  const alone = ctx.globalAlpha === 1;
  ctx.strokeStyle = alone ? solid(color) : wash(color, 0.9 * b);
  if (alone) ctx.globalAlpha = 0.9 * b;
  ctx.beginPath();
  ctx.moveTo(x - r, y);
  ctx.lineTo(x + r, y);
  ctx.moveTo(x, y - r);
  ctx.lineTo(x, y + r);
  ctx.stroke();
  const d = 0.55 * r;
  if (alone) ctx.globalAlpha = 0.35 * b;
  else ctx.strokeStyle = wash(color, 0.35 * b);
  ctx.beginPath();
  ctx.moveTo(x - d, y - d);
  ctx.lineTo(x + d, y + d);
  ctx.moveTo(x - d, y + d);
  ctx.lineTo(x + d, y - d);
  ctx.stroke();
  if (alone) ctx.globalAlpha = 1;
}

const RETICLE = wash(PIG.ash, 0.10);

/** A small cross at the centre of the aperture. */
export function reticle(ctx, w, h) {
  const cx = w / 2;
  const cy = h / 2;
  ctx.lineWidth = 1;
  ctx.strokeStyle = RETICLE;
  ctx.beginPath();
  ctx.moveTo(cx - 8, cy);
  ctx.lineTo(cx + 8, cy);
  ctx.moveTo(cx, cy - 8);
  ctx.lineTo(cx, cy + 8);
  ctx.stroke();
}

/** The voices that are on (the state lists only those, but a caller may pass others). */
export function voicesOn(state) {
  const out = [];
  const list = Array.isArray(state.voices) ? state.voices : [];
  for (const v of list) if (v && v.on && Number.isFinite(v.freq)) out.push(v);
  return out;
}

/** The breath value of a state, 0 when absent. */
export function breathOf(state) {
  const v = state.breath && state.breath.value;
  return Number.isFinite(v) ? v : 0;
}

// The page lays its caption over the aperture's bottom left, its stance switch at the bottom
// centre and corner marks in the corners: a lens's own foot notes go to the bottom right, right
// of the stance switch and clear of the corner mark (the instrument's ends 24 px in, the
// Player's 32 px), wrapped by words and stacked upward.
const FOOT = Object.freeze({ right: 46, baseline: 16, line: 13, stanceHalf: 100, minWidth: 160 });

/**
 * Draws `texts` (first at the bottom) at the aperture's foot; answers the top of the last line.
 * `clearCentre: false` is for a surface with no stance switch, where the notes may take the
 * whole width; so does a surface too narrow to hold them beside one.
 */
export function footNotes(ctx, texts, w, h, { clearCentre = true } = {}) {
  const beside = w / 2 - FOOT.stanceHalf - FOOT.right;
  const max = clearCentre && beside >= FOOT.minWidth ? beside : Math.max(80, w - 2 * FOOT.right);
  const align = ctx.textAlign;
  ctx.textAlign = 'right';
  let y = h - FOOT.baseline;
  for (const text of texts) {
    const lines = [];
    let line = '';
    for (const word of String(text).split(' ')) {
      const next = line ? `${line} ${word}` : word;
      if (line && ctx.measureText(next).width > max) {
        lines.push(line);
        line = word;
      } else line = next;
    }
    if (line) lines.push(line);
    for (let i = lines.length - 1; i >= 0; i--) {
      ctx.fillText(lines[i], w - FOOT.right, y);
      y -= FOOT.line;
    }
  }
  ctx.textAlign = align;
  return y + FOOT.line - 9;
}
