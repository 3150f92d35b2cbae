// The two resizable rails beside the aperture and the workspace-depth toggle. Widths and the
// depth are remembered; a storage failure leaves the choice in force for the run.

const RAIL_KEY = 'rararevi.railWidth';
export const LENS_RAIL_KEY = 'rararevi.lensRailWidth';
export const DEPTH_KEY = 'rararevi.workspaceDepth';
const RAIL_MIN = 220;
const RAIL_MAX = 640;
const LENS_RAIL_MIN = 128;
const LENS_RAIL_MAX = 360;
const LENS_RAIL_DEFAULT = 168;

const read = (storage, key) => {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
};
const write = (storage, key, value) => {
  try {
    if (storage) storage.setItem(key, String(value));
  } catch {}
};

/** A stored control-rail width, honoured only within 220..640. */
export function storedRailWidth(raw) {
  if (raw === null || raw === undefined || String(raw).trim() === '') return null;
  const n = Number(raw);
  return Number.isFinite(n) && n >= RAIL_MIN && n <= RAIL_MAX ? n : null;
}

/** A stored lens-rail width, clamped to 128..360; absent, empty or not a number gives 168. */
export function storedLensRailWidth(raw) {
  if (raw === null || raw === undefined || String(raw).trim() === '') return LENS_RAIL_DEFAULT;
  const n = Number(raw);
  return Number.isFinite(n) ? Math.min(LENS_RAIL_MAX, Math.max(LENS_RAIL_MIN, n)) : LENS_RAIL_DEFAULT;
}

function dragGrip(grip, { onMove, onEnd }) {
  grip.addEventListener('pointerdown', (e) => {
    if (grip.dataset.inert === 'true') return;
    e.preventDefault();
    try { grip.setPointerCapture(e.pointerId); } catch {}
    grip.classList.add('dragging');
    const move = (ev) => onMove(ev.clientX);
    const up = () => {
      grip.classList.remove('dragging');
      grip.removeEventListener('pointermove', move);
      grip.removeEventListener('pointerup', up);
      grip.removeEventListener('pointercancel', up);
      onEnd();
    };
    grip.addEventListener('pointermove', move);
    grip.addEventListener('pointerup', up);
    grip.addEventListener('pointercancel', up);
  });
}

/** Wires both grips; `resize()` relays the aperture after every change. */
export function mountRails(doc, { storage, resize }) {
  const win = doc.defaultView;
  const rail = doc.getElementById('control-rail');
  const railGrip = doc.getElementById('rail-grip');
  const lensRail = doc.getElementById('lens-rail');
  const lensGrip = doc.getElementById('lens-grip');
  if (rail) {
    const w = storedRailWidth(read(storage, RAIL_KEY));
    if (w !== null) rail.style.flexBasis = `${w}px`;
  }
  if (rail && railGrip) {
    dragGrip(railGrip, {
      onMove: (x) => {
        rail.style.flexBasis = `${Math.min(RAIL_MAX, Math.max(RAIL_MIN, win.innerWidth - x))}px`;
        resize();
      },
      onEnd: () => write(storage, RAIL_KEY, Math.round(rail.getBoundingClientRect().width)),
    });
  }
  let lensWidth = storedLensRailWidth(read(storage, LENS_RAIL_KEY));
  // The width the rail is drawn at: a narrow window's style sheet or the row's shrinking may
  // hold it below the width asked for. While the rail is not laid out, the width asked for.
  const shownWidth = () => {
    const w = lensRail ? lensRail.getBoundingClientRect().width : 0;
    return w > 0 ? Math.round(w) : Math.round(lensWidth);
  };
  // The default width is left to the style sheet, so narrow windows can give up its room.
  // The grip is a focusable separator: it tells assistive technology the width it shows.
  const showLensWidth = () => {
    if (lensRail) lensRail.style.flexBasis = lensWidth === LENS_RAIL_DEFAULT ? '' : `${lensWidth}px`;
    if (lensGrip) {
      const now = shownWidth();
      lensGrip.setAttribute('aria-valuemin', String(LENS_RAIL_MIN));
      lensGrip.setAttribute('aria-valuemax', String(LENS_RAIL_MAX));
      lensGrip.setAttribute('aria-valuenow', String(now));
      lensGrip.setAttribute('aria-valuetext', `${now} px`);
    }
  };
  const setLensWidth = (w, store) => {
    lensWidth = Math.min(LENS_RAIL_MAX, Math.max(LENS_RAIL_MIN, w));
    showLensWidth();
    resize();
    if (store) write(storage, LENS_RAIL_KEY, Math.round(lensWidth));
  };
  showLensWidth();
  if (lensGrip) {
    dragGrip(lensGrip, { onMove: (x) => setLensWidth(x, false), onEnd: () => write(storage, LENS_RAIL_KEY, Math.round(lensWidth)) });
    lensGrip.addEventListener('dblclick', () => setLensWidth(LENS_RAIL_DEFAULT, true));
    lensGrip.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
      e.preventDefault();
      e.stopPropagation();
      // A press that would change nothing drawn stores nothing (no width is pinned at a limit).
      const from = shownWidth();
      const to = Math.min(LENS_RAIL_MAX, Math.max(LENS_RAIL_MIN, from + (e.key === 'ArrowLeft' ? -16 : 16)));
      if (to !== from) setLensWidth(to, true);
    });
  }
  // A window that crosses a narrow-window rule changes the drawn width without a press.
  if (win) win.addEventListener('resize', showLensWidth);
  return { lensWidth: () => lensWidth };
}

/** The workspace-depth toggle, put first in the control rail. */
export function mountDepth(doc, { storage, onChange }) {
  const rail = doc.getElementById('control-rail');
  const grip = doc.getElementById('rail-grip');
  const button = doc.createElement('button');
  button.type = 'button';
  button.id = 'instrument-depth';
  button.className = 'plate-btn';
  if (rail) rail.prepend(button);
  const apply = (on, store) => {
    doc.body.classList.toggle('instrument', on);
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    button.textContent = on ? 'OPEN BENCH' : 'INSTRUMENT';
    button.title = on ? 'Reveal the complete laboratory bench' : 'Show only the controls nearest the active lens';
    if (grip) grip.dataset.inert = on ? 'true' : 'false';
    if (store) write(storage, DEPTH_KEY, on ? 'instrument' : 'bench');
    onChange(on);
  };
  button.addEventListener('click', () => apply(!doc.body.classList.contains('instrument'), true));
  apply(read(storage, DEPTH_KEY) === 'instrument', false);
  return { button, set: (on) => apply(Boolean(on), true), get: () => doc.body.classList.contains('instrument') };
}
