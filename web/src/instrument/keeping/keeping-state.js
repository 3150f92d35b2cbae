// What keeping holds and decides, without a page: the document and recovery services, the
// recent sessions, the saved field filed beside a document, the title named as open, the
// recovery offer, the change count and the autosave, and the steps run when the page goes.
// The view hears it through `on`: the drawer's status line, the drawer closing, the recent list
// and the offer needing a redraw, and the offer's own status line.
import * as nativePlatform from '../../foundation/platform/platform.js';
import { normaliseNativeError } from '../../foundation/platform/platform.js';
import { UlmaDocumentService, LaunchDocumentDeduper, readBoundedText, parseUlmaDocument } from '../../documents/documents.js';
import { RecentSessions } from '../../documents/recent.js';
import { RecoveryService, recoveryDecision } from '../../documents/recovery.js';
import * as nativeLibrary from '../../catalogue/library.js';
import { pageStorage } from '../../foundation/page-storage.js';
import { createAutosave, AUTOSAVE_KEY } from './autosave.js';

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

const KEEPING_FAILURES = Object.freeze({
  save: 'The session could not be saved.',
  open: 'The ULMA document could not be opened.',
  recent: 'The recent session is missing.',
  reveal: 'The file could not be shown in its folder.',
  recoveryWrite: 'Recovery could not be written.',
  recoveryStart: 'Desktop document recovery could not start.',
  recoveryRestore: 'Recovery could not be restored.',
  fresh: 'The field could not be started fresh.',
});

export const LIBRARY_PREFIX = 'library:';
// A copy equal to the field showing or to the document saved is "held" and never offered.
const OFFER_DECISIONS = new Set(['offer-newer', 'offer-unclean']);
const notFound = (message) => ({ code: 'not-found', message });
const deepCopy = (v) => JSON.parse(JSON.stringify(v));
const quiet = () => {};

/**
 * `complete` is false in the Player flavour: the recovery service then only starts its session
 * and is dropped, and no lifecycle runs. `storage` is a Storage-like object or null.
 */
