// Probe: HANDMADE on the instrument page of the real window, on a machine without a camera. The
// probe presses inside the aperture as the operator would and reports what the lens then says.
import { finish } from './bench-report.js';

const nextFrame = () => new Promise((r) => requestAnimationFrame(r));

finish(async () => {
  while (window.__rarareviBooted !== true || !window.ULMA || !window.ULMA.lenses) await nextFrame();
  const lens = window.ULMA.lenses[12];
  window.ULMA.setLens(12);
  const canvas = document.getElementById('aperture');
  const box = canvas.getBoundingClientRect();
  const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height * 0.55, bubbles: true, pointerId: 1, isPrimary: true, button: 0 };
  canvas.dispatchEvent(new PointerEvent('pointerdown', at));
  canvas.dispatchEvent(new PointerEvent('pointerup', at));
  while (lens.status === 'IDLE' || lens.status === 'CALIBRATING') await nextFrame();
  const devices = await navigator.mediaDevices.enumerateDevices();
  return { status: lens.status, detail: lens.detail, videoinputs: devices.filter((d) => d.kind === 'videoinput').length };
});
