// The page's one transient status line: at most one message, one hide timer.
import { normaliseNativeError } from '../../foundation/platform/platform.js';

const HOLD_DEFAULT = 4200;
const HOLD_ERROR = 7000;
// From the control rail's left edge: the grip and the aperture's corner mark.
const RAIL_CLEAR = 32;

function optionsOf(opts) {
  if (!opts || typeof opts !== 'object') return { detail: null, actions: [] };
  if ('detail' in opts || Array.isArray(opts.actions)) {
    return { detail: opts.detail ?? null, actions: Array.isArray(opts.actions) ? opts.actions : [] };
  }
  return { detail: null, actions: [opts] };
}

/** The status line over an element (or none: every call then does nothing). */
export function createStatusLine(el, { setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  let timer = null;
  const cancel = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
  };
  const hide = () => {
    cancel();
    if (el) el.hidden = true;
  };

  // Over the aperture's top right, clear of the control rail's heading and its corner mark;
  // where no rail shows (OBSERVE) the sheet's place holds.
  function place(doc) {
    const rail = doc.getElementById('control-rail');
    const box = rail ? rail.getBoundingClientRect() : null;
    const win = doc.defaultView;
    el.style.right = box && box.width > 0 && win ? `${Math.max(18, Math.round(win.innerWidth - box.left + RAIL_CLEAR))}px` : '';
  }

  function show(message, kind = 'info', hold = HOLD_DEFAULT, opts) {
    if (!el) return;
    const doc = el.ownerDocument;
    const { detail, actions } = optionsOf(opts);
    el.replaceChildren(doc.createTextNode(String(message ?? '')));
    if (detail !== null && detail !== undefined && detail !== '') {
      const d = doc.createElement('span');
      d.className = 'ds-detail';
      d.textContent = String(detail);
      el.appendChild(d);
    }
    for (const action of actions) {
      if (!action || !action.label) continue;
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'ds-action';
      b.textContent = String(action.label);
      b.addEventListener('click', () => {
        try {
          if (typeof action.onClick === 'function') action.onClick();
        } catch {}
        if (action.dismiss !== false) hide();
      });
      el.appendChild(b);
    }
    el.dataset.kind = kind;
    place(doc);
    el.hidden = false;
    cancel();
    if (hold !== 0) timer = setTimer(hide, hold);
  }

  function showError(error, fallback) {
    const { message } = normaliseNativeError(error, fallback);
    show(message || fallback, 'error', HOLD_ERROR);
  }

  return { show, showError, hide };
}
