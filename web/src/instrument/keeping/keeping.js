// Keeping what the operator made on the instrument page: the SAVE FIELD drawer (a saved field
// plus a session document), OPEN, SHOW IN FOLDER, the recent sessions, the document lifecycle
// (open-document event, launch document, recovery offer), the autosave with its change
// watchers, and the clean-up when the page unloads.
import * as nativePlatform from '../../foundation/platform/platform.js';
import { normaliseNativeError } from '../../foundation/platform/platform.js';
import { UlmaDocumentService, LaunchDocumentDeduper } from '../../documents/documents.js';
import { RecentSessions } from '../../documents/recent.js';
import { RecoveryService, recoveryDecision } from '../../documents/recovery.js';
import * as nativeLibrary from '../../catalogue/library.js';
import { pageStorage } from '../../foundation/page-storage.js';
import { linkStyleSheet } from '../../util/style-sheet.js';
import { createAutosave } from './autosave.js';
import { buildSessionDrawer, renderRecentList } from './keeping-drawer.js';
import { buildRecoveryOffer } from './keeping-offer.js';

export const KEEPING_TEXT = Object.freeze({
  needsName: 'a session needs a name',
  filing: 'filing the session…',
  saveDismissed: 'SAVE DISMISSED',
  opening: 'opening…',
  openDismissed: 'OPEN DISMISSED',
  opened: 'OPENED · ',
  filed: 'FILED · ',
  filedAs: 'FILED AS ',
  renamed: ' — THE NAME WAS ALREADY IN USE',
  notListed: ' — NOT ADDED TO MY LIBRARY: the saved fields on this device could not be written',
  resumed: 'FIELD RESUMED',
  fresh: 'STARTING FRESH',
});

export const KEEPING_FAILURES = Object.freeze({
  save: 'The session could not be saved.',
  open: 'The ULMA document could not be opened.',
  recent: 'The recent session is missing.',
  reveal: 'The file could not be shown in its folder.',
  recoveryWrite: 'Recovery could not be written.',
  recoveryStart: 'Desktop document recovery could not start.',
  recoveryRestore: 'Recovery could not be restored.',
});

const LIBRARY_PREFIX = 'library:';
// Only a run that did not end cleanly leaves work the page has not got back: after a clean
// exit the autosave has already restored the same state, so offering it again only repeats it.
const OFFER_DECISIONS = new Set(['offer-unclean']);
const notFound = (message) => ({ code: 'not-found', message });
const deepCopy = (v) => JSON.parse(JSON.stringify(v));

/**
 * Mounts the drawer and the recovery offer and makes the document and recovery services.
 * `complete` is false in the Player flavour: the recovery service then only starts its session
 * and is dropped, and no lifecycle runs.
 */
