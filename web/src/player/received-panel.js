// The RECEIVED panel: the editions this listener has opened, grouped, each row reopening its
// sealed token. Entries are shown as plain text only.
import { el } from '../util/element.js';

const UNNAMED_GROUP = 'NO SERIES · NO AUTHOR';

export function buildReceivedPanel({ library, onOpen, onChooseFile }) {
  const root = el(document, 'section', { className: 'pl-received' });
  const head = el(document, 'div', { className: 'pl-received-head' });
  const open = el(document, 'button', { className: 'pl-received-open' }, 'OPEN AN EDITION…');
  open.type = 'button';
  open.addEventListener('click', () => onChooseFile());
  head.append(el(document, 'h2', { className: 'pl-received-title' }, 'RECEIVED'), open);
  const list = el(document, 'div', { className: 'pl-received-list' });
  root.append(head, list);

  function render() {
    list.replaceChildren();
    let groups = [];
    try { groups = library.grouped(); } catch {}
    if (groups.length === 0) {
      list.append(el(document, 'p', { className: 'pl-received-empty' }, 'Editions you open appear here. They stay on this machine and keep working offline.'));
      return;
    }
    for (const group of groups) {
      // Editions of no series and no author get a heading too, or they read as the group above.
      const heading = el(document, 'h3', { className: 'pl-received-group' }, group.name || UNNAMED_GROUP);
      if (!group.name) heading.dataset.unnamed = 'true';
      list.append(heading);
      for (const entry of group.items) {
        const row = el(document, 'div', { className: 'pl-received-row' });
        const openRow = el(document, 'button', { className: 'pl-received-entry' });
        openRow.type = 'button';
        openRow.append(el(document, 'span', { className: 'pl-received-entry-title' }, entry.title));
        if (entry.author) openRow.append(el(document, 'span', { className: 'pl-received-entry-author' }, entry.author));
        openRow.addEventListener('click', () => onOpen(entry));
        const remove = el(document, 'button', { className: 'pl-received-remove' }, '✕');
        remove.type = 'button';
        remove.title = 'Remove from this list. The file on your disk is not touched.';
        remove.addEventListener('click', (event) => {
          event.stopPropagation();
          library.forget(entry.id);
          render();
        });
        row.append(openRow, remove);
        list.append(row);
      }
    }
  }
  return { root, render };
}
