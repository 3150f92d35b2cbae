// The instrument page's layout, checked from inside the page (Chromium or the desktop window):
// visible texts that overlap, texts cut by their box or covered by another element, controls
// whose centre another element covers, scrollers that hide their scrolling, type off the page's
// scale, and the texts a lens draws against the page's own controls. The covers the page means
// are named in layout-covers.js. Each problem is one line that names both parties with their
// text and rect.
import { INTENDED_COVERS, SCROLLERS, TYPE_SCALE, OVERLAY_TYPE, CONTROL_FLOOR, SMALL_CONTROLS, NAMED_TYPE } from './layout-covers.js';

const SHRINK = 0.18;  // of a text line's height, top and bottom: glyphs are shorter than the line box
const round = (r) => `[${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.right - r.left)}×${Math.round(r.bottom - r.top)}]`;
const clipText = (s) => {
  const t = String(s).replace(/\s+/g, ' ').trim();
  return t.length > 48 ? `${t.slice(0, 47)}…` : t;
};
const overlap = (a, b, by = 0.5) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > by
  && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > by;
const label = (el) => {
  if (!el) return 'nothing';
  const id = el.id ? `#${el.id}` : '';
  const cls = typeof el.className === 'string' && el.className ? `.${el.className.trim().split(/\s+/).join('.')}` : '';
  return `${el.tagName.toLowerCase()}${id}${cls}`;
};

function shownStyle(el, win) {
  let opacity = 1;
  for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
    const s = win.getComputedStyle(e);
    if (s.display === 'none' || (e === el && s.visibility === 'hidden')) return false;
    if (e.hidden) return false;
    opacity *= Number(s.opacity);
  }
  return win.getComputedStyle(el).visibility !== 'hidden' && opacity > 0.1;
}

// The ancestors that clip an element's box: scrollers (a part out of view is scrolled, not cut)
// and boxes that cut (overflow hidden or clip).
function clippers(el, win, self = false) {
  const out = [];
  for (let e = self ? el : el.parentElement; e && e !== el.ownerDocument.documentElement; e = e.parentElement) {
    const s = win.getComputedStyle(e);
    const ox = s.overflowX;
    const oy = s.overflowY;
    if (ox === 'visible' && oy === 'visible') continue;
    const scrolls = ['auto', 'scroll'].includes(ox) || ['auto', 'scroll'].includes(oy);
    const b = e.getBoundingClientRect();
    const bl = parseFloat(s.borderLeftWidth) || 0;
    const bt = parseFloat(s.borderTopWidth) || 0;
    out.push({
      el: e, scrolls,
      box: { left: b.left + bl, top: b.top + bt, right: b.left + bl + e.clientWidth, bottom: b.top + bt + e.clientHeight },
    });
    if (s.position === 'fixed') break;
  }
  return out;
}

// The part of a rect that scrollers leave in view, or null when none is.
function inView(rect, clips) {
  let r = { ...rect };
  for (const c of clips) {
    if (!c.scrolls) continue;
    r = { left: Math.max(r.left, c.box.left), top: Math.max(r.top, c.box.top), right: Math.min(r.right, c.box.right), bottom: Math.min(r.bottom, c.box.bottom) };
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return null;
  }
  return r;
}

// The nearest box that frames a text: a control or any ancestor with a border of its own.
function frameOf(el, win) {
  for (let e = el, depth = 0; e && depth < 4; e = e.parentElement, depth++) {
    const s = win.getComputedStyle(e);
    const bordered = ['Left', 'Right'].some((side) => parseFloat(s[`border${side}Width`]) > 0 && s[`border${side}Style`] !== 'none');
    if (bordered || /^(BUTTON|SELECT|INPUT)$/.test(e.tagName)) {
      const b = e.getBoundingClientRect();
      return {
        el: e,
        box: {
          left: b.left + parseFloat(s.borderLeftWidth), right: b.right - parseFloat(s.borderRightWidth),
          top: b.top + parseFloat(s.borderTopWidth), bottom: b.bottom - parseFloat(s.borderBottomWidth),
        },
      };
    }
  }
  return null;
}

