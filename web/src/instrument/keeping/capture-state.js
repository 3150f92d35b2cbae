// What capture holds and decides, without a page: whose take the tape head runs and how a take
// is filed, the printed loop and stems archive with their receipts, FREEZE and its laws, the
// held CLEAR ALL and the footswitch keys. The view hands it each TAPE button as a face (its
// busy mark, its label, its taping look) and hears through `on` when the FREEZE controls, the
// console and the CLEAR ALL button need redrawing.
import { takeName, mixName, stemsName, receipt, savedName } from './capture-files.js';
import { isSilentTake } from '../../audio/loop/tape.js';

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
const CONSOLE_TAPE_OWNER = 'console';
// Prints may finish together: a receipt still on screen stays, under the newer one.
const RECEIPT_HOLD_MS = 4200;

const quiet = () => {};

/**
 * The footswitch act a key press asks for: W arms, X undoes, Shift+X holds CLEAR ALL; null for
 * anything else, a repeat, a chord or typing (`inText`).
 */
export function footswitchAct(e, inText = false) {
  if (e.defaultPrevented || e.repeat || e.metaKey || e.ctrlKey || e.altKey || inText) return null;
  const key = String(e.key || '').toLowerCase();
  if (key === 'w' && !e.shiftKey) return 'arm';
  if (key === 'x') return e.shiftKey ? 'clear-hold' : 'undo';
  return null;
}

/** Letting go of X or Shift ends a held CLEAR ALL. */
export function releasesClearHold(e) {
  return String(e.key || '').toLowerCase() === 'x' || e.key === 'Shift';
}

/**
 * deps: {audio, suite, status {show, showError}, platform {deliver, isDesktop,
 * revealInFileManager}, render {renderMix, stemsArchive}, encodeWav, captureRecipe,
 * ensureEngaged(), changed() (the console's refresh), pageTape() (the page's TAPE face, or null),
 * setTimer, clearTimer, now() (the file names' time), nowMs() (the receipts' clock),
 * on {live(), holding(on)}}.
 * A TAPE face: {isBusy(), setBusy(on), label(text), taping(on)}.
 */
