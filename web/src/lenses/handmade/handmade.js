// L·13 HANDMADE: the field played with bare hands in front of the camera. The lens owns the
// camera and the hand-landmark kit only while it is active and the operator has asked for
// them; it senses at most 30 frames per second into the hand grammar, draws the hands one
// camera frame behind, and records a staged start-up diagnosis that can be copied. The camera
// image is never drawn and never leaves the page. This module wires the page to the aperture's
// state and the sensor, and draws each frame.
import { handProtocol } from '../../hands/hand-protocol.js';
import { HandTutor } from '../../hands/hand-tutor.js';
import { HandFollow } from '../../hands/hand-follow.js';
import { formatHandTrackingMetrics, handObservationEnabled } from '../../hands/hand-tracking-clock.js';
import { handDiagnostics } from '../../hands/hand-diagnostics.js';
import { renderHandmade } from './handmade-visuals.js';
import { createHandInference, pageInference } from './inference.js';
import { createHandmadeState, ACT, DETAILS } from './handmade-state.js';
import { createHandSensor } from './handmade-sensor.js';
import { FOOT_LIFT } from '../../hands/hand-navigation.js';

const handTutor = new HandTutor();
const handFollow = new HandFollow();

const CHIP_BAND_EVERY_MS = 500;
// The detail line stands 52 px above the lifted foot and is 9 px high; 4 px more keep it apart.
const DETAIL_ABOVE = 52 - 9;

/** The footer's lift over the chip band of the page `doc` (the aperture's canvas `#aperture`). */
export function chipBandLift(doc) {
  const canvas = doc && typeof doc.getElementById === 'function' ? doc.getElementById('aperture') : null;
  if (!canvas || typeof canvas.getBoundingClientRect !== 'function' || typeof doc.querySelectorAll !== 'function') return FOOT_LIFT;
  const box = canvas.getBoundingClientRect();
  let top = box.bottom;
  for (const el of doc.querySelectorAll('.truth-footer, .lens-caption, .stance')) {
    const r = el.getBoundingClientRect();
    // Only what is shown over the aperture's lower half.
    if (r.width <= 0 || r.height <= 0 || r.bottom <= box.top + box.height / 2 || r.top >= box.bottom || r.right <= box.left || r.left >= box.right) continue;
    top = Math.min(top, r.top);
  }
  return Math.max(FOOT_LIFT, Math.ceil(box.bottom - top - DETAIL_ABOVE));
}

const isMacText = (text) => /mac|iphone|ipad|ipod/i.test(String(text || ''));

function defaultEnv() {
  const g = globalThis;
  return {
    doc: g.document || null,
    win: g.window || null,
    nav: g.navigator || null,
    now: () => g.performance.now(),
    setTimeout: (fn, ms) => g.setTimeout(fn, ms),
    clearTimeout: (id) => g.clearTimeout(id),
    console: g.console,
    search: () => (g.location ? g.location.search : ''),
  };
}

/**
 * A HANDMADE lens over its grammar, tutor, follow, inference and page environment. `kit` runs
 * the given landmark kit on the page's thread instead of the default inference.
 */
