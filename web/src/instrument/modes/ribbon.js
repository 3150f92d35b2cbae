// The ribbon that names the catalogue field: name, code and meta, phase and guidance, RELEASE
// and a hide control with its restore tab. Names may be typed by the operator: text only.
import { catalogueFieldPresentation } from '../../catalogue/library-flow.js';
import { el } from '../../util/element.js';

const RIBBON_HIDDEN_KEY = 'rararevi.fieldRibbonHidden';

/** Mounts the ribbon into `container`; `onRelease()` releases the field. */
export function mountRibbon(container, { storage = null, onRelease = () => {} } = {}) {
  const doc = container.ownerDocument;
  const badge = el(doc, 'div', { id: 'session-badge', className: 'session-badge', role: 'status' });
  badge.hidden = true;
  const dot = el(doc, 'span', { className: 'session-badge-dot', 'aria-hidden': 'true' });
  const name = el(doc, 'span', { id: 'session-badge-name', className: 'session-badge-name' });
  const meta = el(doc, 'span', { id: 'session-badge-meta', className: 'session-badge-meta' });
  const phase = el(doc, 'span', { id: 'session-badge-state', className: 'session-badge-state' });
  const release = el(doc, 'button', { type: 'button', id: 'session-badge-release', className: 'session-badge-btn', title: 'Release the field and return to the free instrument' }, 'RELEASE');
  const hide = el(doc, 'button', { type: 'button', id: 'session-badge-hide', className: 'session-badge-btn', title: 'Hide the ribbon; the field stays loaded', 'aria-label': 'hide the ribbon' }, '▸');
  badge.append(dot, name, meta, phase, release, hide);
  const show = el(doc, 'button', { type: 'button', id: 'session-badge-show', className: 'session-badge-show', title: 'Show the field ribbon' }, '◃ FIELD');
  show.hidden = true;
  container.append(badge, show);

  let hidden = false;
  try { hidden = storage?.getItem(RIBBON_HIDDEN_KEY) === '1'; } catch { /* holds for the run */ }
  let last = { session: null };
  const setHidden = (value) => {
    hidden = value;
    try { storage?.setItem(RIBBON_HIDDEN_KEY, value ? '1' : '0'); } catch { /* holds for the run */ }
    refresh(last);
  };
  release.addEventListener('click', () => onRelease());
  hide.addEventListener('click', () => setHidden(true));
  show.addEventListener('click', () => setHidden(false));
  // RELEASE FIELD lives in the CAPTURE drawer, which another part of the page builds.
  doc.addEventListener('click', (e) => {
    const target = e.target && e.target.closest ? e.target.closest('#exit-session') : null;
    if (target) onRelease();
  });

  /** `view` {session, pending, engaged, adapted, observing}. */
  function refresh(view) {
    last = view;
    const p = catalogueFieldPresentation(view);
    const exit = doc.getElementById('exit-session');
    if (exit) exit.hidden = !p.visible;
    if (!p.visible) {
      badge.hidden = true;
      show.hidden = true;
      return p;
    }
    name.textContent = p.name;
    meta.textContent = p.meta ? ` · ${p.meta}` : '';
    // Where the window is too narrow for the meta (it then gives way), the tooltip still names it.
    name.title = p.meta ? `${p.name} · ${p.meta}` : p.name;
    phase.textContent = `${p.phase} · ${p.guidance}`;
    phase.dataset.phase = p.phase.toLowerCase();
    badge.dataset.phase = p.phase.toLowerCase();
    badge.hidden = hidden;
    show.hidden = !hidden || Boolean(view.observing);
    return p;
  }
  return { refresh, get hidden() { return hidden; } };
}
