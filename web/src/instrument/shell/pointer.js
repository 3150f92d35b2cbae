// The aperture's pointer: a shaping lens takes it first; otherwise a press leaves a poke.
// The orbital polarity controls speak through the store.
import { WRITERS } from '../../foundation/event-bus.js';

export function wirePointer({ win, canvas, aperture, lensView, guard }) {
  let held = false;
  const offer = (type, e) => {
    const { x, y } = aperture.pointOf(e);
    const lens = lensView.lens;
    const used = lens && typeof lens.onPointer === 'function'
      && guard('lens pointer', () => lens.onPointer(type, x, y, aperture.geo.W, aperture.geo.H)) === true;
    if (!used && type === 'down') lensView.addPoke(x, y);
  };
  canvas.addEventListener('pointerdown', (e) => {
    held = true;
    try { canvas.setPointerCapture(e.pointerId); } catch {}
    offer('down', e);
    offer('move', e);
  });
  canvas.addEventListener('pointermove', (e) => { if (held) offer('move', e); });
  const up = (e) => {
    if (!held) return;
    held = false;
    offer('up', e);
  };
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);
  // A drag released outside the aperture (or lost with the window's focus) ends there too.
  win.addEventListener('pointerup', up);
  win.addEventListener('blur', () => up({ clientX: NaN, clientY: NaN }));
}

export function wirePolarity(doc, bus) {
  const enabled = doc.getElementById('polarity-enabled');
  const coupling = doc.getElementById('polarity-coupling');
  const send = (param, value) => bus.publish('intent/param', { target: 'orbital', param, value, source: 'polarity-ui' }, WRITERS.SHELL);
  if (enabled) enabled.addEventListener('change', () => send('polarity.enabled', enabled.checked));
  if (coupling) coupling.addEventListener('input', () => send('polarity.coupling', Number(coupling.value)));
}
