// Capture and export on the instrument page: TAPE (the live take into Recordings), SAVE (one
// rendered loop into Exports), STEMS (each stem, the mix and a signed plate in one archive),
// FREEZE and its laws, the held CLEAR ALL and the footswitch keys. What is taped, printed and
// frozen is the capture state's; the drawer's contents are built by the capture drawer module;
// this module wires the page's buttons and keys to the state.
import { buildCaptureDrawer } from '../../controls/capture/capture-drawer.js';
import { createRenderLock, renderFailureLine } from './render-lock.js';
import { createCaptureState, footswitchAct, releasesClearHold } from './capture-state.js';
import { linkStyleSheet } from '../../util/style-sheet.js';
import { isTextTarget } from '../shell/keys.js';

/** A TAPE button as the capture state sees it: busy while it files, its label, its taping look. */
const tapeFace = (btn) => ({
  isBusy: () => btn.dataset.busy === '1',
  setBusy: (on) => {
    if (on) btn.dataset.busy = '1';
    else delete btn.dataset.busy;
  },
  label: (text) => { btn.textContent = text; },
  taping: (on) => btn.classList.toggle('taping', on),
});

/**
 * deps: {doc, win, root (the drawer element), audio, suite, captureRecipe, ensureEngaged(),
 * status {show, showError}, platform {deliver, isDesktop, revealInFileManager},
 * render {renderMix, stemsArchive}, encodeWav, changed() (the console's refresh), now(),
 * setTimer, clearTimer, nowMs() (the receipts' clock), mark(btn), openBank(), filePlate(btn),
 * loadPlate(), catalogueHref()}.
 */
export function mountCapture(deps) {
  const { doc, win, audio, status } = deps;
  const setTimer = deps.setTimer || ((fn, ms) => win.setTimeout(fn, ms));
  const clearTimer = deps.clearTimer || ((t) => win.clearTimeout(t));
  const closeDrawer = () => { if (deps.closeDrawer) deps.closeDrawer(); };
  const withRenderLock = createRenderLock({
    setTimer, onError: (error) => status.showError(renderFailureLine(error)), changed: () => { if (deps.changed) deps.changed(); },
  });
  let drawer = null;

  function refreshLoopUi() {
    if (drawer) drawer.live();
  }
  const clearButton = () => doc.getElementById('loop-clear');
  const capture = createCaptureState({
    audio, suite: deps.suite, status, platform: deps.platform, render: deps.render, encodeWav: deps.encodeWav,
    captureRecipe: deps.captureRecipe, ensureEngaged: () => deps.ensureEngaged(), changed: deps.changed,
    setTimer, clearTimer, now: deps.now, nowMs: deps.nowMs,
    pageTape: () => {
      const own = doc.getElementById('tape');
      return own ? tapeFace(own) : null;
    },
    on: {
      live: refreshLoopUi,
      holding: (on) => clearButton()?.classList.toggle('holding', on),
    },
  });
  const { pulseDefined, freezeArm, freezeUndo, freezeClear, setFreezeMode, setFreezeMonitor, setFreezeRoom, setFreezeTapePitch, setFreezeLevel, clearHoldStart, clearHoldCancel } = capture;

  const tape = (btn) => capture.tape(tapeFace(btn));
  const saveMix = (btn) => withRenderLock(btn, () => capture.printMix());
  const saveStems = (btn) => withRenderLock(btn, () => capture.printStems());

  function onKeyDown(e) {
    const act = footswitchAct(e, isTextTarget(e.target));
    if (!act) return;
    e.preventDefault();
    capture.runFootswitch(act);
  }
  function onKeyUp(e) {
    if (releasesClearHold(e)) clearHoldCancel();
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