const alphaOf = (colour) => {
  const m = /rgba?\(([^)]+)\)/.exec(colour || '');
  if (!m) return 0;
  const parts = m[1].split(/[\s,/]+/).filter(Boolean);
  return parts.length > 3 ? Number(parts[3]) : 1;
};
function opacityOf(el, win) {
  let o = 1;
  for (let e = el; e && e.nodeType === 1; e = e.parentElement) o *= Number(win.getComputedStyle(e).opacity);
  return o;
}

// Whether an element paints over the point: a background, a border, an image or a text of its own.
function paintsAt(e, x, y, win) {
  const s = win.getComputedStyle(e);
  if (s.visibility === 'hidden') return false;
  const o = opacityOf(e, win);
  if (o < 0.1) return false;
  if (/^(CANVAS|IMG|VIDEO|svg)$/.test(e.tagName)) return true;
  if (s.backgroundImage !== 'none' || alphaOf(s.backgroundColor) * o >= 0.3) return true;
  const b = e.getBoundingClientRect();
  const edge = [['Left', x - b.left], ['Right', b.right - x], ['Top', y - b.top], ['Bottom', b.bottom - y]];
  if (edge.some(([side, d]) => d >= 0 && d < parseFloat(s[`border${side}Width`]) && s[`border${side}Style`] !== 'none' && alphaOf(s[`border${side}Color`]) > 0)) return true;
  const range = e.ownerDocument.createRange();
  for (const n of e.childNodes) {
    if (n.nodeType !== 3 || !n.textContent.trim()) continue;
    range.selectNodeContents(n);
    for (const r of range.getClientRects()) if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
  }
  return false;
}

// What paints over an element at a point, or null when the element is on top there. Every
// element is hit-tested, those that let the pointer through too (the page's style is lifted for
// the look, see `withHits`).
function coverAt(doc, el, x, y, win) {
  for (const e of doc.elementsFromPoint(x, y)) {
    if (e === el || el.contains(e) || e.contains(el)) return null;
    if (paintsAt(e, x, y, win)) return e;
  }
  return null;
}

// Runs `fn` with every element open to hit-testing, so a cover that lets the pointer through
// (the status line, a caption) is still seen.
function withHits(doc, fn) {
  const style = doc.createElement('style');
  style.textContent = '* { pointer-events: auto !important; }';
  doc.head.append(style);
  try { return fn(); } finally { style.remove(); }
}

const matches = (e, sel) => Boolean(e && sel && e.closest(sel));
const intendedCover = (over, under) => INTENDED_COVERS.some((c) => matches(over, c.over) && (!c.under || matches(under, c.under)) && !matches(under, c.over));

// Drawers and panels open over the page on purpose (the covers allowed over anything): what
// they cover is not a fault.
const OVERLAYS = INTENDED_COVERS.filter((c) => !c.under).map((c) => c.over).join(', ');
const overlayOver = (hit, el) => {
  const layer = hit && hit.closest(OVERLAYS);
  return Boolean(layer) && !layer.contains(el);
};

// Whether, where two texts meet, a drawer or panel that holds only one of them lies over the
// other. Runs inside `withHits`, so every element answers the hit test.
function underOverlay(doc, a, b) {
  const x = (Math.max(a.rect.left, b.rect.left) + Math.min(a.rect.right, b.rect.right)) / 2;
  const y = (Math.max(a.rect.top, b.rect.top) + Math.min(a.rect.bottom, b.rect.bottom)) / 2;
  const hit = doc.elementFromPoint(x, y);
  return overlayOver(hit, a.el) || overlayOver(hit, b.el);
}

// A sticky bar of the scroller that holds the control (its page bar, its status line): what
// scrolls under it is out of view, as past the scroller's edge.
function stuckOver(hit, el, win) {
  for (let e = hit; e && e !== el.ownerDocument.body; e = e.parentElement) {
    if (win.getComputedStyle(e).position !== 'sticky') continue;
    const scroller = clippers(e, win).find((c) => c.scrolls);
    return Boolean(scroller) && scroller.el.contains(el);
  }
  return false;
}

/**
 * Every visible line of text on the page: {text, el, rect (ink), line (whole line box), cover
 * (what paints over it, or null)}.
 */
