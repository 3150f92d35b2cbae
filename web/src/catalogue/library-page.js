// The catalogue page: featured shelf, recents, My Library and the whole catalogue with search,
// descriptive filters and the full categories. It hands work to the instrument page only
// through the address it opens and the recents it writes.
import {
  BUILTIN_SESSIONS, savedSessions, deleteSession, isBuiltin, CATEGORIES, DISCOVERY_FACETS, LIBRARY_REVISION,
  FEATURED_SESSION_IDS, recentFields, rememberField, savedMoments,
} from './library.js';
import { resolvePathway, savePreferredPathway, pathwayLink, isGuidePath, PATHWAYS, normalizePathway } from '../foundation/pathway.js';
import { runtimeProfile, applyProfileCapabilities, hasCapability } from '../foundation/profile.js';
import { mountPathwayThreshold } from '../foundation/pathway-threshold.js';
import { isDesktop } from '../foundation/platform/platform.js';
import { pageStorage } from '../foundation/page-storage.js';
import { initialShelfOpen } from './library-flow.js';
import { emptyFilters, filterCatalogue, taggedFirst, countLine, ALL } from './catalogue-query.js';
import { el, entryCard, momentCard, shelf } from './cards.js';

const doc = document;
const win = window;
const $ = (id) => doc.getElementById(id);
const VEIL_DELAY = 620;

const TEXTS = Object.freeze({
  play: { title: 'PLAY A FIELD', heading: 'CHOOSE A LIVING SOUND ENVIRONMENT', line: 'Enter, choose and inhabit a field.', choose: 'PLAY FIELD' },
  guide: { title: 'GUIDE A SESSION', heading: 'CHOOSE A FIELD FOR THE ROOM', line: 'Begin clean, hold the field, and keep the room central.', choose: 'CHOOSE FOR SESSION' },
  create: { title: 'CREATE A FIELD', heading: 'STAGE A FIELD IN THE INSTRUMENT', line: 'Choose a base field, then shape it in the complete instrument.', choose: 'STAGE FIELD' },
});

const storage = pageStorage(win);

const profile = runtimeProfile();
const state = {
  pathway: resolvePathway().value || PATHWAYS.PLAY,
  section: 'featured',
  architecture: false,
  view: 'cards',
  filters: emptyFilters(),
};
let leaving = false;

const canAuthor = () => hasCapability('libraryAuthoring', { profile });
const savedOffered = () => (canAuthor() ? savedSessions(storage) : []);
const catalogue = () => [...BUILTIN_SESSIONS, ...savedOffered()];
const momentsOffered = () => (hasCapability('permanentMoments', { profile }) ? savedMoments(storage) : []);
const recentsOffered = () => {
  const ids = new Set(catalogue().map((e) => e.id));
  return recentFields(storage).filter((e) => ids.has(e.id));
};

function chooseField(entry) {
  if (leaving) return;
  leaving = true;
  rememberField(entry.id, storage);
  const veil = el(doc, 'div', 'lib-veil');
  veil.id = 'lib-veil';
  veil.append(
    el(doc, 'span', 'lib-veil-code', typeof entry.code === 'string' && entry.code ? entry.code : 'FIELD'),
    el(doc, 'span', 'lib-veil-name', typeof entry.name === 'string' ? entry.name : ''),
    el(doc, 'span', 'lib-veil-line', 'FIELD STAGED · START WHEN READY'),
  );
  doc.body.append(veil);
  win.requestAnimationFrame(() => veil.classList.add('on'));
  const address = pathwayLink(`index.html?session=${encodeURIComponent(entry.id)}`, state.pathway);
  win.setTimeout(() => win.location.assign(address), VEIL_DELAY);
}

function openMomentLink(moment) {
  win.location.assign(pathwayLink(`index.html?m=${encodeURIComponent(moment.token)}`, state.pathway));
}

// A failed write keeps the entry and the card, which says so; nothing re-renders.
function removeEntry(entry, card) {
  try {
    deleteSession(entry.id, storage);
  } catch (error) {
    let line = card && card.querySelector('.lib-remove-failed');
    if (card && !line) {
      line = el(doc, 'p', 'lib-remove-failed');
      line.setAttribute('role', 'alert');
      card.append(line);
    }
    const reason = error && error.message ? ` (${error.message})` : '';
    if (line) line.textContent = `NOT REMOVED — the saved list could not be written${reason}. The field is still saved.`;
    return;
  }
  render();
}

