// The state engine on the page: the ADAPTIVE control cycles its mode, the camera stream runs
// exactly while it is on, every frame feeds it the field's own amplitude and coherence, and
// in the adaptive mode only its bias steers the room. The state strip shows its readout.
import { cameraTrouble } from './camera-trouble.js';
import { el } from '../../util/element.js';

const STRIP_KEY = 'rararevi.stateStripPos';
const TIPS = Object.freeze({
  refused: 'camera refused — sensing from the field only',
  missing: 'no camera found — sensing from the field only',
  busy: 'camera busy — another program is using it; sensing from the field only',
  lost: 'camera lost — sensing from the field only',
});
const NUDGE_EVERY = 3;
const READOUT_EVERY = 6;
const READOUTS = [['DEPTH', 'ro-depth'], ['DRIFT', 'ro-drift'], ['CONFIDENCE', 'ro-state'], ['STEER', 'ro-steer']];

function buildStrip(doc) {
  const strip = el(doc, 'div', { id: 'state-strip', className: 'state-strip' });
  strip.hidden = true;
  strip.append(el(doc, 'span', { className: 'state-dot', 'aria-hidden': 'true' }), el(doc, 'span', { className: 'state-label' }, 'STATE ENGINE'));
  for (const [key, id] of READOUTS) {
    const cell = el(doc, 'span', { className: 'state-ro' });
    cell.append(el(doc, 'span', { className: 'state-key' }, key), el(doc, 'span', { className: 'state-value', id }, '—'));
    strip.append(cell);
  }
  doc.body.append(strip);
  return strip;
}

const MARGIN = 4;
const INSET = 14;

/**
 * Makes a fixed strip draggable; its place is kept under `storeKey` as {left, top} px. A
 * stored place is applied when the strip has a size (`show()`, called once it is visible, and
 * on every resize), so it is clamped against its real width; with no stored place it sits at
 * the top left of `home()` (the aperture's box), clear of the control rail.
 */
function makeStripDraggable(strip, storeKey, { win, storage, home = () => null }) {
  strip.classList.add('draggable');
  const place = (left, top) => {
    const maxL = win.innerWidth - strip.offsetWidth - MARGIN;
    const maxT = win.innerHeight - strip.offsetHeight - MARGIN;
    const l = Math.max(MARGIN, Math.min(maxL, left));
    const t = Math.max(MARGIN, Math.min(maxT, top));
    strip.style.left = `${l}px`;
    strip.style.top = `${t}px`;
    strip.style.right = 'auto';
    return { left: l, top: t };
  };
  const stored = () => {
    try {
      const at = JSON.parse(storage ? storage.getItem(storeKey) : 'null');
      return at && Number.isFinite(at.left) && Number.isFinite(at.top) ? at : null;
    } catch {
      return null;
    }
  };
  let dragged = null;
  const show = () => {
    if (strip.hidden || !(strip.offsetWidth > 0)) return null;
    const at = dragged || stored();
    if (at) return place(at.left, at.top);
    const box = home();
    if (!box) return null;
    return place(box.left + INSET, box.top + INSET);
  };
  if (win) win.addEventListener('resize', () => show());
  let drag = null;
  strip.addEventListener('pointerdown', (e) => {
    const box = strip.getBoundingClientRect();
    drag = { dx: e.clientX - box.left, dy: e.clientY - box.top, at: null };
    try { strip.setPointerCapture(e.pointerId); } catch {}
    strip.classList.add('dragging');
  });
  strip.addEventListener('pointermove', (e) => {
    if (drag) drag.at = place(e.clientX - drag.dx, e.clientY - drag.dy);
  });
  const end = () => {
    if (!drag) return;
    const at = drag.at;
    drag = null;
    strip.classList.remove('dragging');
    if (at) {
      dragged = at;
      try { storage.setItem(storeKey, JSON.stringify(at)); } catch {}
    }
  };
  strip.addEventListener('pointerup', end);
  strip.addEventListener('pointercancel', end);
  return { place, show };
}

/**
 * deps: doc, win, storage, stateEngine, audio, breath, seance (the séance engine),
 * makeReading() → a Reading. The ADAPTIVE control is the element `adaptive`.
 */