export function visibleTexts(doc) {
  return withHits(doc, () => textsOf(doc));
}
function textsOf(doc) {
  const win = doc.defaultView;
  const out = [];
  const walker = doc.createTreeWalker(doc.body, 4);
  const range = doc.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue;
    const el = node.parentElement;
    if (!el || /^(SCRIPT|STYLE|OPTION|TEXTAREA|NOSCRIPT)$/.test(el.tagName) || !shownStyle(el, win)) continue;
    const clips = clippers(el, win, true);
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      if (r.width < 1 || r.height < 1) continue;
      const line = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      const seen = inView(line, clips);
      // A line scrolled all but out of its scroller is read once it is scrolled in.
      if (!seen || seen.bottom - seen.top < r.height / 2) continue;
      const cx = (seen.left + seen.right) / 2;
      const cy = (seen.top + seen.bottom) / 2;
      if (cx < 0 || cy < 0 || cx > win.innerWidth || cy > win.innerHeight) continue;
      // Looked at across the line, not at its centre alone: a cover of either end counts.
      let cover = null;
      for (const fx of [0.1, 0.5, 0.9]) {
        cover = coverAt(doc, el, seen.left + (seen.right - seen.left) * fx, cy, win);
        if (cover) break;
      }
      // What scrolls under its scroller's sticky bar is out of view, not covered.
      if (cover && stuckOver(cover, el, win)) continue;
      const inset = SHRINK * r.height;
      out.push({ text: node.textContent, el, clips, line, cover, rect: { left: line.left + 0.5, right: line.right - 0.5, top: line.top + inset, bottom: line.bottom - inset } });
    }
  }
  return out;
}

const CONTROLS = 'button, input:not([type="hidden"]), select, a[href], [role="button"], [role="separator"][tabindex]';

/** Every visible, enabled control with the part of it in view. */
export function visibleControls(doc) {
  const win = doc.defaultView;
  const out = [];
  for (const el of doc.querySelectorAll(CONTROLS)) {
    if (el.disabled || el.closest('details:not([open]) > :not(summary)') || !shownStyle(el, win)) continue;
    const b = el.getBoundingClientRect();
    if (b.width < 2 || b.height < 2) continue;
    const seen = inView({ left: b.left, top: b.top, right: b.right, bottom: b.bottom }, clippers(el, win));
    if (!seen) continue;
    out.push({ el, box: { left: b.left, top: b.top, right: b.right, bottom: b.bottom }, seen });
  }
  return out;
}

// The box that would cut a text with an ellipsis: the text's own or a near ancestor.
function ellipsisBox(el, win) {
  for (let e = el, depth = 0; e && depth < 3; e = e.parentElement, depth++) {
    const s = win.getComputedStyle(e);
    if (s.textOverflow === 'ellipsis' && s.overflowX !== 'visible') return e;
  }
  return null;
}

// A scroller whose content overflows must show that it scrolls: a scrollbar that takes room, or
// be one of the page's rails, which scroll by design (a test browser may hide every scrollbar).
function hiddenScrolls(doc, win) {
  const out = [];
  for (const e of doc.body.querySelectorAll('*')) {
    const s = win.getComputedStyle(e);
    if (!['auto', 'scroll'].includes(s.overflowY) || e.scrollHeight <= e.clientHeight + 1 || !shownStyle(e, win)) continue;
    const bar = e.offsetWidth - e.clientWidth - parseFloat(s.borderLeftWidth) - parseFloat(s.borderRightWidth);
    if (bar < 2 && !SCROLLERS.some((k) => e.matches(k.el))) out.push(`hidden scroll: ${label(e)} holds ${e.scrollHeight} px in ${e.clientHeight} px with no scrollbar`);
  }
  return out;
}

