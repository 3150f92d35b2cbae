// The séance desk of the instrument page: one object for the page's life that holds the
// choice of protocol, duration and the last reading, takes the 24 s reading in its drawer,
// and begins or ends the séance. The bench's SÉANCE section is its one set of controls, drawn
// over it; ADAPTIVE lives in the CAPTURE drawer's STATE ENGINE row:
//
//   seanceCtl.state       {protocolId, minutes, vector}   (the recipe's `seance` key)
//   seanceCtl.engine      the séance engine: `active`, `status()`
//   seanceCtl.takeReading()   the reading (asynchronous; resolves when the drawer is done)
//   seanceCtl.toggle()        begin the composed séance, or end the running one
//   seanceCtl.start(id, m)    a catalogue séance: the desk takes protocol and minutes, the engine begins
//   seanceCtl.start(id, m, {staged})   a staged one: the desk shows it, and BEGIN launches it by `staged()`
//   seanceCtl.setProtocol(id), seanceCtl.setMinutes(m)   checked setters for the controls
//   seanceCtl.compose()   the plan the desk would begin now
//   seanceCtl.readingLine()   the reading as the bench shows it
//
// The page steps it with `update(dt)` once per frame (in place of the engine's own update),
// so a séance that ends by itself also hands the transport back.
import { composeSeance, UNREAD, PROTOCOLS } from '../../composition/seance.js';
import { Reading, CANCELLED } from '../../composition/reading.js';
import { cameraTrouble } from './camera-trouble.js';
import { SEANCE_MINUTES } from '../recipe.js';
import { mountStateDesk } from './state-engine-desk.js';
import { seanceReadingLine } from '../../controls/bench/bench-math.js';
import { el as element } from '../../util/element.js';

const READ_SECONDS = 24;
const SCAN_TEXT = Object.freeze({
  title: 'THE READING',
  note: 'the camera measures — motility, light, warmth, respiration. a measurement, not a diagnosis. nothing recorded, nothing leaves this machine.',
  requesting: 'requesting the camera…',
  dismissed: 'READING DISMISSED',
  refused: 'CAMERA REFUSED — the séance will run on the neutral vector',
  missing: 'NO CAMERA FOUND — the séance will run on the neutral vector',
  busy: 'CAMERA BUSY — another program is using it; the séance will run on the neutral vector',
  lost: 'CAMERA LOST — it went away during the reading; the séance will run on the neutral vector',
  dismiss: 'DISMISS',
});
const NEUTRAL_TAIL = 'the séance will run on the neutral vector';
const CLOSE_AFTER_READ_MS = 1600;
const CLOSE_AFTER_FAIL_MS = 1800;

/** "READ · MOT 0.12 · LUX 0.40 · RESP 15/min (conf 0.62)", or with "RESP unresolved". */
export function readStatus(v) {
  const resp = v.respiration === null || v.respiration === undefined
    ? 'RESP unresolved' : `RESP ${v.respiration}/min (conf ${Number(v.respConfidence).toFixed(2)})`;
  return `READ · MOT ${Number(v.motility).toFixed(2)} · LUX ${Number(v.lux).toFixed(2)} · ${resp}`;
}

/**
 * A failed reading's line: the séance runs on the neutral vector only when the desk holds no
 * earlier reading; with one, it says so and shows it.
 */
export function failureLine(text, held) {
  if (!held || typeof held !== 'object') return text;
  return text.replace(NEUTRAL_TAIL, `the séance will run on the earlier reading (${seanceReadingLine(held)})`);
}

/** The reading line of the SÉANCE controls: the bench's own, so the two never differ. */
export const readingLine = seanceReadingLine;

function buildDrawer(doc) {
  const el = (tag, cls, text) => element(doc, tag, cls ? { className: cls } : {}, text);
  const drawer = element(doc, 'div', { id: 'scan-drawer', className: 'scan-drawer', role: 'dialog', 'aria-label': SCAN_TEXT.title });
  drawer.hidden = true;
  const panel = el('div', 'scan-panel');
  const canvas = el('canvas', 'scan-canvas');
  canvas.id = 'scan-canvas';
  canvas.width = 460;
  canvas.height = 330;
  const status = el('div', 'scan-status', SCAN_TEXT.requesting);
  status.id = 'scan-status';
  status.setAttribute('role', 'status');
  const cancel = el('button', 'scan-cancel', SCAN_TEXT.dismiss);
  cancel.id = 'scan-cancel';
  cancel.type = 'button';
  panel.append(el('div', 'scan-title', SCAN_TEXT.title), el('p', 'scan-note', SCAN_TEXT.note), canvas, status, cancel);
  drawer.append(panel);
  doc.body.append(drawer);
  return { drawer, canvas, status, cancel };
}

/**
 * The desk object. deps: engine (SeanceEngine), makeReading() → a Reading (a camera reading
 * by default), onTransport()
 * (the page shows the engine's state), markSessionStart(), rebuild() (the bench), doc, win,
 * setTimer(fn, ms).
 */