export function createCaptureState(deps) {
  const { audio, suite, status, platform } = deps;
  const setTimer = deps.setTimer || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = deps.clearTimer || ((t) => clearTimeout(t));
  const now = deps.now || (() => new Date());
  const nowMs = deps.nowMs || (() => Date.now());
  const changed = deps.changed || quiet;
  const pageTape = deps.pageTape || (() => null);
  const on = deps.on || {};
  const live = on.live || quiet;
  const holding = on.holding || quiet;
  let holdTimer = null;

  const pulseDefined = () => suite.clockMode === 'bpm' || Boolean(suite.click);
  const barLength = () => suite.barLength();
  // The freeze take's limit closes it by itself: the status line says so, once per take.
  let shownLoopNotice = null;
  const after = () => {
    live();
    changed();
    const notice = audio.looperNotice || null;
    if (notice && notice !== shownLoopNotice) status.show(notice, 'info', 8000);
    shownLoopNotice = notice;
  };

  // --- TAPE ---
  let tapeFace = null;
  async function tape(face) {
    if (face.isBusy()) return null;
    if (audio.taping) {
      if (audio.tapeOwner === CONSOLE_TAPE_OWNER) return fileTake(face);
      status.show(`${CAPTURE_TEXT.headInUse}${audio.tapeOwner === 'bench' ? CAPTURE_TEXT.benchTaking : CAPTURE_TEXT.otherTaking}`, 'error');
      return null;
    }
    // The take is of the field: at standby it comes up first, whether or not it played before.
    if (!audio.engaged || !audio.nodes) deps.ensureEngaged();
    if (!audio.startTape(CONSOLE_TAPE_OWNER)) {
      status.show(CAPTURE_TEXT.headInUse, 'error');
      return null;
    }
    tapeFace = face;
    face.label(CAPTURE_TEXT.taping);
    face.taping(true);
    changed();
    return null;
  }

  const rest = (face, ms) => setTimer(() => {
    face.label(CAPTURE_TEXT.tape);
    face.setBusy(false);
  }, ms);

  // `why`: a notice the receipt follows (the tape's cap).
  async function fileTake(face, why = '') {
    face.setBusy(true);
    const buffer = await audio.endTape();
    face.taping(false);
    changed();
    const lead = why ? `${why} · ` : '';
    if (!buffer || isSilentTake(buffer)) {
      face.label(CAPTURE_TEXT.empty);
      status.show(`${lead}${buffer ? CAPTURE_TEXT.silent : CAPTURE_TEXT.noTape}`, 'info', 5000);
      rest(face, 2600);
      return null;
    }
    face.label(CAPTURE_TEXT.filing);
    let saved = null;
    try {
      const name = takeName(now());
      saved = await platform.deliver(deps.encodeWav(buffer), name, 'audio/wav', 'recordings');
      face.label(CAPTURE_TEXT.filed);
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
      face.label(CAPTURE_TEXT.failed);
      status.showError(error, CAPTURE_TEXT.tapeFailure);
    }
    rest(face, 3200);
    return saved;
  }

  // The tape's cap ends a console take: filed at once, the cap named on the status line. A hook
  // set before this one (the bench's) still hears it.
  const earlierTapeHook = typeof audio.onTapeFull === 'function' ? audio.onTapeFull : null;
  audio.onTapeFull = (notice) => {
    const face = pageTape() || tapeFace;
    if (audio.tapeOwner === CONSOLE_TAPE_OWNER && face) fileTake(face, notice).catch(() => {});
    if (earlierTapeHook) earlierTapeHook(notice);
  };

  // --- SAVE and STEMS: the printing; the view holds each button's render lock ---
  let receipts = [];
  function showReceipt(text) {
    const t = nowMs();
    receipts = [...receipts.filter((r) => t - r.at < RECEIPT_HOLD_MS), { text, at: t }];
    const earlier = receipts.slice(0, -1).map((r) => r.text).reverse();
    if (earlier.length) status.show(text, 'ok', RECEIPT_HOLD_MS, { detail: earlier.join(' · ') });
    else status.show(text, 'ok');
  }

  async function printMix() {
    const name = mixName(now());
    const buffer = await deps.render.renderMix(deps.captureRecipe());
    const saved = await platform.deliver(deps.encodeWav(buffer), name, 'audio/wav', 'exports');
    showReceipt(receipt(saved, name));
    return saved;
  }

  async function printStems() {
    const name = stemsName(now());
    const bytes = await deps.render.stemsArchive(deps.captureRecipe());
    const saved = await platform.deliver(bytes, name, 'application/zip', 'exports');
    showReceipt(receipt(saved, name));
    return saved;
  }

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
    live();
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
  function clearHoldStart() {
    if (holdTimer !== null || (audio.looperCount === 0 && !audio.looperRecording)) return false;
    holding(true);
    status.show(CAPTURE_TEXT.holding, 'info', 1300);
    holdTimer = setTimer(() => {
      holdTimer = null;
      holding(false);
      freezeClear();
      status.show(CAPTURE_TEXT.cleared, 'ok', 2200);
    }, CLEAR_HOLD_MS);
    return true;
  }
  function clearHoldCancel() {
    if (holdTimer === null) return false;
    clearTimer(holdTimer);
    holdTimer = null;
    holding(false);
    status.show(CAPTURE_TEXT.cancelled, 'info', 1400);
    return true;
  }

  const footswitch = { arm: freezeArm, undo: freezeUndo, 'clear-hold': clearHoldStart };
  /** Runs a footswitch act named by `footswitchAct`. */
  const runFootswitch = (act) => footswitch[act]?.();

  audio.onLooperChange = after;

  return {
    tape, fileTake, printMix, printStems, pulseDefined,
    freezeArm, freezeUndo, freezeClear, setFreezeMode, setFreezeMonitor, setFreezeRoom, setFreezeTapePitch, setFreezeLevel,
    clearHoldStart, clearHoldCancel, runFootswitch,
    /** True while CLEAR ALL is being held. */
    get holding() { return holdTimer !== null; },
  };
}
