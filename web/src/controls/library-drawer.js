// My Library: the drawer of sealed moments kept on this device. Names come from operators and
// from strangers' files, so each is set as text and already capped by the bank.
import { btn, veil } from './capture/dom.js';
import { el } from '../util/element.js';

const LIBRARY_TEXT = Object.freeze({
  title: 'MY LIBRARY · saved on this device',
  note: 'Each marked field is a sealed Moment the engine re-grows, not recorded audio. RECALL opens it here. EXPORT .ULMA creates a portable file for another compatible ULMA instrument.',
  empty: 'no marks yet — press ◆ MARK to bank the field you are in',
  recall: 'RECALL',
  export: 'EXPORT .ULMA',
  remove: '✕',
  import: 'IMPORT .ULMA',
  paste: 'PASTE OPEN LINK',
  pastePrompt: 'Paste a moment link or a .ulma token',
  add: 'ADD TO MY LIBRARY',
  cancel: 'CANCEL',
  close: 'DISMISS',
});

const two = (n) => String(n).padStart(2, '0');

/** An entry's time: hours and minutes, then the local date. */
function bankTime(at) {
  const d = new Date(at);
  return `${two(d.getHours())}:${two(d.getMinutes())} · ${d.toLocaleDateString()}`;
}

/** Builds the hidden drawer into `parent`; answers its parts and `render(entries, opts)`. */
export function buildBankDrawer(doc, parent) {
  const { drawer, panel } = veil(doc, parent, 'bank-drawer', LIBRARY_TEXT.title, LIBRARY_TEXT.note);
  const list = el(doc, 'div', { id: 'bank-list', className: 'bank-list' });
  const file = el(doc, 'input', { type: 'file', id: 'bank-file', accept: '.ulma,.json,application/json', hidden: '' });
  const importBtn = btn(doc, 'bank-import', LIBRARY_TEXT.import);
  const paste = btn(doc, 'bank-paste', LIBRARY_TEXT.paste);
  const close = btn(doc, 'bank-close', LIBRARY_TEXT.close);
  const actions = el(doc, 'div', { className: 'keeping-actions' });
  actions.append(importBtn, paste, close);
  // PASTE OPEN LINK asks in the page itself, in both builds: a web view's own prompt is not
  // the instrument's (and a desktop window may offer none).
  const pasteRow = el(doc, 'div', { id: 'bank-paste-row', className: 'bank-paste-row' });
  pasteRow.hidden = true;
  const pasteInput = el(doc, 'input', {
    id: 'bank-paste-input', className: 'keeping-name', type: 'text', placeholder: LIBRARY_TEXT.pastePrompt,
    autocomplete: 'off', spellcheck: 'false', 'aria-label': LIBRARY_TEXT.pastePrompt,
  });
  const pasteAdd = btn(doc, 'bank-paste-add', LIBRARY_TEXT.add, { cls: 'plate-btn confirm' });
  const pasteCancel = btn(doc, 'bank-paste-cancel', LIBRARY_TEXT.cancel);
  const pasteActions = el(doc, 'div', { className: 'keeping-actions' });
  pasteActions.append(pasteAdd, pasteCancel);
  pasteRow.append(el(doc, 'label', { className: 'keeping-note', for: 'bank-paste-input' }, LIBRARY_TEXT.pastePrompt), pasteInput, pasteActions);
  const status = el(doc, 'div', { id: 'bank-status', className: 'keeping-status', role: 'status', 'aria-live': 'polite' });
  panel.append(list, file, actions, pasteRow, status);

  /** Shows the paste field, empty and focused; `onText(text)` hears ADD or Enter. */
  function askPaste(onText) {
    pasteInput.value = '';
    pasteRow.hidden = false;
    pasteInput.focus();
    const done = () => { pasteRow.hidden = true; };
    const submit = () => { if (onText(pasteInput.value)) done(); };
    pasteAdd.onclick = submit;
    pasteCancel.onclick = done;
    pasteInput.onkeydown = (e) => {
      e.stopPropagation(); // the instrument's keys stay out of the field
      if (e.key === 'Enter') submit();
      else if (e.key === 'Escape') done();
    };
  }

  /** One row per entry; `files` false (the public demo) leaves out EXPORT .ULMA. */
  function render(entries, { files = true, onRecall, onExport, onRemove }) {
    list.replaceChildren();
    if (entries.length === 0) {
      list.appendChild(el(doc, 'p', { className: 'keeping-note bank-empty' }, LIBRARY_TEXT.empty));
      return;
    }
    for (const entry of entries) {
      const row = el(doc, 'div', { className: 'bank-row' });
      row.dataset.id = entry.id;
      const label = el(doc, 'div', { className: 'bank-label' });
      label.append(el(doc, 'span', { className: 'bank-name' }, entry.name), el(doc, 'span', { className: 'bank-time' }, bankTime(entry.at)));
      const recall = btn(doc, undefined, LIBRARY_TEXT.recall, { cls: 'plate-btn bank-recall' });
      recall.addEventListener('click', () => onRecall(entry));
      row.append(label, recall);
      if (files) {
        const ex = btn(doc, undefined, LIBRARY_TEXT.export, { cls: 'plate-btn bank-export' });
        ex.addEventListener('click', () => onExport(entry, ex));
        row.append(ex);
      }
      const x = btn(doc, undefined, LIBRARY_TEXT.remove, { cls: 'plate-btn bank-remove', title: 'delete this moment' });
      x.addEventListener('click', () => onRemove(entry));
      row.append(x);
      list.appendChild(row);
    }
  }

  return { drawer, panel, list, file, importBtn, paste, close, status, render, askPaste, pasteRow, pasteInput };
}