const cardOf = (entry) => entryCard(doc, entry, {
  chooseLabel: TEXTS[state.pathway].choose,
  removable: !isBuiltin(entry.id),
  onChoose: chooseField,
  onRemove: removeEntry,
});

function simpleGrid(cards) {
  const grid = el(doc, 'div', 'lib-grid-inner');
  grid.append(...cards);
  return grid;
}

function presentSectionButtons(recents, mineCount) {
  for (const b of doc.querySelectorAll('[data-library-section]')) {
    const name = b.dataset.librarySection;
    const on = name === state.section;
    b.classList.toggle('active', on);
    b.setAttribute('aria-pressed', on ? 'true' : 'false');
    let disabled = false;
    let tip = '';
    if (name === 'recent' && recents.length === 0) {
      disabled = true;
      tip = 'Recently chosen fields will appear here.';
    } else if (name === 'mine' && mineCount === 0) {
      disabled = true;
      tip = 'Save or mark a field to create My Library on this device.';
    }
    b.disabled = disabled;
    b.title = tip;
  }
}

function presentContinue(recents) {
  const card = $('continue-field');
  const last = recents[0];
  card.hidden = !last || isGuidePath(state.pathway);
  if (card.hidden) return;
  $('continue-field-name').textContent = String(last.name ?? '');
  $('continue-field-meta').textContent = String(last.meta || last.code || 'FIELD');
  $('continue-field-open').onclick = () => chooseField(last);
}

function renderAll(grid) {
  $('library-section-note').textContent = 'The complete catalogue. Search and descriptive filters stay secondary.';
  const matches = filterCatalogue(catalogue(), $('library-search').value, state.filters);
  $('lib-results-count').textContent = countLine(matches.length, 'FIELD', ' SHOWN');
  if (matches.length === 0) {
    const notice = el(doc, 'div', 'lib-empty');
    const again = el(doc, 'button', 'plate-btn', 'SHOW ALL FIELDS');
    again.type = 'button';
    again.addEventListener('click', clearFilters);
    notice.append(el(doc, 'p', null, 'NO FIELD MATCHES THIS SEARCH OR FILTER'), again);
    grid.append(notice);
    return;
  }
  if (!state.architecture) {
    grid.append(simpleGrid(taggedFirst(matches).map(cardOf)));
    return;
  }
  const own = matches.filter((e) => !isBuiltin(e.id));
  if (own.length) {
    grid.append(shelf(doc, { label: 'LOCAL', title: 'SAVED', subtitle: 'your own protocols, filed on this machine', count: own.length, open: true, cards: own.map(cardOf) }));
  }
  CATEGORIES.forEach((cat, i) => {
    const members = matches.filter((e) => isBuiltin(e.id) && e.category === cat.title);
    if (!members.length) return;
    grid.append(shelf(doc, {
      label: `CATEGORY ${String(i + 1).padStart(2, '0')}`, title: cat.title, subtitle: cat.subtitle,
      count: members.length, open: initialShelfOpen(cat.title), cards: members.map(cardOf),
    }));
  });
}

function render() {
  const grid = $('lib-grid');
  grid.replaceChildren();
  doc.body.dataset.view = state.view;
  const recents = recentsOffered();
  const saved = savedOffered();
  const moments = momentsOffered();
  const mineCount = saved.length + moments.length;
  if ((state.section === 'recent' && recents.length === 0) || (state.section === 'mine' && mineCount === 0)) state.section = 'featured';
  presentSectionButtons(recents, mineCount);
  presentContinue(recents);
  const inAll = state.section === 'all';
  $('library-tools').hidden = !inAll;
  $('clear-filters').hidden = !inAll;
  $('ro-count').textContent = String(BUILTIN_SESSIONS.length);
  const note = $('library-section-note');
  const count = $('lib-results-count');
  if (state.section === 'featured') {
    const all = catalogue();
    const featured = FEATURED_SESSION_IDS.map((id) => all.find((e) => e.id === id)).filter(Boolean);
    note.textContent = 'A small launch shelf, selected from the complete catalogue.';
    count.textContent = `${featured.length} FEATURED FIELDS`;
    grid.append(simpleGrid(featured.map(cardOf)));
  } else if (state.section === 'recent') {
    note.textContent = isGuidePath(state.pathway)
      ? 'Previous choices are available without resuming a session automatically.'
      : 'Fields chosen on this device, newest first.';
    count.textContent = countLine(recents.length, 'RECENT FIELD');
    grid.append(simpleGrid(recents.map(cardOf)));
  } else if (state.section === 'mine') {
    note.textContent = 'Saved fields and sealed Moments on this device. Nothing is uploaded.';
    count.textContent = countLine(mineCount, 'LOCAL ITEM');
    if (saved.length) {
      grid.append(shelf(doc, { label: 'LOCAL', title: 'SAVED FIELDS', subtitle: 'operator sessions stored on this device', count: saved.length, open: true, cards: saved.map(cardOf) }));
    }
    if (moments.length) grid.append(simpleGrid(moments.map((m) => momentCard(doc, m, { onOpen: openMomentLink }))));
  } else renderAll(grid);
}

