// Renders the blocks that recur on the public pages from the content module, with the DOM only:
// every text is set as text and every attribute through setAttribute.
import {
  BRAND, NAV, PATHWAYS, METHOD, PLATFORM, COLLABORATIONS, FOOTER_LINKS,
  AUDIO_STATEMENT, DISCLAIMER, MODEL_NOTE,
} from './content.js';
import { markElement } from './mark.js';
import { renderListeningRoom } from './room.js';
import { el as element } from '../util/element.js';

export const ENQUIRY_PENDING = COLLABORATIONS.unavailable;

// The shared builder, with the block's children appended in order; a missing child is skipped.
function el(doc, tag, { cls, text, attrs } = {}, children = []) {
  const props = cls ? { className: cls } : {};
  if (attrs) for (const [k, v] of Object.entries(attrs)) props[k] = String(v);
  const node = element(doc, tag, props, text ?? undefined);
  for (const child of children) if (child) node.append(child);
  return node;
}

function ledger(doc, rows) {
  const list = el(doc, 'dl', { cls: 'ledger' });
  for (const row of rows) {
    const value = el(doc, 'dd');
    if (row.status) {
      const badge = el(doc, 'span', { cls: 'badge', text: row.status, attrs: { 'data-status': row.status } });
      value.append(badge, ' ');
    }
    value.append(row.value);
    list.append(el(doc, 'div', { cls: 'ledger-row' }, [el(doc, 'dt', { text: row.term }), value]));
  }
  return list;
}

/** The motto cut after every full stop followed by space, one sentence a line. */
export function mottoLines(motto) {
  return String(motto)
    .split(/\.\s+/)
    .map((s) => s.trim().replace(/\.$/, ''))
    .filter(Boolean)
    .map((s) => `${s}.`);
}

const RENDERERS = {
  nav(doc, _node, { page }) {
    const list = el(doc, 'ul', { cls: 'nav-list' });
    for (const entry of NAV) {
      const link = el(doc, 'a', { text: entry.label, attrs: { href: entry.href } });
      if (entry.href === page) link.setAttribute('aria-current', 'page');
      list.append(el(doc, 'li', {}, [link]));
    }
    return [el(doc, 'nav', { attrs: { 'aria-label': 'Site' } }, [list])];
  },
  mark(doc, node) {
    return [markElement(doc, node.getAttribute('data-size') ?? 22, node.getAttribute('data-label') ?? '')];
  },
  pathways(doc, _node, { page }) {
    const grid = el(doc, 'div', { cls: 'pathways' });
    for (const entry of PATHWAYS.entries) {
      // A card never links to the page it is on.
      const p = entry.href === page && entry.here ? { ...entry, ...entry.here } : entry;
      grid.append(el(doc, 'a', { cls: 'pathway', attrs: { href: p.href } }, [
        el(doc, 'span', { cls: 'pathway-number', text: p.number }),
        el(doc, 'span', { cls: 'pathway-name', text: p.name }),
        el(doc, 'span', { cls: 'pathway-line', text: p.line }),
        el(doc, 'span', { cls: 'pathway-action', text: `${p.action} →` }),
      ]));
    }
    return [
      grid,
      el(doc, 'p', { cls: 'pathways-closing', text: PATHWAYS.closing }),
      el(doc, 'p', { cls: 'note', text: PATHWAYS.annotation }),
    ];
  },
  method(doc) {
    const motto = el(doc, 'p', { cls: 'motto' });
    for (const line of mottoLines(METHOD.motto)) motto.append(el(doc, 'span', { cls: 'motto-line', text: line }));
    return [el(doc, 'div', { cls: 'method' }, [
      el(doc, 'div', { cls: 'method-copy' }, [
        el(doc, 'p', { cls: 'eyebrow', text: METHOD.heading }),
        motto,
        el(doc, 'p', { cls: 'body', text: METHOD.body }),
        el(doc, 'p', { cls: 'note', text: METHOD.materials }),
      ]),
      el(doc, 'div', { cls: 'method-ledger' }, [
        ledger(doc, METHOD.ledger),
        el(doc, 'p', { cls: 'body', text: METHOD.closing }),
      ]),
    ])];
  },
  platform(doc) {
    return [el(doc, 'p', { cls: 'eyebrow', text: PLATFORM.heading }), ledger(doc, PLATFORM.rows)];
  },
  collaborations(doc) {
    return [
      el(doc, 'p', { cls: 'eyebrow', text: COLLABORATIONS.heading }),
      el(doc, 'p', { cls: 'lede', text: COLLABORATIONS.line }),
      el(doc, 'a', {
        cls: 'cta', text: `${COLLABORATIONS.action} →`,
        attrs: { 'data-enquiry': '', 'aria-disabled': 'true' },
      }),
      el(doc, 'p', { cls: 'note', text: '', attrs: { 'data-enquiry-status': '' } }),
    ];
  },
  footer(doc) {
    const links = el(doc, 'ul', { cls: 'footer-links' });
    for (const link of FOOTER_LINKS) links.append(el(doc, 'li', {}, [el(doc, 'a', { text: link.label, attrs: { href: link.href } })]));
    return [el(doc, 'div', { cls: 'footer' }, [
      el(doc, 'p', { cls: 'footer-parent' }, [markElement(doc, 16), ` ${BRAND.parent}`]),
      el(doc, 'p', { cls: 'footer-line', text: [BRAND.wordmark, BRAND.model].join(' · ') }),
      links,
    ])];
  },
  statement(doc) {
    return [el(doc, 'p', { cls: 'note', text: AUDIO_STATEMENT })];
  },
  disclaimer(doc) {
    return [el(doc, 'p', { cls: 'eyebrow', text: DISCLAIMER.heading }), el(doc, 'p', { cls: 'body', text: DISCLAIMER.line })];
  },
  'model-note': (doc) => [el(doc, 'p', { cls: 'eyebrow', text: MODEL_NOTE.heading }), el(doc, 'p', { cls: 'body', text: MODEL_NOTE.line })],
  listening(doc, _node, { onListening }) {
    return [renderListeningRoom(doc, { onListening })];
  },
};

