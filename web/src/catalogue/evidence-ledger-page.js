// The evidence ledger: every built-in field of the catalogue with the tier and the sources its
// own sheet gives, by category. It says nothing the catalogue does not; text only.
import { BUILTIN_SESSIONS, CATEGORIES } from './library.js';
import { pathwayLink, resolvePathway } from '../foundation/pathway.js';

export const NO_SOURCES = 'no sources named on its sheet';

const text = (doc, tag, cls, value) => {
  const e = doc.createElement(tag);
  if (cls) e.className = cls;
  if (value !== undefined) e.textContent = value;
  return e;
};

/** The ledger's rows by category: [{title, subtitle, rows: [{code, name, tier, sources}]}]. */
export function ledgerRows(entries = BUILTIN_SESSIONS, categories = CATEGORIES) {
  return categories.map((c) => ({
    title: c.title,
    subtitle: c.subtitle,
    rows: entries.filter((e) => e.category === c.title).map((e) => ({
      code: String(e.code ?? ''),
      name: String(e.name ?? ''),
      tier: typeof e.tier === 'string' ? e.tier : '',
      sources: Array.isArray(e.sources) ? e.sources.filter((s) => typeof s === 'string' && s) : [],
    })),
  })).filter((c) => c.rows.length > 0);
}

/** Builds the ledger into `root`; returns the number of fields shown. */
export function renderLedger(root, groups = ledgerRows()) {
  const doc = root.ownerDocument;
  root.replaceChildren();
  let count = 0;
  for (const group of groups) {
    const section = text(doc, 'section', 'ledger-category');
    section.append(text(doc, 'h2', 'ledger-category-title', group.title), text(doc, 'p', 'ledger-category-subtitle', group.subtitle));
    const table = text(doc, 'table', 'ledger-table');
    const head = text(doc, 'tr');
    for (const h of ['CODE', 'FIELD', 'TIER', 'SOURCES']) head.append(text(doc, 'th', null, h));
    table.append(head);
    for (const row of group.rows) {
      const tr = text(doc, 'tr', 'ledger-row');
      const sources = text(doc, 'td');
      if (row.sources.length) {
        const list = text(doc, 'ul', 'ledger-sources');
        for (const s of row.sources) list.append(text(doc, 'li', null, s));
        sources.append(list);
      } else sources.append(text(doc, 'span', 'ledger-none', NO_SOURCES));
      tr.append(text(doc, 'td', 'ledger-code', row.code), text(doc, 'td', 'ledger-name', row.name), text(doc, 'td', 'ledger-tier', row.tier || '—'), sources);
      table.append(tr);
      count += 1;
    }
    section.append(table);
    root.append(section);
  }
  return count;
}

if (typeof document !== 'undefined' && document.getElementById('ledger')) {
  const count = renderLedger(document.getElementById('ledger'));
  document.getElementById('ledger-count').textContent = String(count);
  const { value } = resolvePathway();
  document.getElementById('ledger-back').setAttribute('href', pathwayLink('library.html', value || 'play'));
  window.__ulmaLedgerReady = true;
}
