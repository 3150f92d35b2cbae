// Capture and export on the instrument page: TAPE (the live take into Recordings), SAVE (one
// rendered loop into Exports), STEMS (each stem, the mix and a signed plate in one archive),
// FREEZE and its laws, the held CLEAR ALL and the footswitch keys. The drawer's contents are
// built by the capture drawer module; this module owns what its buttons do.
import { buildCaptureDrawer } from '../../controls/capture/capture-drawer.js';
import { createRenderLock, RENDER_FAILURE } from './render-lock.js';
import { takeName, mixName, stemsName, receipt, savedName } from './capture-files.js';
import { isSilentTake } from '../../audio/tape.js';
import { linkStyleSheet } from '../../util/style-sheet.js';

export const CAPTURE_TEXT = Object.freeze({
  tape: 'TAPE',
  taping: 'TAPING',
  empty: 'EMPTY',
  filing: 'FILING…',
  filed: 'FILED',
  failed: 'FAILED',
  noTape: 'NO TAPE WAS CAPTURED',
  headInUse: 'THE TAPE HEAD IS ALREADY IN USE',
  benchTaking: ' · THE BENCH IS RECORDING A FIELD WAV — STOP WAV FIRST',
  otherTaking: ' · ANOTHER TAKE IS RUNNING — STOP IT FIRST',
  silent: 'THE TAKE WAS SILENT · NOTHING FILED',
  recordings: ' · RECORDINGS',
  showInFolder: 'SHOW IN FOLDER',
  downloads: ' → YOUR DOWNLOADS FOLDER',
  tapeFailure: 'The lossless tape could not be delivered.',
  revealFailure: 'The recordings folder could not be opened.',
  needsPulse: 'LOCK NEEDS A PULSE — SET PULSE TO CLOCKED, OR TURN THE CLICK ON',
  holding: 'HOLD TO CLEAR ALL LAYERS…',
  cleared: 'ALL LAYERS CLEARED',
  cancelled: 'CLEAR CANCELLED',
});
export const CLEAR_HOLD_MS = 900;
// The engine's tape head names who started a take; TAPE ends and files only its own.
export const CONSOLE_TAPE_OWNER = 'console';

const isTextTarget = (t) => Boolean(t && (/^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName || '') || t.isContentEditable));

/**
 * deps: {doc, win, root (the drawer element), audio, suite, captureRecipe, ensureEngaged(),
 * status {show, showError}, platform {deliver, isDesktop, revealInFileManager},
 * render {renderMix, stemsArchive}, encodeWav, changed() (the console's refresh), now(),
 * setTimer, clearTimer, nowMs() (the receipts' clock), mark(btn), openBank(), filePlate(btn),
 * loadPlate(), catalogueHref()}.
 */