function clearFilters() {
  $('library-search').value = '';
  state.filters = emptyFilters();
  for (const select of doc.querySelectorAll('#library-filters select')) select.value = ALL;
  render();
}

function buildFilters() {
  const box = $('library-filters');
  for (const [facet, values] of Object.entries(DISCOVERY_FACETS)) {
    const label = el(doc, 'label', 'library-filter', facet);
    const select = doc.createElement('select');
    select.dataset.facet = facet;
    for (const value of [ALL, ...values]) {
      const option = doc.createElement('option');
      option.value = value;
      option.textContent = value;
      select.append(option);
    }
    select.addEventListener('change', () => {
      state.filters = { ...state.filters, [facet]: select.value };
      render();
    });
    label.append(select);
    box.append(label);
  }
}

function presentPathway() {
  const t = TEXTS[state.pathway];
  doc.documentElement.dataset.pathway = state.pathway;
  $('current-pathway').textContent = t.title;
  $('lib-kicker').textContent = t.title;
  $('lib-title').textContent = t.heading;
  $('lib-intro-line').textContent = t.line;
  // The instrument itself: without `open=instrument` a catalogue pathway is sent back here.
  $('instrument-link').setAttribute('href', pathwayLink('index.html?open=instrument', state.pathway));
  // The desktop window opens no second view: there the ledger opens in place, with its way back.
  const ledger = doc.querySelector('.lib-ledger');
  if (ledger) {
    ledger.setAttribute('href', pathwayLink('evidence-ledger.html', state.pathway));
    if (isDesktop(win)) ledger.removeAttribute('target');
  }
}

function setView(view) {
  state.view = view;
  for (const [id, v] of [['view-cards', 'cards'], ['view-list', 'list']]) {
    $(id).classList.toggle('active', v === view);
    $(id).setAttribute('aria-pressed', v === view ? 'true' : 'false');
  }
  render();
}

function wire() {
  for (const b of doc.querySelectorAll('[data-library-section]')) {
    b.addEventListener('click', () => {
      if (b.disabled) return;
      state.section = b.dataset.librarySection;
      render();
    });
  }
  $('library-search').addEventListener('input', render);
  $('clear-filters').addEventListener('click', clearFilters);
  $('view-cards').addEventListener('click', () => setView('cards'));
  $('view-list').addEventListener('click', () => setView('list'));
  $('toggle-architecture').addEventListener('click', () => {
    state.architecture = !state.architecture;
    const b = $('toggle-architecture');
    b.textContent = state.architecture ? 'SIMPLE BROWSE' : 'FULL CATEGORIES';
    b.classList.toggle('active', state.architecture);
    b.setAttribute('aria-pressed', state.architecture ? 'true' : 'false');
    render();
  });
  const threshold = mountPathwayThreshold(doc.body, {
    onChoose(value) {
      const p = normalizePathway(value);
      if (!p) return;
      savePreferredPathway(p); // the choice holds for this page even when storing fails
      state.pathway = p;
      threshold.close();
      if (p === PATHWAYS.CREATE) {
        win.location.assign(pathwayLink('index.html', p));
        return;
      }
      presentPathway();
      render();
    },
  });
  const open = () => threshold.open();
  $('wordmark').addEventListener('click', open);
  $('choose-pathway').addEventListener('click', open);
  // Back from the instrument: the recents may have changed while this page slept.
  win.addEventListener('pageshow', (e) => {
    if (!e.persisted) return;
    leaving = false;
    $('lib-veil')?.remove();
    render();
  });
}

applyProfileCapabilities(doc, { profile });
$('ro-rev').textContent = `REV ${LIBRARY_REVISION}`;
buildFilters();
wire();
presentPathway();
render();
win.__ulmaLibraryReady = true;
