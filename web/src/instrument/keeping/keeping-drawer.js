// The SAVE FIELD drawer and its recent-sessions list, built in code. Names the operator typed
// (titles of recent documents) are only ever set as text.
import { el } from '../../util/element.js';
import { holdWhileShown } from '../../foundation/modal-hold.js';

const DRAWER_TEXT = Object.freeze({
  title: 'SAVE FIELD',
  note: 'SAVE TO MY LIBRARY stores this field on this device. On desktop it also writes or updates a portable .ulma document.',
  placeholder: 'NAME',
  save: 'SAVE TO MY LIBRARY',
  saveAs: 'EXPORT .ULMA AS',
  open: 'OPEN',
  reveal: 'SHOW IN FOLDER',
  cancel: 'DISMISS',
  missing: ' · MISSING',
  forget: 'FORGET',
  confirm: 'CONFIRM',
});


const button = (doc, id, text, extra = '') => el(doc, 'button', { type: 'button', id, className: `plate-btn ${extra}`.trim() }, text);

/** Builds the drawer (hidden) into `parent`; answers its elements. */
export function buildSessionDrawer(doc, parent) {
  const drawer = el(doc, 'div', { id: 'session-drawer', className: 'keeping-veil' });
  drawer.hidden = true;
  const panel = el(doc, 'div', { className: 'plate-panel keeping-panel', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'session-drawer-title' });
  const title = el(doc, 'div', { id: 'session-drawer-title', className: 'keeping-title' }, DRAWER_TEXT.title);
  const note = el(doc, 'p', { className: 'keeping-note' }, DRAWER_TEXT.note);
  const name = el(doc, 'input', { id: 'session-name', className: 'keeping-name', type: 'text', placeholder: DRAWER_TEXT.placeholder, autocomplete: 'off', spellcheck: 'false', 'aria-label': 'name' });
  const save = button(doc, 'session-save-ok', DRAWER_TEXT.save, 'confirm');
  const saveAs = button(doc, 'session-save-as', DRAWER_TEXT.saveAs);
  const open = button(doc, 'session-open', DRAWER_TEXT.open);
  const reveal = button(doc, 'session-reveal', DRAWER_TEXT.reveal);
  reveal.hidden = true;
  const cancel = button(doc, 'session-save-cancel', DRAWER_TEXT.cancel);
  const actions = el(doc, 'div', { className: 'keeping-actions' });
  actions.append(save, saveAs, open, reveal, cancel);
  const recent = el(doc, 'div', { id: 'recent-sessions', className: 'recent-sessions' });
  const status = el(doc, 'div', { id: 'session-save-status', className: 'keeping-status', role: 'status', 'aria-live': 'polite' });
  panel.append(title, note, name, actions, recent, status);
  drawer.appendChild(panel);
  parent.appendChild(drawer);
  // Keys in the name reach no shortcut, so Escape there is the drawer's own: it cancels, as
  // DISMISS does (added before the owner's listener, which stops the key at the input).
  name.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.isComposing) return;
    e.preventDefault();
    cancel.click();
  });
  // Whoever shows the drawer, the page behind is inert and the focus stays in it.
  holdWhileShown(drawer);
  return { drawer, panel, name, save, saveAs, open, reveal, cancel, recent, status };
}

/** An entry's title; where another entry has the same title, its file name too. */
export function recentLabel(entry, entries) {
  const repeated = entries.some((other) => other !== entry && other.title === entry.title);
  return repeated && entry.name && entry.name !== entry.title ? `${entry.title} · ${entry.name}` : entry.title;
}

/**
 * Renders the recent entries into `list`: one row per entry, its title as a button; a missing
 * entry reads "… · MISSING" and has FORGET, which asks for CONFIRM before it calls `onForget`.
 */
export function renderRecentList(list, entries, { onOpen, onForget }) {
  const doc = list.ownerDocument;
  list.replaceChildren();
  for (const entry of entries) {
    const row = el(doc, 'div', { className: 'recent-session', 'data-missing': entry.missing ? 'true' : 'false' });
    const label = recentLabel(entry, entries);
    const open = el(doc, 'button', { type: 'button', className: 'recent-session-open' }, entry.missing ? label + DRAWER_TEXT.missing : label);
    if (entry.name && entry.name !== entry.title) open.title = entry.name;
    open.addEventListener('click', () => onOpen(entry));
    row.appendChild(open);
    if (entry.missing) {
      const forget = el(doc, 'button', { type: 'button', className: 'recent-session-forget' }, DRAWER_TEXT.forget);
      forget.addEventListener('click', () => {
        if (forget.dataset.armed === 'true') {
          onForget(entry);
          return;
        }
        forget.dataset.armed = 'true';
        forget.textContent = DRAWER_TEXT.confirm;
        forget.classList.add('confirm');
      });
      row.appendChild(forget);
    }
    list.appendChild(row);
  }
  list.hidden = entries.length === 0;
}