export function mountStateDesk(deps) {
  const { doc, win, stateEngine, audio, breath, seance } = deps;
  const strip = doc.getElementById('state-strip') || buildStrip(doc);
  const $ = (id) => doc.getElementById(id);
  let handle = null;
  let requesting = false;
  let nudge = 0;
  let frames = 0;
  const home = () => {
    const frame = $('aperture-frame');
    return frame ? frame.getBoundingClientRect() : null;
  };
  const drag = win ? makeStripDraggable(strip, STRIP_KEY, { win, storage: deps.storage, home }) : null;

  const tip = (text) => {
    const ro = $('ro-state');
    if (ro) ro.title = text;
  };

  // Whatever is not the adaptive mode hands the room back to identity at once.
  function release() {
    audio.setAdaptiveGain(1);
    audio.setAdaptiveAperture(1);
    seance.setBias(null);
  }

  function sync() {
    const button = $('adaptive');
    const mode = stateEngine.mode;
    if (button) {
      button.textContent = mode === 'passive' ? 'ADAPTIVE · OFF' : `ADAPTIVE · ${mode.toUpperCase()}`;
      button.classList.toggle('confirm', mode === 'adaptive');
      button.classList.toggle('watching', mode === 'research');
      button.setAttribute('aria-pressed', String(mode !== 'passive'));
    }
    const wasHidden = strip.hidden;
    strip.hidden = !stateEngine.on;
    if (wasHidden && !strip.hidden && drag) drag.show();
    if (!stateEngine.adapting) release();
  }

  const media = () => deps.media || (globalThis.navigator && globalThis.navigator.mediaDevices);

  async function startSensor() {
    if (handle || requesting) return;
    requesting = true;
    let h = null;
    let lost = null;
    // A camera that goes away is a lost sensor: the confidence falls back to the field's own.
    const onLost = async (error) => {
      lost = error;
      if (h === null || handle !== h) return;
      handle = null;
      stateEngine.sensorLost();
      tip(TIPS[await cameraTrouble(error, media())]);
    };
    try {
      const reading = deps.makeReading();
      h = await reading.stream({
        window: 14, everyMs: 1000,
        onFeatures: (f) => { if (handle === h) stateEngine.pushSensor(f); },
        onStatus: (line) => { if (handle === h) tip(line); },
        onLost,
      });
      if (!stateEngine.on) h.stop();
      else if (lost) {
        stateEngine.sensorLost();
        tip(TIPS[await cameraTrouble(lost, media())]);
      } else handle = h;
    } catch (error) {
      stateEngine.sensorLost();
      tip(TIPS[await cameraTrouble(error, media())]);
    } finally {
      requesting = false;
    }
  }

  function stopSensor() {
    if (handle) handle.stop();
    handle = null;
    stateEngine.sensorLost();
  }

  function cycle() {
    stateEngine.cycleMode();
    if (stateEngine.on) startSensor();
    else stopSensor();
    sync();
  }

  function refresh() {
    const r = stateEngine.readout();
    const set = (id, text) => {
      const e = $(id);
      if (e && e.textContent !== text) e.textContent = text;
    };
    set('ro-depth', String(r.depth));
    set('ro-drift', String(r.drift));
    set('ro-state', `${r.confidence}%`);
    set('ro-steer', stateEngine.adapting ? `${r.steer}%` : 'OBSERVE');
  }

  function drive(dt) {
    if (!stateEngine.on) return;
    const c = audio.coherence();
    stateEngine.pushAudio({ amp: audio.amp, coherence: c ? c.coherence : null, engaged: audio.engaged });
    const bias = stateEngine.update(dt);
    if (stateEngine.adapting) {
      audio.setAdaptiveGain(bias.gain);
      audio.setAdaptiveAperture(bias.cutoffMul);
      if (seance.active) seance.setBias({ exhaleMul: bias.exhaleMul, cutoffMul: bias.cutoffMul });
      else if (bias.targetCycle !== null) {
        nudge += dt;
        if (nudge >= NUDGE_EVERY) {
          nudge = 0;
          const T = bias.targetCycle;
          breath.setRatio(breath.inhale + (0.4 * T - breath.inhale) * 0.25, breath.hold, breath.exhale + (0.6 * T - breath.exhale) * 0.25);
        }
      }
    }
    frames += 1;
    if (frames % READOUT_EVERY === 0) refresh();
  }

  // The control may be drawn after the desk (the CAPTURE drawer is built later): one listener
  // on the document serves whichever ADAPTIVE the page holds.
  const onClick = (e) => {
    const t = e.target;
    if (t && typeof t.closest === 'function' && t.closest('#adaptive')) cycle();
  };
  doc.addEventListener('click', onClick);
  const bind = () => sync();
  bind();
  // A page that hides ends the state engine: no camera and no mode left claiming to steer.
  const end = () => {
    if (stateEngine.on) stateEngine.setMode('passive');
    stopSensor();
    sync();
  };
  if (win) {
    win.addEventListener('pagehide', end);
    win.addEventListener('beforeunload', end);
  }
  if (doc) doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') end(); });

  return { cycle, sync, startSensor, stopSensor, drive, refresh, bind, get sensing() { return handle !== null; } };
}