export function mountCapture(deps) {
  const { doc, win, audio, suite, status, platform } = deps;
  const setTimer = deps.setTimer || ((fn, ms) => win.setTimeout(fn, ms));
  const clearTimer = deps.clearTimer || ((t) => win.clearTimeout(t));
  const now = deps.now || (() => new Date());
  const changed = deps.changed || (() => {});
  const closeDrawer = () => { if (deps.closeDrawer) deps.closeDrawer(); };
  const withRenderLock = createRenderLock({ setTimer, onError: (error) => status.showError(error, RENDER_FAILURE) });
  let drawer = null;
  let holdTimer = null;

  const pulseDefined = () => suite.clockMode === 'bpm' || Boolean(suite.click);
  const barLength = () => suite.barLength();
  function refreshLoopUi() {
    if (drawer) drawer.live();
  }
  // The freeze take's limit closes it by itself: the status line says so, once per take.
  let shownLoopNotice = null;
  const after = () => {
    refreshLoopUi();
    changed();
    const notice = audio.looperNotice || null;
    if (notice && notice !== shownLoopNotice) status.show(notice, 'info', 8000);
    shownLoopNotice = notice;
  };

  // --- TAPE ---
  let tapeButton = null;
  async function tape(btn) {
    if (btn.dataset.busy === '1') return null;
    if (audio.taping) {
      if (audio.tapeOwner === CONSOLE_TAPE_OWNER) return fileTake(btn);
      status.show(`${CAPTURE_TEXT.headInUse}${audio.tapeOwner === 'bench' ? CAPTURE_TEXT.benchTaking : CAPTURE_TEXT.otherTaking}`, 'error');
      return null;
    }
    // The take is of the field: at standby it comes up first, whether or not it played before.
    if (!audio.engaged || !audio.nodes) deps.ensureEngaged();
    if (!audio.startTape(CONSOLE_TAPE_OWNER)) {
      status.show(CAPTURE_TEXT.headInUse, 'error');
      return null;
    }
    tapeButton = btn;
    btn.textContent = CAPTURE_TEXT.taping;
    btn.classList.add('taping');
    changed();
    return null;
  }

  // `why`: a notice the receipt follows (the tape's cap).
  async function fileTake(btn, why = '') {
    btn.dataset.busy = '1';
    const buffer = await audio.endTape();
    btn.classList.remove('taping');
    changed();
    const lead = why ? `${why} · ` : '';
    if (!buffer || isSilentTake(buffer)) {
      btn.textContent = CAPTURE_TEXT.empty;
      status.show(`${lead}${buffer ? CAPTURE_TEXT.silent : CAPTURE_TEXT.noTape}`, 'info', 5000);
      setTimer(() => {
        btn.textContent = CAPTURE_TEXT.tape;
        delete btn.dataset.busy;
      }, 2600);
      return null;
    }
    btn.textContent = CAPTURE_TEXT.filing;
    let saved = null;
    try {
      const name = takeName(now());
      saved = await platform.deliver(deps.encodeWav(buffer), name, 'audio/wav', 'recordings');
      btn.textContent = CAPTURE_TEXT.filed;
      if (platform.isDesktop() && saved && saved.path) {
        const path = saved.path;
        status.show(`${lead}${receipt(saved, name)}${CAPTURE_TEXT.recordings}`, 'ok', 10000, {
          label: CAPTURE_TEXT.showInFolder,
          onClick: () => Promise.resolve()
            .then(() => platform.revealInFileManager(path))
            .catch((error) => status.showError(error, CAPTURE_TEXT.revealFailure)),
        });
      } else {
        status.show(`${lead}SAVED · ${savedName(saved, name)}${CAPTURE_TEXT.downloads}`, 'ok', 8000);
      }
    } catch (error) {
      btn.textContent = CAPTURE_TEXT.failed;
      status.showError(error, CAPTURE_TEXT.tapeFailure);
    }
    setTimer(() => {
      btn.textContent = CAPTURE_TEXT.tape;
      delete btn.dataset.busy;
    }, 3200);
    return saved;
  }

  // The tape's cap ends a console take: filed at once, the cap named on the status line. A hook
  // set before this one (the bench's) still hears it.
  const earlierTapeHook = typeof audio.onTapeFull === 'function' ? audio.onTapeFull : null;
  audio.onTapeFull = (notice) => {
    const btn = doc.getElementById('tape') || tapeButton;
    if (audio.tapeOwner === CONSOLE_TAPE_OWNER && btn) fileTake(btn, notice).catch(() => {});
    if (earlierTapeHook) earlierTapeHook(notice);
  };

  // --- SAVE and STEMS, each under its button's render lock ---
  // Prints may finish together: a receipt still on screen stays, under the newer one.
  const RECEIPT_HOLD_MS = 4200;
  const nowMs = deps.nowMs || (() => Date.now());
  let receipts = [];
  function showReceipt(text) {
    const t = nowMs();
    receipts = [...receipts.filter((r) => t - r.at < RECEIPT_HOLD_MS), { text, at: t }];
    const earlier = receipts.slice(0, -1).map((r) => r.text).reverse();
    if (earlier.length) status.show(text, 'ok', RECEIPT_HOLD_MS, { detail: earlier.join(' · ') });
    else status.show(text, 'ok');
  }

  const saveMix = (btn) => withRenderLock(btn, async () => {
    const name = mixName(now());
    const buffer = await deps.render.renderMix(deps.captureRecipe());
    const saved = await platform.deliver(deps.encodeWav(buffer), name, 'audio/wav', 'exports');
    showReceipt(receipt(saved, name));
    return saved;
  });

  const saveStems = (btn) => withRenderLock(btn, async () => {
    const name = stemsName(now());
    const bytes = await deps.render.stemsArchive(deps.captureRecipe());
    const saved = await platform.deliver(bytes, name, 'application/zip', 'exports');
    showReceipt(receipt(saved, name));
    return saved;
  });

  // --- FREEZE ---
  function freezeArm() {
    if (!audio.engaged) deps.ensureEngaged();
    const count = audio.freezeMode === 'lock' && pulseDefined() ? audio.looperArm(barLength()) : audio.looperArm();
    after();
    return count;
  }
  function freezeUndo() {
    const n = audio.looperUndo();
    after();
    return n;
  }
  function freezeClear() {
    audio.looperClear();
    after();
  }
  function setFreezeMode(mode) {
    if (mode === 'lock' && !pulseDefined()) {
      status.show(CAPTURE_TEXT.needsPulse, 'info', 5000);
      return audio.freezeMode;
    }
    const m = audio.setFreezeMode(mode, barLength());
    after();
    return m;
  }
  function setFreezeMonitor(mode) {
    const m = audio.setFreezeMonitor(mode);
    after();
    return m;
  }
  function setFreezeRoom(mode) {
    const m = audio.setFreezeRoom(mode);
    refreshLoopUi();
    return m;
  }
  function setFreezeTapePitch(semitones) {
    const res = audio.setFreezeTapeSemitones(semitones);
    if (res && !res.ok && res.reason) status.show(res.reason, 'info', 3200);
    after();
    return res;
  }
  const setFreezeLevel = (v) => audio.setFreezeLevel(v);

  // CLEAR ALL is held for 900 ms; anything that lets go first cancels it.
  const clearButton = () => doc.getElementById('loop-clear');
  function clearHoldStart() {
    if (holdTimer !== null || (audio.looperCount === 0 && !audio.looperRecording)) return false;
    clearButton()?.classList.add('holding');
    status.show(CAPTURE_TEXT.holding, 'info', 1300);
    holdTimer = setTimer(() => {
      holdTimer = null;
      clearButton()?.classList.remove('holding');
      freezeClear();
      status.show(CAPTURE_TEXT.cleared, 'ok', 2200);
    }, CLEAR_HOLD_MS);
    return true;
  }
  function clearHoldCancel() {
    if (holdTimer === null) return false;
    clearTimer(holdTimer);
    holdTimer = null;
    clearButton()?.classList.remove('holding');
    status.show(CAPTURE_TEXT.cancelled, 'info', 1400);
    return true;
  }

  // Footswitch keys: W arms, X undoes, Shift+X holds CLEAR ALL.
  function onKeyDown(e) {
    if (e.defaultPrevented || e.repeat || e.metaKey || e.ctrlKey || e.altKey || isTextTarget(e.target)) return;
    const key = String(e.key || '').toLowerCase();
    if (key === 'w' && !e.shiftKey) {
      e.preventDefault();
      freezeArm();
    } else if (key === 'x') {
      e.preventDefault();
      if (e.shiftKey) clearHoldStart();
      else freezeUndo();
    }
  }
  function onKeyUp(e) {
    const key = String(e.key || '').toLowerCase();
    if (key === 'x' || e.key === 'Shift') clearHoldCancel();
  }

  const actions = {
    tape, saveMix, saveStems,
    mark: (btn) => deps.mark(btn),
    // A panel opened from the drawer takes the drawer's place.
    openBank: () => { closeDrawer(); deps.openBank(); },
    filePlate: (btn) => deps.filePlate(btn),
    loadPlate: () => { closeDrawer(); deps.loadPlate(); },
    closeDrawer: () => closeDrawer(),
    freezeArm, freezeUndo, setFreezeMode, setFreezeMonitor, setFreezeRoom, setFreezeTapePitch, setFreezeLevel,
    clearHoldStart, clearHoldCancel,
  };

  /** The drawer's builder, for whichever owner mounts the drawer. */
  const build = (root, ctx = {}) => {
    drawer = buildCaptureDrawer(root, { doc, audio, ...ctx, actions, pulseDefined, catalogueHref: deps.catalogueHref });
    return drawer;
  };
  if (deps.root) build(deps.root);
  audio.onLooperChange = after;
  win.addEventListener('keydown', onKeyDown);
  win.addEventListener('keyup', onKeyUp);
  win.addEventListener('blur', () => clearHoldCancel());

  return {
    build, actions, refreshLoopUi, withRenderLock,
    get drawer() { return drawer; },
    /** The FREEZE rings, drawn only while the drawer is open. */
    drawRings() {
      if (drawer && deps.root && !deps.root.hidden) drawer.drawRings();
    },
    freeze: { arm: freezeArm, undo: freezeUndo, clear: freezeClear, setMonitor: setFreezeMonitor, setTapePitchSpeed: setFreezeTapePitch },
    freezeArm, freezeUndo, freezeClear, setFreezeMode, setFreezeMonitor, setFreezeRoom, setFreezeTapePitch,
  };
}

/** The CAPTURE drawer's element: the page's own, else one made beside the CAPTURE block. */
export function captureDrawerRoot(doc) {
  const own = doc.getElementById('capture-drawer');
  if (own) return own;
  const block = doc.getElementById('spine-capture');
  const cell = block ? block.parentElement : doc.body;
  const root = doc.createElement('div');
  root.id = 'capture-drawer';
  root.className = 'spine-drawer spine-drawer-wide';
  root.setAttribute('role', 'group');
  root.setAttribute('aria-label', 'capture');
  root.hidden = true;
  cell.appendChild(root);
  return root;
}

/** The capture sheet, once. */
export function linkCaptureSheet(doc) {
  linkStyleSheet(doc, 'capture-style', new URL('./capture.css', import.meta.url).href);
}