/** Fills every `data-block` placeholder in document order; unknown names stay as they are. */
export function renderBlocks(doc, { page = '/', onListening = null } = {}) {
  for (const node of doc.querySelectorAll('[data-block]')) {
    const name = node.getAttribute('data-block');
    if (!Object.hasOwn(RENDERERS, name)) continue;
    node.replaceChildren(...RENDERERS[name](doc, node, { page, onListening }));
  }
  for (const node of doc.querySelectorAll('[data-wordmark]')) node.textContent = BRAND.wordmark;
}

const enquiryConfigured = (target) =>
  typeof target === 'string' && /^(https?:\/\/|mailto:)/.test(target);

/** Arms the enquiry links when the target is usable; otherwise they stay linkless and disabled. */
export function configureEnquiry(doc, target) {
  const ok = enquiryConfigured(target);
  for (const link of doc.querySelectorAll('[data-enquiry]')) {
    if (ok) {
      link.setAttribute('href', target);
      if (/^https?:/.test(target)) {
        link.setAttribute('target', '_blank');
        link.setAttribute('rel', 'noopener noreferrer');
      } else {
        link.removeAttribute('target');
        link.removeAttribute('rel');
      }
      link.removeAttribute('aria-disabled');
      link.classList.remove('is-disabled');
    } else {
      link.removeAttribute('href');
      link.setAttribute('aria-disabled', 'true');
      link.classList.add('is-disabled');
    }
  }
  for (const status of doc.querySelectorAll('[data-enquiry-status]')) {
    status.textContent = ok ? '' : ENQUIRY_PENDING;
  }
  return ok;
}

/** The hero artwork falls back to the drawing once; the handler goes with its first use. */
export function armHeroFallback(img, fallback) {
  const onError = () => {
    img.removeEventListener('error', onError);
    img.setAttribute('src', fallback);
  };
  img.addEventListener('error', onError);
  return onError;
}

/** Arms the fallback, or applies it at once when the artwork already failed before the script ran. */
export function heroFallback(img, fallback) {
  if (img.complete && img.getAttribute('src') && img.naturalWidth === 0) {
    img.setAttribute('src', fallback);
    return null;
  }
  return armHeroFallback(img, fallback);
}
