// Keeping on the instrument page: the SAVE FIELD drawer (a saved field plus a session
// document), OPEN, SHOW IN FOLDER, the recent sessions and the recovery offer, with the page's
// change watchers and its hidden and unload events. What is kept and decided is the keeping
// state's; this module draws it and wires the page to it.
import { pageStorage } from '../../foundation/page-storage.js';
import { linkStyleSheet } from '../../util/style-sheet.js';
import { createKeepingState } from './keeping-state.js';
import { buildSessionDrawer, renderRecentList } from './keeping-drawer.js';
import { buildRecoveryOffer } from './keeping-offer.js';


/**
 * Mounts the drawer and the recovery offer over the keeping state. `complete` is false in the
 * Player flavour: the recovery service then only starts its session and is dropped, and no
 * lifecycle runs.
 */
export function mountKeeping({
  doc = document, win = doc.defaultView, parent = doc.body,
  captureRecipe, applyRecipe, statusLine,
  pathway = () => 'create', fieldName = () => 'FIELD', engine = null, complete = true,
  onOpened = () => {}, savedFieldName = () => null,
  lensActions = {}, bus = null, aperture = null,
  platform, library, storage = pageStorage(win), runtime = win,
  autosave = null, setTimer = (fn, ms) => win.setTimeout(fn, ms), clearTimer = (t) => win.clearTimeout(t),
  now = () => Date.now(),
} = {}) {
  linkStyleSheet(doc, 'keeping-style', new URL('./keeping.css', import.meta.url).href);
  const ui = buildSessionDrawer(doc, parent);
  const offerUi = buildRecoveryOffer(doc, parent);
  const setStatus = (text) => { ui.status.textContent = text; };
  const keeping = createKeepingState({
    captureRecipe, applyRecipe, statusLine, pathway, fieldName, engine, complete, onOpened, lensActions,
    platform, library, storage, runtime, autosave, setTimer, clearTimer, now,
    on: {
      status: setStatus,
      close: () => closeDrawer(),
      recent: () => renderRecent(),
      offer: () => refreshOffer(),
      offerStatus: (text) => { offerUi.status.textContent = text; },
    },
  });

  function renderRecent() {
    renderRecentList(ui.recent, keeping.recent.list(), {
      onOpen: (entry) => keeping.openRecent(entry),
      onForget: (entry) => keeping.forgetRecent(entry),
    });
    ui.reveal.hidden = !keeping.canReveal();
  }

  function openDrawer() {
    setStatus('');
    // A saved field on stage is named by its own name; otherwise the open document's title.
    ui.name.value = savedFieldName() || keeping.openTitle || '';
    ui.drawer.hidden = false;
    renderRecent();
    ui.name.focus();
  }

  /** Hides the drawer; true when it was open (the page's safe step back counts it). */
  function closeDrawer() {
    const wasOpen = !ui.drawer.hidden;
    ui.drawer.hidden = true;
    return wasOpen;
  }

  const doSaveSession = (saveAs = false) => keeping.saveSession(() => ui.name.value, saveAs);

  function refreshOffer() {
    offerUi.offer.hidden = !keeping.offerShown();
  }

  // The drawers' own controls (and the offer) keep things; they do not change the field.
  const keepingControl = (target) => Boolean(target && target.closest && target.closest('.plate-panel, #recovery-offer'));
  const markMeaningfulChange = () => keeping.markMeaningfulChange();

  function installWatchers() {
    if (bus) bus.subscribe('field/updated', () => markMeaningfulChange());
    const onEdit = (e) => { if (!keepingControl(e.target)) markMeaningfulChange(); };
    doc.addEventListener('change', onEdit, true);
    doc.addEventListener('input', onEdit, true);
    doc.addEventListener('click', (e) => {
      const b = e.target && e.target.closest ? e.target.closest('button') : null;
      if (b && !keepingControl(b)) markMeaningfulChange();
    }, true);
    if (aperture) aperture.addEventListener('pointerup', () => markMeaningfulChange());
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState !== 'hidden') return;
      keeping.pageHidden();
    });
    // A reload or a close may skip the hidden state; the field still comes back next time.
    win.addEventListener('pagehide', () => keeping.saveNow());
    win.addEventListener('beforeunload', () => keeping.unload());
  }

  // ---- wiring ------------------------------------------------------------------------------
  ui.name.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      doSaveSession(false);
    }
  });
  ui.save.addEventListener('click', () => doSaveSession(false));
  ui.saveAs.addEventListener('click', () => doSaveSession(true));
  ui.open.addEventListener('click', () => keeping.openDialog());
  ui.reveal.addEventListener('click', () => keeping.reveal());
  ui.cancel.addEventListener('click', () => closeDrawer());
  /** Wires SAVE FIELD (`save-session`): the page's own button, else a new one put into `container`. */
  function placeSaveButton(container = null) {
    let button = doc.getElementById('save-session');
    if (!button && container) {
      button = doc.createElement('button');
      button.type = 'button';
      button.id = 'save-session';
      button.className = 'plate-btn';
      button.setAttribute('data-capability', 'libraryAuthoring'); // withheld by the public demo
      button.textContent = 'SAVE FIELD';
      button.title = 'Save this field to My Library and, on desktop, as a .ulma document';
      container.appendChild(button);
    }
    if (button && button.dataset.keeping !== 'wired') {
      button.dataset.keeping = 'wired';
      button.addEventListener('click', () => openDrawer());
    }
    return button;
  }
  placeSaveButton();
  offerUi.restore.addEventListener('click', () => keeping.resumeWorkspace());
  offerUi.dismiss.addEventListener('click', () => keeping.startFresh());

  return {
    documents: keeping.documents, recent: keeping.recent, deduper: keeping.deduper,
    get recovery() { return keeping.recovery; },
    elements: { ...ui, ...offerUi },
    openDrawer, closeDrawer, placeSaveButton, doSaveSession, renderRecent, refreshOffer, installWatchers, markMeaningfulChange,
    openDialog: keeping.openDialog, reveal: keeping.reveal, openRecent: keeping.openRecent, openDocument: keeping.openDocument,
    startLifecycle: keeping.startLifecycle, unload: keeping.unload,
    get offerAvailable() { return keeping.offerAvailable; },
    /** The title the page names as open (a document or saved session opened or filed), or null. */
    get openTitle() { return keeping.openTitle; },
  };
}
