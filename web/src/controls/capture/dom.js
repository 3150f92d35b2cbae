// Small DOM builders for the capture, library and plate panels; every text is set as text.
import { el as element } from '../../util/element.js';

/** The shared builder, except that a prop left undefined or null is not written at all. */
export function el(doc, tag, props = {}, text) {
  const given = Object.entries(props).filter(([, value]) => value !== undefined && value !== null);
  return element(doc, tag, Object.fromEntries(given), text);
}

export function btn(doc, id, text, { cls = 'plate-btn', title, capability } = {}) {
  const b = el(doc, 'button', { type: 'button', id, className: cls, title }, text);
  if (capability) b.dataset.capability = capability;
  return b;
}

export function setText(node, text) {
  if (node && node.textContent !== text) node.textContent = text;
}

export function setLit(node, on) {
  if (node && node.classList.contains('active') !== Boolean(on)) node.classList.toggle('active', Boolean(on));
}

/** A modal panel over the page, hidden; the panel has `plate-panel` so clicks in it are not changes. */
export function veil(doc, parent, id, titleText, noteText) {
  const drawer = el(doc, 'div', { id, className: 'keeping-veil capture-veil' });
  drawer.hidden = true;
  const panel = el(doc, 'div', { className: 'plate-panel keeping-panel', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': `${id}-title` });
  panel.append(
    el(doc, 'div', { id: `${id}-title`, className: 'keeping-title' }, titleText),
    el(doc, 'p', { className: 'keeping-note' }, noteText),
  );
  drawer.appendChild(panel);
  parent.appendChild(drawer);
  return { drawer, panel };
}