export function createHandmadeLens({
  protocol = handProtocol, tutor = handTutor, follow = handFollow, diagnostics = handDiagnostics,
  env = defaultEnv(), kit = null, inference = null,
} = {}) {
  const platformText = env.nav ? `${env.nav.platform || ''} ${env.nav.userAgent || ''}` : '';
  const mac = isMacText(platformText);
  const detector = inference || (kit ? pageInference(kit) : createHandInference({ platformText }));
  const nowSeconds = () => env.now() / 1000;
  const ui = createHandmadeState({ protocol, tutor, follow, seconds: nowSeconds });
  const sensor = createHandSensor({ protocol, diagnostics, inference: detector, env, state: ui, mac });
  const { clock, presentation } = sensor;
  let listening = false;

  const lens = {
    id: 'L·13',
    name: 'HANDMADE',
    measure: 'hands play the field continuously - stations shape one thing at a time',
    provenance: 'measurement',
    get active() { return sensor.active; },
    get status() { return ui.status; },
    get detail() { return ui.detail; },
    observePerformance: false,
    get codexOpen() { return ui.codexOpen; },
    get codexPage() { return ui.codexPage; },
    get ghostOn() { return ui.ghostOn; },
    set ghostOn(v) { ui.ghostOn = v; },
    get sensingMode() { return sensor.mode; },
    /** Where the inference runs: "worker", "page", or null before the first start. */
    get sensingThread() { return sensor.thread; },
    /** The delegate the kit runs on, "GPU" or "CPU", or null before the first start. */
    get sensingDelegate() { return sensor.delegate; },
    get instrumentContext() {
      return protocol.phase === 'playing' && protocol.station ? protocol.station.id : null;
    },
    get trackingPerformance() { return clock.snapshot(env.now()); },
    /** How far the page's chip band lifts the footer and the station strip, as last measured. */
    get footLift() { return ui.footLift; },

    bind(audio, onChange) { protocol.bind(audio, onChange); },

    init() {
      lens.observePerformance = handObservationEnabled(env.search());
      if (listening) return;
      listening = true;
      const { doc, win } = env;
      if (doc && win) {
        // Full screen changes the aperture's size: the page re-measures on resize.
        doc.addEventListener('fullscreenchange', () => win.dispatchEvent(new win.Event('resize')));
        // The camera closes whenever the page is hidden or goes away, not only when the lens is
        // left, and the hands it last saw go with it.
        doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') sensor.leave(); });
        win.addEventListener('pagehide', () => sensor.leave());
      }
    },

    render(ctx, w, h, state) {
      const now = env.now();
      ui.aspect = w / Math.max(1, h);
      measureChipBand(w, h, now);
      clock.noteRender(now);
      const hands = presentation.sample(now);
      const detail = lens.observePerformance ? formatHandTrackingMetrics(clock.snapshot(now)) : ui.detail;
      ui.step(now / 1000);
      renderHandmade(ctx, w, h, state, protocol, ui.status, detail, {
        codexOpen: ui.codexOpen, codexPage: ui.codexPage, tutor, fullscreen: isFullscreen(), ghostOn: ui.ghostOn,
        replayFrame: ui.replayFrame, followFrame: ui.followFrame, presentationHands: hands, footLift: ui.footLift,
      });
    },

    deactivate() {
      sensor.leave();
      ui.leave();
    },

    clearTrace() { ui.clearTrace(); },

    onPointer(type, x, y, w, h) {
      if (type !== 'down') return true;
      perform(ui.press(x, y, w, h, isFullscreen()));
      return true;
    },

    onKey(event) {
      const act = ui.key(event, isFullscreen());
      if (act === ACT.PASS) return false;
      perform(act);
      return true;
    },

    activate: sensor.activate,
    copyDiagnostic,
  };

  // The page's caption, truth chips and stance switch stand over the aperture's foot, higher on
  // a narrow page where the chips wrap: the footer's lowest line keeps clear of the highest of
  // them. Measured on a new size and twice a second, not every frame.
  let measured = { w: 0, h: 0, at: -Infinity };
  function measureChipBand(w, h, now) {
    if (measured.w === w && measured.h === h && now - measured.at < CHIP_BAND_EVERY_MS) return;
    measured = { w, h, at: now };
    ui.footLift = chipBandLift(env.doc);
  }

  function isFullscreen() {
    return Boolean(env.doc && env.doc.fullscreenElement);
  }

  // What a press or key leaves to the page once the aperture's state has changed.
  function perform(act) {
    switch (act) {
      case ACT.SENSOR: if (!sensor.active) sensor.activate(); break;
      case ACT.COPY: copyDiagnostic(); break;
      case ACT.FULLSCREEN: toggleFullscreen(); break;
      case ACT.LEAVE_FULLSCREEN: try { env.doc.exitFullscreen().catch(() => {}); } catch {} break;
      default: break;
    }
  }

  async function copyDiagnostic() {
    const report = diagnostics.report({ status: ui.status });
    try {
      const clip = env.nav && env.nav.clipboard;
      if (!clip || typeof clip.writeText !== 'function') throw new Error('no clipboard');
      await clip.writeText(report);
      ui.detail = DETAILS.COPIED;
    } catch {
      env.console.log(report);
      ui.detail = DETAILS.CLIPBOARD_REFUSED;
    }
  }

  function toggleFullscreen() {
    const { doc } = env;
    if (!doc) return;
    try {
      if (doc.fullscreenElement) doc.exitFullscreen().catch(() => {});
      else {
        const frame = doc.getElementById('aperture-frame');
        if (frame && frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
      }
    } catch {}
  }

  return lens;
}

export const HANDMADE = createHandmadeLens();