export function createKeepingState({
  captureRecipe, applyRecipe, statusLine,
  pathway = () => 'create', fieldName = () => 'FIELD', engine = null, complete = true,
  onOpened = () => {}, lensActions = {},
  platform = nativePlatform, library = nativeLibrary, storage = pageStorage(), runtime = globalThis,
  autosave = null, setTimer = (fn, ms) => setTimeout(fn, ms), clearTimer = (t) => clearTimeout(t),
  now = () => Date.now(),
  on = {},
} = {}) {
  const hear = {
    status: on.status ?? quiet, close: on.close ?? quiet, recent: on.recent ?? quiet,
    offer: on.offer ?? quiet, offerStatus: on.offerStatus ?? quiet,
  };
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
    recent, runtime, engine, platform, now,
  });
  let recovery = new RecoveryService({
    capture: captureRecipe,
    title: () => documents.current?.title || fieldName(),
    runtime, storage, platform, now, setTimer, clearTimer,
    onError: (error) => statusLine.showError(error, KEEPING_FAILURES.recoveryWrite),
  });
  const wasClean = recovery.startSession();
  // The instrument as the page built it, before any autosave, document or field: START FRESH
  // returns the field to it.
  let freshField = null;
  try { freshField = deepCopy(captureRecipe()); } catch { freshField = null; }
  if (!complete) recovery = null; // the Player writes nothing to disk
  // The Player keeps nothing of the field: the autosave belongs to the instrument alone.
  const autosaver = !complete ? { schedule() {}, saveNow() {} }
    : autosave ?? createAutosave(storage, captureRecipe, { setTimer, clearTimer });
  const offer = { candidate: null, available: false };
  let stopListening = null;
  let changeSerial = 0;
  let saving = null;

  const fail = (error, fallback) => {
    const { message } = normaliseNativeError(error, fallback);
    hear.status(message || fallback);
    statusLine.showError(error, fallback);
  };

  // A second SAVE while one is filing joins it: one file and one saved field. A Save As while a
  // plain save files (or the other way round) waits for it and then runs, dialog and all.
  // `nameOf()` is read when the filing starts, so a save that waits reads the name then.
  function saveSession(nameOf, saveAs = false) {
    const kind = saveAs ? 'save-as' : 'save';
    if (saving && saving.kind === kind) return saving.promise;
    const run = saving ? saving.promise.catch(() => {}).then(() => fileSession(nameOf(), saveAs)) : fileSession(nameOf(), saveAs);
    const promise = run.finally(() => {
      if (saving && saving.promise === promise) saving = null;
    });
    saving = { kind, promise };
    return promise;
  }

  async function fileSession(typed, saveAs) {
    const name = String(typed ?? '').trim();
    if (!name) {
      hear.status(KEEPING_TEXT.needsName);
      return;
    }
    hear.status(KEEPING_TEXT.filing);
    const serial = changeSerial;
    try {
      const result = saveAs ? await documents.saveAs(name) : await documents.save(name);
      if (result.cancelled) {
        hear.status(KEEPING_TEXT.saveDismissed);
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
        hear.status(line);
        statusLine.show(line, 'error');
        return;
      }
      statusLine.show(filed, 'ok');
      hear.close();
      hear.status('');
    } catch (error) {
      fail(error, KEEPING_FAILURES.save);
    }
  }

  /** Forgets a recent entry (a missing one, after CONFIRM). */
  function forgetRecent(entry) {
    recent.remove(entry.reference ?? entry.name);
    hear.recent();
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
      hear.close();
      statusLine.show(KEEPING_TEXT.opened + entry.title, 'ok');
    } catch (error) {
      recent.markMissing(entry.reference ?? entry.name);
      const { message } = normaliseNativeError(error, KEEPING_FAILURES.recent);
      hear.recent();
      hear.status(message || KEEPING_FAILURES.recent);
    }
  }

  async function openDialog() {
    hear.status(KEEPING_TEXT.opening);
    try {
      const result = await documents.open();
      if (result.cancelled) {
        hear.status(KEEPING_TEXT.openDismissed);
        return;
      }
      hear.close();
      statusLine.show(KEEPING_TEXT.opened + result.document.title, 'ok');
    } catch (error) {
      fail(error, KEEPING_FAILURES.open);
    }
  }

  /** SHOW IN FOLDER is offered only on desktop, for a document with a file. */
  const canReveal = () => Boolean(desktop() && documents.current?.reference);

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
  async function openDocument(source, { once = false, fallback = KEEPING_FAILURES.open } = {}) {
    if (once && !deduper.take(source, documents.current)) return false;
    try {
      const document = await documents.loadSource(source);
      if (once) deduper.settle(documents.current);
      statusLine.show(KEEPING_TEXT.opened + document.title, 'ok');
      return true;
    } catch (error) {
      statusLine.showError(error, fallback);
      return false;
    }
  }

  // ---- the recovery offer -----------------------------------------------------------------
  /** The offer shows only while one is available, on the create pathway. */
  const offerShown = () => offer.available && (pathway() || 'create') === 'create';

  function withdrawOffer() {
    offer.available = false;
    offer.candidate = null;
    hear.offer();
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
      hear.offerStatus(message || KEEPING_FAILURES.recoveryRestore);
    }
  }

  async function startFresh() {
    withdrawOffer();
    statusLine.show(KEEPING_TEXT.fresh, 'info');
    if (!freshField) return;
    try {
      await applyRecipe(deepCopy(freshField));
    } catch (error) {
      statusLine.showError(error, KEEPING_FAILURES.fresh);
    }
  }

  // ---- what the operator already has, beside the copy ------------------------------------
  function autosavedField() {
    try {
      const recipe = JSON.parse(storage?.getItem(AUTOSAVE_KEY));
      return recipe && typeof recipe === 'object' ? recipe : null;
    } catch {
      return null;
    }
  }

  // The document the copy was kept for: the newest recent entry of its title, read as saved.
  async function savedField(title) {
    const entry = recent.list().find((e) => e.title === title && e.reference);
    if (!entry) return null;
    try {
      if (entry.reference.startsWith(LIBRARY_PREFIX)) {
        return library.getSession(entry.reference.slice(LIBRARY_PREFIX.length), storage)?.recipe ?? null;
      }
      if (!desktop()) return null;
      return parseUlmaDocument(await readBoundedText(entry.reference, { platform, runtime })).state;
    } catch {
      return null; // a saved file that cannot be read holds nothing the copy could repeat
    }
  }

  async function heldFields(candidate) {
    const held = [autosavedField()];
    try { held.push(captureRecipe()); } catch {}
    if (candidate?.document) held.push(await savedField(candidate.document.title));
    return held.filter(Boolean);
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
      const decision = recoveryDecision(candidate, recovery.lastSavedAt(), wasClean, await heldFields(candidate));
      offer.candidate = OFFER_DECISIONS.has(decision) ? candidate : null;
      offer.available = OFFER_DECISIONS.has(decision);
      hear.offer();
    } catch (error) {
      statusLine.showError(error, KEEPING_FAILURES.recoveryStart);
    }
  }

  // ---- changes, autosave, hidden page, unload ------------------------------------------------
  function markMeaningfulChange() {
    changeSerial += 1;
    documents.markDirty();
    if (recovery) recovery.markChanged();
    autosaver.schedule();
  }

  /** The page is hidden: the autosave at once, the recovery copy flushed. */
  function pageHidden() {
    autosaver.saveNow();
    if (recovery) recovery.flush().catch((error) => statusLine.showError(error, KEEPING_FAILURES.recoveryWrite));
  }

  const saveNow = () => autosaver.saveNow();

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

  return {
    documents, recent, deduper,
    get recovery() { return recovery; },
    saveSession, openRecent, forgetRecent, openDialog, canReveal, reveal, openDocument,
    offerShown, resumeWorkspace, startFresh, startLifecycle,
    markMeaningfulChange, pageHidden, saveNow, unload,
    get offerAvailable() { return offer.available; },
    /** The title the page names as open (a document or saved session opened or filed), or null. */
    get openTitle() { return openTitle; },
  };
}