// Type against the page's scale: sizes on the scale, no weight above 500, controls at least at
// the floor, the texts set one by one at their size, and every weight in use loaded.
function typeProblems(doc, texts, win) {
  const out = [];
  const weights = new Set();
  for (const t of texts) {
    const s = win.getComputedStyle(t.el);
    const size = parseFloat(s.fontSize);
    const weight = Number(s.fontWeight);
    const what = `"${clipText(t.text)}" ${label(t.el)}`;
    if (/IBM Plex Mono/i.test(s.fontFamily)) weights.add(weight);
    if (weight > 500) out.push(`type: ${what} at weight ${weight}, above 500`);
    const overlay = t.el.closest(OVERLAY_TYPE.within);
    if (!TYPE_SCALE.some((v) => Math.abs(v - size) < 0.05) && !(overlay && size <= OVERLAY_TYPE.max)) out.push(`type: ${what} at ${size} px, off the scale`);
    if (t.el.closest(`${CONTROLS}, [role="slider"], [role="tab"]`) && size < CONTROL_FLOOR - 0.05 && !SMALL_CONTROLS.some((c) => matches(t.el, c.el))) {
      out.push(`type: ${what} at ${size} px in a control, under the ${CONTROL_FLOOR} px floor`);
    }
    for (const n of NAMED_TYPE) {
      if (!t.el.matches(n.el)) continue;
      if (Math.abs(size - n.size) > 0.05) out.push(`type: ${what} at ${size} px where it is set at ${n.size} px`);
      if (n.weight && weight !== n.weight) out.push(`type: ${what} at weight ${weight} where it is set at ${n.weight}`);
      break;
    }
  }
  const loaded = new Set([...doc.fonts].filter((f) => /IBM Plex Mono/i.test(f.family) && f.status === 'loaded').map((f) => Number(f.weight)));
  for (const w of weights) if (!loaded.has(w)) out.push(`type: weight ${w} of IBM Plex Mono is in use but not loaded`);
  return out;
}

// The page's fixed geometry: the masthead's height and its right group, the truth footer's place.
function geometryProblems(doc, win) {
  const out = [];
  const $ = (id) => doc.getElementById(id);
  const mast = $('masthead');
  if (mast && shownStyle(mast, win)) {
    const b = mast.getBoundingClientRect();
    if (Math.abs(b.height - 48) > 0.5 || b.top < -0.5) out.push(`geometry: the masthead ${round(b)} is not the 48 px strip at the top`);
    const right = mast.querySelector('.masthead-right');
    const r = right && right.getBoundingClientRect();
    if (r && r.width > 0 && Math.abs(win.innerWidth - 18 - r.right) > 1) out.push(`geometry: the masthead's right group ${round(r)} is not at the right edge`);
  }
  const frame = $('aperture-frame');
  const footer = doc.querySelector('.truth-footer');
  const caption = $('lens-caption');
  if (frame && footer && caption && shownStyle(footer, win) && !doc.body.classList.contains('chamber')) {
    const fb = frame.getBoundingClientRect().bottom;
    const up = fb - footer.getBoundingClientRect().bottom;
    const cap = caption.getBoundingClientRect();
    const capTop = fb - cap.top;
    // 52 px up over a caption of two lines; above a longer one, just clear of it.
    const want = cap.height <= 30 ? [51.5, 52.5] : [capTop + 2, capTop + 8];
    if (up < want[0] || up > want[1]) out.push(`geometry: the truth footer sits ${Math.round(up)} px up over a caption ${Math.round(cap.height)} px tall whose top is ${Math.round(capTop)} px up`);
  }
  return out;
}

/**
 * The problems of the page as it stands. `canvasTexts` are the texts the active lens drew
 * ({text, left, top, right, bottom} in page pixels), held against the page's texts, controls and
 * corner marks.
 */
export function layoutProblems(doc, { canvasTexts = [] } = {}) {
  return withHits(doc, () => problemsOf(doc, canvasTexts));
}

