// The RECEIVED panel: the editions this listener has opened, grouped, each row reopening its
// sealed token. Entries are shown as plain text only.

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function buildReceivedPanel({ library, onOpen, onChooseFile }) {
  const root = el('section', 'pl-received');
  const head = el('div', 'pl-received-head');
  const open = el('button', 'pl-received-open', 'OPEN AN EDITION…');
  open.type = 'button';
  open.addEventListener('click', () => onChooseFile());
  head.append(el('h2', 'pl-received-title', 'RECEIVED'), open);
  const list = el('div', 'pl-received-list');
  root.append(head, list);

  function render() {
    list.replaceChildren();
    let groups = [];
    try { groups = library.grouped(); } catch {}
    if (groups.length === 0) {
      list.append(el('p', 'pl-received-empty', 'Editions you open appear here. They stay on this machine and keep working offline.'));
      return;
    }
    for (const group of groups) {
      if (group.name) list.append(el('h3', 'pl-received-group', group.name));
      for (const entry of group.items) {
        const row = el('div', 'pl-received-row');
        const openRow = el('button', 'pl-received-entry');
        openRow.type = 'button';
        openRow.append(el('span', 'pl-received-entry-title', entry.title));
        if (entry.author) openRow.append(el('span', 'pl-received-entry-author', entry.author));
        openRow.addEventListener('click', () => onOpen(entry));
        const remove = el('button', 'pl-received-remove', '✕');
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