export function createSeanceDesk(deps) {
  const { engine } = deps;
  const makeReading = deps.makeReading || (() => new Reading());
  const setTimer = deps.setTimer || ((fn, ms) => setTimeout(fn, ms));
  const media = () => deps.media || (globalThis.navigator && globalThis.navigator.mediaDevices);
  let drawerParts = null;
  let pending = null;
  let runs = 0; // the reading that owns the drawer; a dismissed one only finishes its own work
  let wasActive = false;
  let launchStaged = null; // a staged catalogue séance's launch, while it is staged

  const ctl = {
    state: { protocolId: PROTOCOLS[0].id, minutes: 20, vector: null },
    engine,
    stateDesk: null,

    setProtocol(id) {
      if (PROTOCOLS.some((p) => p.id === id)) ctl.state.protocolId = id;
    },

    setMinutes(m) {
      if (SEANCE_MINUTES.includes(m)) ctl.state.minutes = m;
    },

    compose() {
      return composeSeance(ctl.state.protocolId, ctl.state.minutes, ctl.state.vector || UNREAD);
    },

    readingLine() { return readingLine(ctl.state.vector); },

    toggle() {
      // A staged composition the desk still shows begins as its own ENGAGE would, so it is the
      // field that is named; a protocol or duration chosen since is the operator's own séance.
      const staged = launchStaged && launchStaged.protocolId === ctl.state.protocolId
        && launchStaged.minutes === ctl.state.minutes ? launchStaged.launch : null;
      launchStaged = null;
      if (engine.active) engine.end();
      else if (!(staged && staged())) {
        engine.begin(ctl.compose());
        if (deps.markSessionStart) deps.markSessionStart();
      }
      wasActive = engine.active;
      if (deps.onTransport) deps.onTransport();
    },

    /**
     * A catalogue séance: the desk takes its protocol and minutes and the engine begins the plan.
     * Staged (`staged`: its launch, true when it launched), the desk shows it and waits.
     */
    start(protocolId, minutes, { staged = null } = {}) {
      if (typeof staged === 'function') {
        ctl.setProtocol(protocolId);
        ctl.setMinutes(minutes);
        launchStaged = { protocolId: ctl.state.protocolId, minutes: ctl.state.minutes, launch: staged };
        if (deps.rebuild) deps.rebuild();
        return;
      }
      ctl.state.protocolId = protocolId;
      ctl.state.minutes = minutes;
      launchStaged = null;
      engine.begin(ctl.compose());
    },

    update(dt) {
      engine.update(dt);
      if (wasActive && !engine.active && deps.onTransport) deps.onTransport();
      wasActive = engine.active;
    },

    takeReading() {
      if (pending) return pending;
      const current = runReading().finally(() => { if (pending === current) pending = null; });
      pending = current;
      return current;
    },

    /** Cancels a reading in progress (the page is leaving). */
    cancelReading() {
      if (drawerParts) drawerParts.drawer.hidden = true;
    },

    mount({ storage = null, audio, breath, stateEngine }) {
      ctl.stateDesk = mountStateDesk({ doc: deps.doc, win: deps.win, storage, stateEngine, audio, breath, seance: engine, makeReading, media: deps.media });
      if (deps.win) deps.win.addEventListener('pagehide', () => ctl.cancelReading());
      return ctl;
    },
  };

  async function runReading() {
    const doc = deps.doc;
    if (!drawerParts) {
      drawerParts = buildDrawer(doc);
      drawerParts.cancel.addEventListener('click', () => { drawerParts.drawer.hidden = true; });
    }
    const { drawer, canvas, status } = drawerParts;
    const run = ++runs;
    const mine = () => run === runs;
    let dismissed = false;
    // DISMISS lets this reading go at once: a new READ ROOM opens a new one.
    const onDismiss = () => {
      dismissed = true;
      if (mine()) pending = null;
    };
    drawerParts.cancel.addEventListener('click', onDismiss, { once: true });
    status.textContent = SCAN_TEXT.requesting;
    drawer.hidden = false;
    const show = (text) => { if (mine() && !dismissed) status.textContent = text; };
    const close = () => { if (mine()) drawer.hidden = true; };
    const reading = makeReading();
    try {
      const vector = await reading.take({
        canvas, seconds: deps.readSeconds || READ_SECONDS,
        onStatus: show,
        isCancelled: () => dismissed || !mine() || drawer.hidden,
      });
      ctl.state.vector = vector;
      show(readStatus(vector));
      await new Promise((resolve) => { setTimer(resolve, CLOSE_AFTER_READ_MS); });
      close();
      if (deps.rebuild) deps.rebuild();
      return vector;
    } catch (error) {
      const cancelled = dismissed || !mine() || drawer.hidden || (error && error.message === CANCELLED);
      let text = SCAN_TEXT.dismissed;
      if (!cancelled) text = failureLine(SCAN_TEXT[await cameraTrouble(error, media())], ctl.state.vector);
      if (mine()) status.textContent = text;
      await new Promise((resolve) => { setTimer(resolve, CLOSE_AFTER_FAIL_MS); });
      close();
      return null;
    } finally {
      drawerParts.cancel.removeEventListener('click', onDismiss);
      reading.close();
    }
  }

  return ctl;
}
