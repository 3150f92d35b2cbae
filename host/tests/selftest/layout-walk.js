// The instrument page's layout, checked from inside the page (Chromium or the desktop window):
// visible texts that overlap, texts cut by their box, controls whose centre another element
// covers, and the texts a lens draws against the page's own controls. Each problem is one line
// that names both parties with their text and rect.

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

// Whether what is painted at a point of an element's text is that element.
// (An element that lets the pointer through is asked with the pointer let in for a moment.)
function onTop(doc, el, x, y, win) {
  const through = win.getComputedStyle(el).pointerEvents === 'none';
  const before = el.style.pointerEvents;
  if (through) el.style.pointerEvents = 'auto';
  const hit = doc.elementFromPoint(x, y);
  if (through) el.style.pointerEvents = before;
  return !hit || hit === el || el.contains(hit) || hit.contains(el);
}

// Drawers and panels open over the page on purpose: what they cover is not a fault.
const OVERLAYS = '.spine-drawer, [role="dialog"], [role="alertdialog"]';
const overlayOver = (hit, el) => {
  const layer = hit && hit.closest(OVERLAYS);
  return Boolean(layer) && !layer.contains(el);
};

// Whether, where two texts meet, a drawer or panel that holds only one of them lies over the other.
function underOverlay(doc, a, b, win) {
  const x = (Math.max(a.rect.left, b.rect.left) + Math.min(a.rect.right, b.rect.right)) / 2;
  const y = (Math.max(a.rect.top, b.rect.top) + Math.min(a.rect.bottom, b.rect.bottom)) / 2;
  const els = [a.el, b.el].filter((e) => win.getComputedStyle(e).pointerEvents === 'none');
  const before = els.map((e) => e.style.pointerEvents);
  for (const e of els) e.style.pointerEvents = 'auto';
  const hit = doc.elementFromPoint(x, y);
  els.forEach((e, i) => { e.style.pointerEvents = before[i]; });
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

/** Every visible line of text on the page: {text, el, rect (ink), line (whole line box)}. */
export function visibleTexts(doc) {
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
      if (!seen) continue;
      const cx = (seen.left + seen.right) / 2;
      const cy = (seen.top + seen.bottom) / 2;
      if (cx < 0 || cy < 0 || cx > win.innerWidth || cy > win.innerHeight) continue;
      if (!onTop(doc, el, cx, cy, win)) continue;
      const inset = SHRINK * r.height;
      out.push({ text: node.textContent, el, clips, line, rect: { left: line.left + 0.5, right: line.right - 0.5, top: line.top + inset, bottom: line.bottom - inset } });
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

/**
 * The problems of the page as it stands. `canvasTexts` are the texts the active lens drew
 * ({text, left, top, right, bottom} in page pixels), held against the page's texts, controls and
 * corner marks.
 */
export function layoutProblems(doc, { canvasTexts = [] } = {}) {
  const win = doc.defaultView;
  const problems = [];
  const texts = visibleTexts(doc);
  for (const t of texts) {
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
  }
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) {
      const a = texts[i];
      const b = texts[j];
      if (a.el === b.el && a.text === b.text) continue;
      if (overlap(a.rect, b.rect) && !underOverlay(doc, a, b, win)) {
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
    if (x < 0 || y < 0 || x >= win.innerWidth || y >= win.innerHeight) {
      problems.push(`outside: ${label(c.el)} "${clipText(c.el.textContent)}" ${round(c.box)} lies past the window`);
      continue;
    }
    const hit = doc.elementFromPoint(x, y);
    c.onTop = !hit || hit === c.el || c.el.contains(hit) || (hit.tagName === 'LABEL' && hit.contains(c.el));
    if (!c.onTop && !overlayOver(hit, c.el) && !stuckOver(hit, c.el, win)) {
      problems.push(`covered: ${label(c.el)} "${clipText(c.el.textContent)}" ${round(c.box)} under ${label(hit)} "${clipText(hit.textContent)}"`);
    }
  }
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
      const hit = doc.elementFromPoint((ct.left + ct.right) / 2, (ct.top + ct.bottom) / 2);
      if (hit && !frame.contains(hit)) continue;
      const r = { left: ct.left + 0.5, top: ct.top + 0.5, right: ct.right - 0.5, bottom: ct.bottom - 0.5 };
      const what = `lens text "${clipText(ct.text)}" ${round(ct)}`;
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

// Two frames of the page's own loop after now: whatever the last act changed has been drawn.
async function drawn(win) {
  const f = win.ULMA.frame;
  await until(win, () => win.ULMA.frame > f + 1, 'a drawn frame');
}

// The arrival veil of a staged field fades by itself: a walk starts once it has gone.
async function settled(doc) {
  const win = doc.defaultView;
  await until(win, () => [...doc.querySelectorAll('.arrival')].every((a) => Number(win.getComputedStyle(a).opacity) < 0.05), 'the arrival veil fading');
  await drawn(win);
}

/**
 * The states of the instrument page, one after another; `check(name)` runs in each. The page
 * must be the instrument at rest (create pathway). Answers the names visited.
 */
export async function walkInstrument(doc, check) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const seen = [];
  const visit = async (name) => { seen.push(name); await check(name); };
  await settled(doc);
  await visit('at rest');
  // Each bench page.
  const pages = [...doc.querySelectorAll('.bench-page')];
  for (const b of pages) {
    b.click();
    await drawn(win);
    await visit(`bench page ${b.textContent.trim()}`);
  }
  if (pages[0]) pages[0].click();
  // Each console drawer, the CAPTURE drawer among them.
  for (const block of doc.querySelectorAll('.spine-block[data-drawer]')) {
    block.click();
    await until(win, () => block.getAttribute('aria-expanded') === 'true', `the ${block.dataset.drawer} drawer`);
    await drawn(win);
    await visit(`console drawer ${block.dataset.drawer.toUpperCase()}`);
    block.click();
    await until(win, () => block.getAttribute('aria-expanded') !== 'true', `the ${block.dataset.drawer} drawer closing`);
  }
  // A status line over the working surface.
  const { showDesktopStatus } = await import(new URL('src/instrument/main.js', doc.baseURI).href);
  showDesktopStatus('PLAY OCTAVE +2', 'info', 0);
  await drawn(win);
  await visit('status line');
  $('desktop-status').hidden = true;
  // The recovery offer, as the page builds it (when it is offered is not this walk's concern).
  const offer = $('recovery-offer');
  if (offer) {
    offer.hidden = false;
    await drawn(win);
    await drawn(win);
    await visit('recovery offer');
    offer.hidden = true;
  }
  // Each lens with a rail button, its drawn texts held against the page.
  for (const item of doc.querySelectorAll('.lens-item')) {
    item.click();
    const id = item.querySelector('.li-id').textContent.trim();
    await until(win, () => $('lens-caption-id').textContent === id, `lens ${id}`);
    win.ULMA.lensTextBoxes();
    await drawn(win);
    await visit(`lens ${id} ${item.querySelector('.li-name').textContent.trim()}`);
  }
  return seen;
}

/** OBSERVE's bar over the field (after the field-ready panel, where a pathway stages one). */
export async function walkObserve(doc, check) {
  const win = doc.defaultView;
  const bar = doc.getElementById('chamber-bar');
  const seen = [];
  await settled(doc);
  const ready = doc.getElementById('field-ready');
  if (ready) {
    await drawn(win);
    seen.push('field ready');
    await check('field ready');
    doc.getElementById('field-ready-start').click();
    await until(win, () => !doc.getElementById('field-ready'), 'the field-ready panel closing');
  } else {
    doc.getElementById('enter-chamber').click();
  }
  await until(win, () => !bar.hidden && Number(win.getComputedStyle(bar).opacity) > 0.99, 'the OBSERVE bar');
  win.ULMA.lensTextBoxes();
  await drawn(win);
  seen.push('OBSERVE bar');
  await check('OBSERVE bar');
  doc.getElementById('chamber-bench').click();
  await until(win, () => bar.hidden, 'the instrument again');
  return seen;
}