function problemsOf(doc, canvasTexts) {
  const win = doc.defaultView;
  const problems = [];
  const all = textsOf(doc);
  for (const t of all) {
    if (!t.cover || intendedCover(t.cover, t.el)) continue;
    problems.push(`covered: "${clipText(t.text)}" ${label(t.el)} ${round(t.line)} under ${label(t.cover)} "${clipText(t.cover.textContent)}"`);
  }
  const texts = all.filter((t) => !t.cover);
  for (const t of texts) {
    if (t.line.left < -0.5 || t.line.top < -0.5 || t.line.right > win.innerWidth + 0.5 || t.line.bottom > win.innerHeight + 0.5) {
      problems.push(`outside: "${clipText(t.text)}" ${label(t.el)} ${round(t.line)} runs past the window`);
    }
    for (const c of t.clips) {
      if (c.scrolls) continue;
      const b = c.box;
      if (t.line.left < b.left - 0.5 || t.line.right > b.right + 0.5 || t.line.top < b.top - 1 || t.line.bottom > b.bottom + 1) {
        problems.push(`cut: "${clipText(t.text)}" ${round(t.line)} by ${label(c.el)} ${round(b)}`);
        break;
      }
    }
    const frame = frameOf(t.el, win);
    if (frame && (t.rect.left < frame.box.left - 0.5 || t.rect.right > frame.box.right + 0.5)) {
      problems.push(`cut: "${clipText(t.text)}" ${round(t.line)} runs into the border of ${label(frame.el)} ${round(frame.box)}`);
    }
    const box = ellipsisBox(t.el, win);
    if (box && box.scrollWidth > box.clientWidth + 1) {
      problems.push(`cut: "${clipText(t.text)}" ${label(box)} ${round(t.line)} is cut by an ellipsis (${box.scrollWidth} px of text in ${box.clientWidth} px)`);
    }
  }
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) {
      const a = texts[i];
      const b = texts[j];
      if (a.el === b.el && a.text === b.text) continue;
      if (overlap(a.rect, b.rect) && !underOverlay(doc, a, b)) {
        problems.push(`overlap: "${clipText(a.text)}" ${label(a.el)} ${round(a.rect)} ↔ "${clipText(b.text)}" ${label(b.el)} ${round(b.rect)}`);
      }
    }
  }
  const controls = visibleControls(doc);
  for (const c of controls) {
    const x = (c.box.left + c.box.right) / 2;
    const y = (c.box.top + c.box.bottom) / 2;
    // A control whose centre is scrolled out of view (or just at the scroller's edge) is not asked.
    if (x < c.seen.left + 1 || x > c.seen.right - 1 || y < c.seen.top + 1 || y > c.seen.bottom - 1) continue;
    const whole = c.seen.left <= c.box.left + 0.5 && c.seen.right >= c.box.right - 0.5 && c.seen.top <= c.box.top + 0.5 && c.seen.bottom >= c.box.bottom - 0.5;
    if (x < 0 || y < 0 || x >= win.innerWidth || y >= win.innerHeight
      || (whole && (c.box.left < -0.5 || c.box.top < -0.5 || c.box.right > win.innerWidth + 0.5 || c.box.bottom > win.innerHeight + 0.5))) {
      problems.push(`outside: ${label(c.el)} "${clipText(c.el.textContent)}" ${round(c.box)} lies past the window`);
      continue;
    }
    const hit = coverAt(doc, c.el, x, y, win);
    c.onTop = !hit;
    if (hit && !intendedCover(hit, c.el) && !stuckOver(hit, c.el, win)) {
      problems.push(`covered: ${label(c.el)} "${clipText(c.el.textContent)}" ${round(c.box)} under ${label(hit)} "${clipText(hit.textContent)}"`);
    }
  }
  problems.push(...hiddenScrolls(doc, win), ...typeProblems(doc, texts, win), ...geometryProblems(doc, win));
  if (canvasTexts.length) {
    const canvas = doc.getElementById('aperture');
    const cb = canvas.getBoundingClientRect();
    const marks = [...doc.querySelectorAll('.reg')].filter((m) => shownStyle(m, win)).map((m) => ({ el: m, box: m.getBoundingClientRect() }));
    const inAperture = (r) => overlap(r, cb, 0);
    // A drawer or panel is opaque and lies over the lens: what it holds hides the lens beneath.
    // The status line is held against the page, not the drawing: it lets the pointer through
    // to the lens and hides its drawing only for its hold.
    const onLens = (el) => !el.closest(OVERLAYS) && !el.closest('#desktop-status');
    const pageTexts = texts.filter((t) => inAperture(t.rect) && onLens(t.el));
    const pageControls = controls.filter((c) => c.onTop && inAperture(c.box) && onLens(c.el));
    const frame = doc.getElementById('aperture-frame');
    for (const ct of canvasTexts) {
      // A drawer or a panel meant to wait over the lens hides it; anything else the page lays
      // over the lens from outside its frame (a text of the masthead, a bar) covers it.
      const over = coverAt(doc, canvas, (ct.left + ct.right) / 2, (ct.top + ct.bottom) / 2, win);
      if (over && (over.closest(OVERLAYS) || intendedCover(over, canvas))) continue;
      const r = { left: ct.left + 0.5, top: ct.top + 0.5, right: ct.right - 0.5, bottom: ct.bottom - 0.5 };
      const what = `lens text "${clipText(ct.text)}" ${round(ct)}`;
      if (over && !frame.contains(over)) {
        problems.push(`covered: ${what} under ${label(over)} "${clipText(over.textContent)}"`);
        continue;
      }
      if (ct.left < cb.left - 0.5 || ct.right > cb.right + 0.5 || ct.top < cb.top - 0.5 || ct.bottom > cb.bottom + 0.5) {
        problems.push(`cut: ${what} by the aperture ${round(cb)}`);
      }
      for (const t of pageTexts) if (overlap(r, t.rect)) problems.push(`overlap: ${what} ↔ "${clipText(t.text)}" ${label(t.el)} ${round(t.rect)}`);
      for (const c of pageControls) if (overlap(r, c.box)) problems.push(`overlap: ${what} ↔ ${label(c.el)} "${clipText(c.el.textContent)}" ${round(c.box)}`);
      for (const m of marks) if (overlap(r, m.box)) problems.push(`overlap: ${what} ↔ corner mark ${label(m.el)} ${round(m.box)}`);
    }
  }
  return [...new Set(problems)];
}

