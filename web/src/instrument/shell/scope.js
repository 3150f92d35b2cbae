// The scope strip under the aperture: the analyser's waveform, or a resting line that
// breathes before the engine has a graph.
import { PIG, wash } from '../../lenses/common.js';

const TRACE = wash(PIG.amber, 0.7);

export function drawScope(ctx, w, h, { waveform, breathValue, nowMs }) {
  ctx.fillStyle = PIG.void;
  ctx.fillRect(0, 0, w, h);
  ctx.lineWidth = 1;
  ctx.strokeStyle = TRACE;
  ctx.beginPath();
  if (waveform && waveform.length >= 1024) {
    for (let i = 0; i < 512; i++) {
      const s = waveform[2 * i];
      const x = (i / 511) * w;
      const y = h / 2 - (Number.isFinite(s) ? s : 0) * h * 0.42;
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    }
  } else {
    const b = Number.isFinite(breathValue) ? breathValue : 0;
    for (let i = 0; i < 64; i++) {
      const x = (i / 63) * w;
      const y = h / 2 + Math.sin(0.5 * i + nowMs / 900) * b * 1.5;
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    }
  }
  ctx.stroke();
}
