// The plate drawer: a pasted plate token (or a whole plate certificate) reproduces its field.
import { btn, veil } from './capture/dom.js';
import { el } from '../util/element.js';

export const PLATE_TEXT = Object.freeze({
  title: 'OBSERVATION PLATE',
  note: 'paste a plate token — the instrument will reproduce the recorded state exactly',
  placeholder: 'TOKEN',
  reproduce: 'REPRODUCE',
  close: 'DISMISS',
  refused: 'NOT A PLATE — token unreadable',
});

export function buildPlateDrawer(doc, parent) {
  const { drawer, panel } = veil(doc, parent, 'plate-drawer', PLATE_TEXT.title, PLATE_TEXT.note);
  const input = el(doc, 'input', {
    id: 'plate-input', className: 'keeping-name', type: 'text', placeholder: PLATE_TEXT.placeholder,
    autocomplete: 'off', spellcheck: 'false', 'aria-label': 'plate token',
  });
  const reproduce = btn(doc, 'plate-reproduce', PLATE_TEXT.reproduce, { cls: 'plate-btn confirm' });
  const close = btn(doc, 'plate-close', PLATE_TEXT.close);
  const actions = el(doc, 'div', { className: 'keeping-actions' });
  actions.append(reproduce, close);
  const status = el(doc, 'div', { id: 'plate-status', className: 'keeping-status', role: 'status', 'aria-live': 'polite' });
  panel.append(input, actions, status);
  return { drawer, panel, input, reproduce, close, status };
}
