// The catalogue page's cards and shelves. Every text is set as text: saved entries carry names
// the operator typed.
import { DISCOVERY_FACETS } from './library.js';
import { el as element } from '../util/element.js';

/** The shared builder taking a class (or none) and a text, where null means no text. */
export function el(doc, tag, className, text) {
  return element(doc, tag, className ? { className } : {}, text === undefined || text === null ? undefined : String(text));
}

const textOr = (v, fallback = '') => (typeof v === 'string' || typeof v === 'number' ? String(v) : fallback);
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function tagsOf(entry) {
  if (!isRecord(entry.discover)) return [];
  const out = [];
  for (const facet of Object.keys(DISCOVERY_FACETS)) {
    const values = entry.discover[facet];
    if (Array.isArray(values)) out.push(...values.map((v) => textOr(v)).filter(Boolean));
  }
  return out;
}

// A click on a button, a disclosure or a link inside the card is that control's, not a choice.
const ownControl = (target, card) => {
  const hit = target && target.closest ? target.closest('button, summary, details, a') : null;
  return Boolean(hit && card.contains(hit));
};

/** One entry's card: head, title, note, tags, sheet, foot with SOURCES, REMOVE and the choose button. */
export function entryCard(doc, entry, { chooseLabel, removable, onChoose, onRemove }) {
  const card = el(doc, 'article', 'lib-card');
  card.tabIndex = 0;
  card.dataset.entryId = textOr(entry.id);
  const head = el(doc, 'div', 'lib-card-head');
  head.append(el(doc, 'span', 'lib-card-code', textOr(entry.code)), el(doc, 'span', 'lib-card-rev', `rev ${textOr(entry.rev, '1.0')}`));
  const title = el(doc, 'div', 'lib-card-title');
  title.append(el(doc, 'span', 'lib-card-name', textOr(entry.name)), el(doc, 'span', 'lib-card-meta', textOr(entry.meta)));
  card.append(head, title, el(doc, 'p', 'lib-card-note', textOr(entry.note)));

  const tags = tagsOf(entry);
  if (tags.length) {
    const box = el(doc, 'div', 'lib-card-tags');
    for (const tag of tags) box.append(el(doc, 'span', 'lib-tag', tag));
    card.append(box);
  }
  if (isRecord(entry.spec)) {
    const sheet = el(doc, 'details', 'lib-card-spec');
    sheet.append(el(doc, 'summary', null, 'TECHNICAL SPECIFICATION'));
    for (const [label, value] of Object.entries(entry.spec)) {
      const row = el(doc, 'div', 'lib-spec-row');
      row.append(el(doc, 'span', 'lib-spec-label', label), el(doc, 'span', 'lib-spec-value', textOr(value)));
      sheet.append(row);
    }
    card.append(sheet);
  }
  const foot = el(doc, 'div', 'lib-card-foot');
  foot.append(el(doc, 'span', 'lib-card-tier', textOr(entry.tier)));
  const sources = Array.isArray(entry.sources) ? entry.sources.map((s) => textOr(s)).filter(Boolean) : [];
  let list = null;
  if (sources.length) {
    const toggle = el(doc, 'button', 'lib-sources-toggle', 'SOURCES ↓');
    toggle.type = 'button';
    list = el(doc, 'ul', 'lib-card-sources');
    list.hidden = true;
    for (const line of sources) list.append(el(doc, 'li', null, line));
    toggle.addEventListener('click', () => {
      list.hidden = !list.hidden;
      toggle.textContent = list.hidden ? 'SOURCES ↓' : 'SOURCES ↑';
    });
    foot.append(toggle);
  }
  if (removable) {
    const remove = el(doc, 'button', 'lib-remove', 'REMOVE');
    remove.type = 'button';
    remove.title = 'Remove this locally saved field';
    remove.addEventListener('click', () => onRemove(entry, card));
    foot.append(remove);
  }
  const choose = el(doc, 'button', 'lib-choose', `${chooseLabel} →`);
  choose.type = 'button';
  choose.addEventListener('click', () => onChoose(entry));
  foot.append(choose);
  card.append(foot);
  if (list) card.append(list);

  card.addEventListener('click', (e) => { if (!ownControl(e.target, card)) onChoose(entry); });
  card.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target === card) {
      e.preventDefault();
      onChoose(entry);
    }
  });
  return card;
}

/** A sealed moment of My Library; only its button opens it. */
export function momentCard(doc, moment, { onOpen }) {
  const card = el(doc, 'article', 'lib-card lib-moment');
  const head = el(doc, 'div', 'lib-card-head');
  head.append(el(doc, 'span', 'lib-card-code', 'SEALED FIELD'), el(doc, 'span', 'lib-card-rev', 'LOCAL'));
  const title = el(doc, 'div', 'lib-card-title');
  title.append(el(doc, 'span', 'lib-card-name', textOr(moment.name) || 'FIELD'));
  const foot = el(doc, 'div', 'lib-card-foot');
  const open = el(doc, 'button', 'lib-choose', 'OPEN MOMENT →');
  open.type = 'button';
  open.addEventListener('click', () => onOpen(moment));
  foot.append(el(doc, 'span', 'lib-card-tier', 'MY LIBRARY · LOCAL'), open);
  card.append(head, title, el(doc, 'p', 'lib-card-note', 'A version-pinned Moment stored on this device. It is a recipe, not recorded audio.'), foot);
  return card;
}

/** A collapsible group of cards. */
export function shelf(doc, { label, title, subtitle, count, open, cards }) {
  const box = el(doc, 'details', 'lib-shelf');
  box.open = Boolean(open);
  const summary = el(doc, 'summary', 'lib-shelf-head');
  summary.append(
    el(doc, 'span', 'lib-shelf-chevron', '›'),
    el(doc, 'span', 'lib-shelf-label', label),
    el(doc, 'span', 'lib-shelf-title', title),
    el(doc, 'span', 'lib-shelf-subtitle', subtitle),
    el(doc, 'span', 'lib-shelf-count', String(count)),
  );
  const grid = el(doc, 'div', 'lib-grid-inner');
  grid.append(...cards);
  box.append(summary, grid);
  return box;
}
