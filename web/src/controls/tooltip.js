// A tooltip of the page's own, for controls near the window's edge: a native title box is
// placed by the system and may run past the window; this one is laid inside the viewport.
const MARGIN = 8;
const GAP = 6;

let tip = null;

function tipFor(doc) {
  if (!tip || tip.ownerDocument !== doc || !tip.isConnected) {
    tip = doc.createElement('div');
    tip.className = 'page-tip';
    tip.setAttribute('role', 'tooltip');
    tip.hidden = true;
    doc.body.append(tip);
  }
  return tip;
}

/** Shows `text` under `el` (above it where there is no room below), inside the window. */
function placeTip(el, text) {
  const doc = el.ownerDocument;
  const win = doc.defaultView;
  const t = tipFor(doc);
  t.textContent = String(text);
  t.hidden = false;
  const a = el.getBoundingClientRect();
  const b = t.getBoundingClientRect();
  const left = Math.min(Math.max(MARGIN, a.left + a.width / 2 - b.width / 2), win.innerWidth - MARGIN - b.width);
  const below = a.bottom + GAP;
  const top = below + b.height <= win.innerHeight - MARGIN ? below : Math.max(MARGIN, a.top - GAP - b.height);
  t.style.left = `${Math.round(Math.max(MARGIN, left))}px`;
  t.style.top = `${Math.round(top)}px`;
  return t;
}

function hideTip() {
  if (tip) tip.hidden = true;
}

/** Gives `el` the page's tooltip `text` on hover and focus; the text is also its description. */
export function attachTooltip(el, text) {
  el.setAttribute('aria-description', String(text));
  const show = () => placeTip(el, text);
  el.addEventListener('pointerenter', show);
  el.addEventListener('focus', show);
  for (const type of ['pointerleave', 'blur', 'pointerdown']) el.addEventListener(type, hideTip);
}