const nextFrame = (win) => new Promise((r) => win.requestAnimationFrame(() => r()));

/** Waits until `holds()` is true, looking once a frame. */
export async function until(win, holds, what, limit = 1200) {
  for (let i = 0; i < limit; i++) {
    if (holds()) return;
    await nextFrame(win);
  }
  throw new Error(`layout walk: ${what} never came`);
}

// Two frames of the page's own loop after now, with the fonts in use loaded: whatever the last
// act changed has been drawn.
async function drawn(win) {
  const f = win.ULMA.frame;
  await until(win, () => win.ULMA.frame > f + 1, 'a drawn frame');
  await win.document.fonts.ready;
}

// The arrival veil of a staged field fades by itself: a walk starts once it has gone.
async function settled(doc) {
  const win = doc.defaultView;
  await until(win, () => [...doc.querySelectorAll('.arrival')].every((a) => Number(win.getComputedStyle(a).opacity) < 0.05), 'the arrival veil fading');
  await drawn(win);
}

// Every folded bench section and every closed fold inside one, opened.
function unfold(doc) {
  for (const head of doc.querySelectorAll('.bench-section.folded > .bench-head')) head.click();
  for (const d of doc.querySelectorAll('details:not([open])')) d.open = true;
}

// The scrollers in view whose content runs past their box: the rails, an open drawer.
const scrollers = (doc) => [...doc.querySelectorAll('#control-rail, #lens-list, .spine-drawer:not([hidden]), .spine-drawer:not([hidden]) *')]
  .filter((e) => ['auto', 'scroll'].includes(doc.defaultView.getComputedStyle(e).overflowY) && e.scrollHeight > e.clientHeight + 1 && e.getClientRects().length);

// `visit(name)` at the top of every scroller, then once per screenful further down each.
async function visitScrolled(doc, name, visit) {
  const win = doc.defaultView;
  await visit(name);
  for (const sc of scrollers(doc)) {
    const step = Math.max(40, Math.floor(sc.clientHeight * 0.8));
    for (let top = step; top < sc.scrollHeight - sc.clientHeight + step; top += step) {
      sc.scrollTop = Math.min(top, sc.scrollHeight - sc.clientHeight);
      await drawn(win);
      await visit(`${name} · ${sc.id || sc.className.split(' ')[0]} scrolled to ${Math.round(sc.scrollTop)}`);
    }
    sc.scrollTop = 0;
  }
}

// The field sounding, so the lenses draw what they draw for a live field.
async function sound(win, on) {
  if (Boolean(win.ULMA.audio.engaged) !== on) win.document.getElementById('engage').click();
  await until(win, () => Boolean(win.ULMA.audio.engaged) === on && (!on || win.ULMA.audio.visualVoices().length > 0), on ? 'the field sounding' : 'standby');
}

const apertureBox = (doc) => {
  const b = doc.getElementById('aperture').getBoundingClientRect();
  return `${Math.round(b.width)}×${Math.round(b.height)}`;
};

/**
 * The states of the instrument page, one after another; `check(name, found)` runs in each, with
 * the problems the walk itself saw there. The page must be the instrument at rest (create
 * pathway). Answers the names visited.
 */