export function mountKeeping({
  doc = document, win = doc.defaultView, parent = doc.body,
  captureRecipe, applyRecipe, statusLine,
  pathway = () => 'create', fieldName = () => 'FIELD', engine = null, complete = true,
  onOpened = () => {}, savedFieldName = () => null,
  lensActions = {}, bus = null, aperture = null,
  platform = nativePlatform, library = nativeLibrary, storage = pageStorage(win), runtime = win,
  autosave = null, setTimer = (fn, ms) => win.setTimeout(fn, ms), clearTimer = (t) => win.clearTimeout(t),
  now = () => Date.now(),
} = {}) {
  linkStyleSheet(doc, 'keeping-style', new URL('./keeping.css', import.meta.url).href);
  const ui = buildSessionDrawer(doc, parent);
  const offerUi = buildRecoveryOffer(doc, parent);
  const desktop = () => platform.isDesktop(runtime);
  const recent = new RecentSessions({ storage, now });
  const deduper = new LaunchDocumentDeduper();
  // What the page names as open: the last document or saved session opened, or the last save.
  let openTitle = null;
  const named = (title) => {
    openTitle = typeof title === 'string' && title ? title : null;
    onOpened(openTitle);
  };
  // Every document load (OPEN, a launch, a second launch, a drop, a recent) passes here: once
  // its field is applied, it alone is named.
  const documents = new UlmaDocumentService({
    capture: captureRecipe,
    apply: async (state, doc) => {
      await applyRecipe(state);
      named(doc && doc.title);
    },
    recent, runtime, engine, platform,
  });
  let recovery = new RecoveryService({
    capture: captureRecipe,
    title: () => documents.current?.title || fieldName(),
    runtime, storage, platform, now, setTimer, clearTimer,
    onError: (error) => statusLine.showError(error, KEEPING_FAILURES.recoveryWrite),
  });
  const wasClean = recovery.startSession();
  if (!complete) recovery = null; // the Player writes nothing to disk
  // The Player keeps nothing of the field: the autosave belongs to the instrument alone.
  const autosaver = !complete ? { schedule() {}, saveNow() {} }
    : autosave ?? createAutosave(storage, captureRecipe, { setTimer, clearTimer });
  const offer = { candidate: null, available: false };
  let stopListening = null;
  let changeSerial = 0;
  let saving = null;

  const setStatus = (text) => { ui.status.textContent = text; };
  const fail = (error, fallback) => {
    const { message } = normaliseNativeError(error, fallback);
    setStatus(message || fallback);
    statusLine.showError(error, fallback);
  };

  function renderRecent() {
    renderRecentList(ui.recent, recent.list(), {
      onOpen: (entry) => openRecent(entry),
      onForget: (entry) => {
        recent.remove(entry.reference ?? entry.name);
        renderRecent();
      },
    });
    ui.reveal.hidden = !(desktop() && documents.current?.reference);
  }

  function openDrawer() {
    setStatus('');
    // A saved field on stage is named by its own name; otherwise the open document's title.
    ui.name.value = savedFieldName() || openTitle || '';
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

  // A second SAVE while one is filing joins it: one file and one saved field. A Save As while a
  // plain save files (or the other way round) waits for it and then runs, dialog and all.
  function doSaveSession(saveAs = false) {
    const kind = saveAs ? 'save-as' : 'save';
    if (saving && saving.kind === kind) return saving.promise;
    const run = saving ? saving.promise.catch(() => {}).then(() => fileSession(saveAs)) : fileSession(saveAs);
    const promise = run.finally(() => {
      if (saving && saving.promise === promise) saving = null;
    });
    saving = { kind, promise };
    return promise;
  }

  async function fileSession(saveAs) {
    const name = ui.name.value.trim();
    if (!name) {
      setStatus(KEEPING_TEXT.needsName);
      return;
    }
    setStatus(KEEPING_TEXT.filing);
    const serial = changeSerial;
    try {
      const result = saveAs ? await documents.saveAs(name) : await documents.save(name);
      if (result.cancelled) {
        setStatus(KEEPING_TEXT.saveDismissed);
        return;
      }
      const at = now();
      const id = `usr-${at}`;
      // The document is filed by now: a saved list that cannot be written is said as such.
      let listed = true;
      try {
        library.saveSession({
          id, kind: 'recipe', name, tier: 'operator', template: 'operator state', meta: '', note: '',
          recipe: captureRecipe(), created: new Date(at).toISOString(),
        }, storage);
      } catch {
        listed = false;
      }
      if (recovery) {
        recovery.successfulSave(documents.lastExplicitSavedAt);
        // Nothing changed since the capture: a pending copy would only repeat the saved file
        // and be offered as newer at the next start.
        if (changeSerial === serial) recovery.scheduler.cancel();
      }
      const saved = result.saved ?? {};
      const fileName = saved.name || name;
      if (!desktop() && listed) {
        recent.remove(fileName);
        recent.record({ title: name, reference: LIBRARY_PREFIX + id, name: fileName, lastOpened: now(), lastSaved: documents.lastExplicitSavedAt });
      }
      openTitle = name;
      const filed = saved.renamed ? KEEPING_TEXT.filedAs + fileName + KEEPING_TEXT.renamed : KEEPING_TEXT.filed + fileName;
      if (!listed) {
        const line = filed + KEEPING_TEXT.notListed;
        setStatus(line);
        statusLine.show(line, 'error');
        return;
      }
      statusLine.show(filed, 'ok');
      closeDrawer();
      setStatus('');
    } catch (error) {
      fail(error, KEEPING_FAILURES.save);
    }
  }

  async function openRecent(entry) {
    try {
      const reference = entry.reference;
      if (reference && reference.startsWith(LIBRARY_PREFIX)) {
        const field = library.getSession(reference.slice(LIBRARY_PREFIX.length), storage);
        if (!field || !field.recipe) throw notFound('This local session is no longer available.');
        await applyRecipe(deepCopy(field.recipe));
        named(entry.title);
        recent.record({ ...entry, lastOpened: now() });
      } else if (reference) {
        await documents.loadSource(reference, { shelf: true });
      } else {
        throw notFound('This browser session has no reusable file reference.');
      }
      closeDrawer();
      statusLine.show(KEEPING_TEXT.opened + entry.title, 'ok');
    } catch (error) {
      recent.markMissing(entry.reference ?? entry.name);
      const { message } = normaliseNativeError(error, KEEPING_FAILURES.recent);
      renderRecent();
      setStatus(message || KEEPING_FAILURES.recent);
    }
  }

  async function openDialog() {
    setStatus(KEEPING_TEXT.opening);
    try {
      const result = await documents.open();
      if (result.cancelled) {
        setStatus(KEEPING_TEXT.openDismissed);
        return;
      }
      closeDrawer();
      statusLine.show(KEEPING_TEXT.opened + result.document.title, 'ok');
    } catch (error) {
      fail(error, KEEPING_FAILURES.open);
    }
  }

  async function reveal() {
    const path = documents.current?.reference;
    if (!path) return;
    try {
      await platform.revealInFileManager(path, runtime);
    } catch (error) {
      statusLine.showError(error, KEEPING_FAILURES.reveal);
    }
  }

  /** Opens a document from outside (launch, open-document event, a drop); true when it opened. */
  // Such a document is someone else's file: its next plain save files a new Sessions document.
  async function openDocument(source, { once = false, fallback = KEEPING_FAILURES.open } = {}) {
    if (once && !deduper.take(source, documents.current)) return false;
    try {
      const document = await documents.loadSource(source, { outside: true });
      if (once) deduper.settle(documents.current);
      statusLine.show(KEEPING_TEXT.opened + document.title, 'ok');
      return true;
    } catch (error) {
      statusLine.showError(error, fallback);
      return false;
    }
  }

  // ---- the recovery offer -----------------------------------------------------------------
  function refreshOffer() {
    const p = pathway() || 'create';
    offerUi.offer.hidden = !(offer.available && p === 'create');
  }

  function withdrawOffer() {
    offer.available = false;
    offer.candidate = null;
    refreshOffer();
  }

  async function resumeWorkspace() {
    const candidate = offer.candidate;
    if (!candidate) return;
    try {
      await applyRecipe(deepCopy(candidate.document.state));
      documents.markDirty();
      withdrawOffer();
      statusLine.show(KEEPING_TEXT.resumed, 'ok');
    } catch (error) {
      const { message } = normaliseNativeError(error, KEEPING_FAILURES.recoveryRestore);
      offerUi.status.textContent = message || KEEPING_FAILURES.recoveryRestore;
    }
  }

  function startFresh() {
    withdrawOffer();
    statusLine.show(KEEPING_TEXT.fresh, 'info');
  }

  /** The complete instrument's document lifecycle; resolves once the offer is decided. */
  async function startLifecycle() {
    if (!complete || !recovery) return;
    try {
      stopListening = platform.listenForOpenDocument((path) => { openDocument(path, { once: true }); }, runtime);
      let opened = false;
      if (desktop()) {
        const launch = await platform.getLaunchDocument(runtime);
        if (launch) opened = await openDocument(launch, { once: true });
      }
      if (opened) return;
      const candidate = await recovery.candidate();
      const decision = recoveryDecision(candidate, recovery.lastSavedAt(), wasClean);
      offer.candidate = OFFER_DECISIONS.has(decision) ? candidate : null;
      offer.available = OFFER_DECISIONS.has(decision);
      refreshOffer();
    } catch (error) {
      statusLine.showError(error, KEEPING_FAILURES.recoveryStart);
    }
  }

  // ---- change watching, autosave, hidden page, unload ------------------------------------------
  function markMeaningfulChange() {
    changeSerial += 1;
    documents.markDirty();
    if (recovery) recovery.markChanged();
    autosaver.schedule();
  }

  // The drawers' own controls (and the offer) keep things; they do not change the field.
  const keepingControl = (target) => Boolean(target && target.closest && target.closest('.plate-panel, #recovery-offer'));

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
      autosaver.saveNow();
      if (recovery) recovery.flush().catch((error) => statusLine.showError(error, KEEPING_FAILURES.recoveryWrite));
    });
    // A reload or a close may skip the hidden state; the field still comes back next time.
    win.addEventListener('pagehide', () => autosaver.saveNow());
    win.addEventListener('beforeunload', () => unload());
  }

  function unload() {
    const steps = [
      () => { if (stopListening) stopListening(); stopListening = null; },
      () => lensActions.stopLineIn?.(),
      () => lensActions.deactivateHandmade?.(),
      () => lensActions.stopSensing?.(),
      () => { if (recovery) recovery.flush().catch(() => {}); },
      () => { if (recovery) recovery.markClean(); },
    ];
    for (const step of steps) {
      try { step(); } catch {}
    }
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
  ui.open.addEventListener('click', () => openDialog());
  ui.reveal.addEventListener('click', () => reveal());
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
  offerUi.restore.addEventListener('click', () => resumeWorkspace());
  offerUi.dismiss.addEventListener('click', () => startFresh());

  return {
    documents, recent, deduper,
    get recovery() { return recovery; },
    elements: { ...ui, ...offerUi },
    openDrawer, closeDrawer, placeSaveButton, doSaveSession, openDialog, reveal, openRecent, renderRecent, openDocument,
    startLifecycle, refreshOffer, installWatchers, markMeaningfulChange, unload,
    get offerAvailable() { return offer.available; },
    /** The title the page names as open (a document or saved session opened or filed), or null. */
    get openTitle() { return openTitle; },
  };
}
