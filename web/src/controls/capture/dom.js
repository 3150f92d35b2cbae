// Small DOM builders for the capture, library and plate panels; every text is set as text.
import { el } from '../../util/element.js';

export function btn(doc, id, text, { cls = 'plate-btn', title, capability } = {}) {
  const b = el(doc, 'button', { type: 'button', id, className: cls, title }, text);
  if (capability) b.dataset.capability = capability;
  return b;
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
