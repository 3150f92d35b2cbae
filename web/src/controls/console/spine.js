// The console along the bottom of the instrument page: what is set, as opposed to the masthead,
// which measures. Each block but STATE opens a drawer upward, at most one at a time; the
// blocks' readouts are rewritten from the engine, each only when its text or its cell changed.
import { PLAYED } from '../../audio/input/played.js';
import { instrumentsForProfile } from '../../foundation/profile.js';
import { fit, fitTranspose } from './fit.js';
import { playedForms, pulseForms, transposeText, mixForms, captureState, captureForms, freezeStateText, cycleFill } from './readouts.js';
import { buildPlayedDrawer, buildPulseDrawer, buildTuneDrawer, buildMixDrawer } from './drawers.js';
import { setText } from '../../util/element.js';
import { linkStyleSheet } from '../../util/style-sheet.js';

const DRAWERS = Object.freeze(['played', 'pulse', 'tune', 'mix', 'capture']);
const EDGE = 8;

const isTypingTarget = (t) => Boolean(t && (/^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName || '') || t.isContentEditable));

/**
 * Mounts the console on the page's static markup. deps: {audio, suite, play, nudgeCarrier,
 * applyTune, setCarrier, updateCarrierReadout} and, optionally, `openBenchPage(id)` (turns the
 * bench), `instruments` (the played instruments the profile offers) and `doc`.
 * Answers {refresh, closeDrawers, openDrawer, openName}.
 */
export function mountSpine(deps) {
  const {
    audio, suite, play, nudgeCarrier, applyTune, setCarrier,
    openBenchPage = () => {},
    instruments = instrumentsForProfile(PLAYED),
    doc = globalThis.document,
  } = deps;
  const $ = (id) => doc.getElementById(id);
  const win = doc.defaultView;
  linkStyleSheet(doc, 'spine-sheet', new URL('./spine.css', import.meta.url));

  const blocks = new Map();
  const drawers = new Map();
  for (const name of DRAWERS) {
    const block = doc.querySelector(`.spine-block[data-drawer="${name}"]`);
    const drawer = $(`${name}-drawer`);
    if (block) blocks.set(name, block);
    if (drawer) {
      drawer.hidden = true;
      drawers.set(name, drawer);
    }
  }
  let open = null;

  const refresh = () => refreshBlocks();
  const ctx = { doc, audio, suite, play, instruments, refresh, nudgeCarrier, applyTune, setCarrier };
  const contents = new Map();
  const builders = {
    played: buildPlayedDrawer,
    pulse: buildPulseDrawer,
    tune: buildTuneDrawer,
    mix: (root, c) => buildMixDrawer(root, {
      ...c,
      openPlayed: () => openDrawer('played'),
      openFieldPage: () => {
        closeDrawers();
        openBenchPage('field');
      },
    }),
  };
  for (const [name, build] of Object.entries(builders)) {
    const drawer = drawers.get(name);
    if (!drawer) continue;
    drawer.replaceChildren();
    contents.set(name, build(drawer, ctx));
  }

  function syncAll() {
    for (const c of contents.values()) c.sync();
  }

  function show(name, on) {
    const block = blocks.get(name);
    const drawer = drawers.get(name);
    if (block) block.setAttribute('aria-expanded', on ? 'true' : 'false');
    if (!drawer) return;
    drawer.hidden = !on;
    if (on) keepInView(drawer);
  }

  // A drawer never runs past the window's right edge, whichever cell it opens from.
  function keepInView(drawer) {
    if (drawer.classList.contains('spine-drawer-wide')) return;
    drawer.style.left = '';
    const width = win ? win.innerWidth : 0;
    const r = drawer.getBoundingClientRect();
    if (width && r.right > width - EDGE) drawer.style.left = `${Math.round(width - EDGE - r.right)}px`;
  }

  /** Closes every open drawer; true when one was open. */
  function closeDrawers() {
    const was = open;
    for (const name of DRAWERS) show(name, false);
    open = null;
    return was !== null;
  }

  /** Opens one drawer (closing the others) and re-synchronises every drawer's contents. */
  function openDrawer(name) {
    closeDrawers();
    if (!blocks.has(name) && !drawers.has(name)) return;
    open = name;
    syncAll();
    show(name, true);
  }

  function toggle(name) {
    if (open === name) closeDrawers();
    else openDrawer(name);
  }

  for (const [name, block] of blocks) block.addEventListener('click', () => toggle(name));
  // A press anywhere outside a console cell closes the drawers; a press inside a drawer is inside.
  doc.addEventListener('pointerdown', (e) => {
    if (open === null) return;
    const t = e.target;
    if (t && typeof t.closest === 'function' && t.closest('.spine-cell')) return;
    closeDrawers();
  }, true);
  // Escape from a slider in a drawer: the page's key handlers leave inputs alone, so the
  // drawer closes here and the focus returns to its block.
  for (const [name, drawer] of drawers) {
    drawer.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape' || !isTypingTarget(e.target) || open !== name) return;
      e.preventDefault();
      closeDrawers();
      const block = blocks.get(name);
      if (block) block.focus();
    });
  }

  const playedValue = $('spine-played-value');
  const pulseValue = $('spine-pulse-value');
  const tuneValue = $('ro-carrier') ? $('ro-carrier').parentElement : null;
  const transpose = $('spine-transpose');
  const mixValue = $('spine-mix-value');
  const captureValue = $('spine-capture-value');
  const captureBlock = blocks.get('capture');
  const cycleBar = $('spine-cycle');
  const cycleBarFill = $('spine-cycle-fill');
  let lastFill = null;

  function taping() {
    const tape = $('tape');
    return tape ? tape.classList.contains('taping') : Boolean(audio.taping);
  }

  // The SAVE and STEMS buttons' render lock marks them while their print runs.
  const printing = () => ['save-mix', 'save-stems'].some((id) => $(id)?.dataset.printing === '1');

  function refreshBlocks() {
    if (playedValue && play) fit(playedValue, playedForms(play.current(), play.mode()));
    if (pulseValue) fit(pulseValue, pulseForms(suite));
    fitTranspose(tuneValue, transpose, ` · ${transposeText(audio.masterTune)}`);
    if (mixValue) fit(mixValue, mixForms(audio));
    const cap = captureState(audio, taping(), printing());
    if (captureValue) fit(captureValue, captureForms(cap));
    const recording = cap.capturing || cap.taping;
    if (captureBlock && captureBlock.classList.contains('recording') !== recording) captureBlock.classList.toggle('recording', recording);
    const state = $('freeze-state-v');
    if (state) {
      setText(state, freezeStateText(cap));
      if (state.classList.contains('live') !== cap.capturing) state.classList.toggle('live', cap.capturing);
    }
    if (cycleBar) {
      const fill = cap.layers > 0 ? cycleFill(audio.looperLayers()) : null;
      cycleBar.hidden = fill === null;
      if (fill !== null && cycleBarFill && lastFill !== fill) {
        cycleBarFill.style.width = fill;
        lastFill = fill;
      }
    }
    if (open && contents.has(open)) contents.get(open).live();
  }

  refreshBlocks();
  return {
    refresh: refreshBlocks,
    closeDrawers,
    openDrawer,
    get openName() { return open; },
  };
}