export async function walkInstrument(doc, check) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const seen = [];
  const visit = async (name, found = []) => { seen.push(name); await check(name, found); };
  await settled(doc);
  unfold(doc);
  await drawn(win);
  await visitScrolled(doc, 'at rest', visit);
  // Each bench page, its whole length.
  const pages = [...doc.querySelectorAll('.bench-page')];
  for (const b of pages) {
    b.click();
    unfold(doc);
    await drawn(win);
    await visitScrolled(doc, `bench page ${b.textContent.trim()}`, visit);
  }
  if (pages[0]) pages[0].click();
  // The instrument depth's rows for the opening lens.
  const depth = $('instrument-depth');
  if (depth) {
    depth.click();
    await until(win, () => doc.body.classList.contains('instrument'), 'the instrument depth');
    await drawn(win);
    await visit('instrument depth');
    depth.click();
    await until(win, () => !doc.body.classList.contains('instrument'), 'the bench again');
  }
  // Each console drawer, the CAPTURE drawer among them, its whole length.
  for (const block of doc.querySelectorAll('.spine-block[data-drawer]')) {
    block.click();
    await until(win, () => block.getAttribute('aria-expanded') === 'true', `the ${block.dataset.drawer} drawer`);
    unfold(doc);
    await drawn(win);
    await visitScrolled(doc, `console drawer ${block.dataset.drawer.toUpperCase()}`, visit);
    block.click();
    await until(win, () => block.getAttribute('aria-expanded') !== 'true', `the ${block.dataset.drawer} drawer closing`);
  }
  // A status line over the working surface.
  const { showDesktopStatus } = await import(new URL('src/instrument/main.js', doc.baseURI).href);
  showDesktopStatus('PLAY OCTAVE +2', 'info', 0);
  await drawn(win);
  await visit('status line');
  $('desktop-status').hidden = true;
  // The recovery offer, as the page builds it (when it is offered is not this walk's concern):
  // it waits over the field and takes no room from the lens.
  const offer = $('recovery-offer');
  if (offer) {
    const before = apertureBox(doc);
    offer.hidden = false;
    await drawn(win);
    await drawn(win);
    const after = apertureBox(doc);
    await visit('recovery offer', after === before ? [] : [`resized: the recovery offer takes the aperture from ${before} to ${after}`]);
    offer.hidden = true;
  }
  // Each lens with a rail button while the field sounds, its drawn texts held against the page.
  await sound(win, true);
  for (const item of doc.querySelectorAll('.lens-item')) {
    item.click();
    const id = item.querySelector('.li-id').textContent.trim();
    await until(win, () => $('lens-caption-id').textContent === id, `lens ${id}`);
    win.ULMA.lensTextBoxes();
    await drawn(win);
    await visit(`lens ${id} ${item.querySelector('.li-name').textContent.trim()} sounding`);
  }
  await sound(win, false);
  if (doc.querySelector('.lens-item')) doc.querySelector('.lens-item').click();
  return seen;
}

/**
 * OBSERVE's bar over the field (after the field-ready panel, where a pathway stages one), at
 * standby and then over each lens while the field sounds.
 */
export async function walkObserve(doc, check) {
  const win = doc.defaultView;
  const bar = doc.getElementById('chamber-bar');
  const seen = [];
  const visit = async (name) => { seen.push(name); await check(name, []); };
  await settled(doc);
  const ready = doc.getElementById('field-ready');
  if (ready) {
    await drawn(win);
    await visit('field ready');
    doc.getElementById('field-ready-start').click();
    await until(win, () => !doc.getElementById('field-ready'), 'the field-ready panel closing');
  } else {
    doc.getElementById('enter-chamber').click();
  }
  await until(win, () => !bar.hidden && Number(win.getComputedStyle(bar).opacity) > 0.99, 'the OBSERVE bar');
  win.ULMA.lensTextBoxes();
  await drawn(win);
  await visit('OBSERVE bar');
  await sound(win, true);
  for (const item of doc.querySelectorAll('.lens-item')) {
    const index = Number(item.dataset.index);
    win.ULMA.setLens(index);
    const id = item.querySelector('.li-id').textContent.trim();
    await until(win, () => doc.getElementById('lens-caption-id').textContent === id, `lens ${id}`);
    win.ULMA.lensTextBoxes();
    await drawn(win);
    await visit(`OBSERVE over ${id} sounding`);
  }
  await sound(win, false);
  doc.getElementById('chamber-bench').click();
  await until(win, () => bar.hidden, 'the instrument again');
  return seen;
}
