// L·10 CYCLE: the cycle sequencer's sixteen steps by six lanes, painted by hand. The lens only
// edits the sequencer's grid and transport; the sequencer modulates the sound by itself.
import { PIG, LENS_FONT, wash, repaint } from './common.js';
import { CYCLE_STEPS, CYCLE_ROWS } from '../composition/cycle-engine.js';
import { clamp } from '../util/numbers.js';

const LANE_PIGMENTS = [PIG.iron, PIG.dust, PIG.copper, PIG.smoke, PIG.amber, PIG.ivory];
const within = (r, x, y) => x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;

/** The buttons and the grid at an aperture size. */
export function cycleLayout(w, h) {
  const m = 42;
  const lw = Math.min(120, 0.16 * w);
  const grid = { x: m + lw, y: m + 44, w: w - 2 * m - lw, h: h - 2 * m - 74 };
  return {
    m,
    run: { x: m, y: m, w: 74, h: 26 },
    clear: { x: m + 82, y: m, w: 74, h: 26 },
    grid,
    cw: grid.w / CYCLE_STEPS,
    rh: grid.h / CYCLE_ROWS.length,
  };
}

/** The cell under a point of the grid (clamped into it). */
export function cellAt(L, x, y) {
  return {
    c: clamp(Math.floor((x - L.grid.x) / L.cw), 0, CYCLE_STEPS - 1),
    r: clamp(Math.floor((y - L.grid.y) / L.rh), 0, CYCLE_ROWS.length - 1),
  };
}

/** The value a press paints from its height within the lane: 1, 0.67 or 0.34. */
export function paintValue(L, r, y) {
  const frac = 1 - (y - (L.grid.y + r * L.rh)) / L.rh;
  return Math.max(0.34, Math.round(3 * frac) / 3);
}

export function createCycleLens() {
  let cycle = null;
  let layout = null;
  let paint = null;

  function dots(ctx, L, running) {
    const unlit = [new Path2D(), new Path2D()];
    for (let r = 0; r < CYCLE_ROWS.length; r++) {
      const laneTop = L.grid.y + r * L.rh;
      for (let c = 0; c < CYCLE_STEPS; c++) {
        const v = clamp(Number(cycle.cell(r, c)) || 0, 0, 1);
        const lit = Math.round(12 * v);
        const head = running && cycle.step === c;
        const left = L.grid.x + c * L.cw;
        const litPath = lit > 0 ? new Path2D() : null;
        let n = 0;
        // Counted from the bottom row upward, left to right within a row.
        for (let dr = 2; dr >= 0; dr--) {
          for (let dc = 0; dc < 4; dc++) {
            const x = left + (dc + 1) * L.cw / 5;
            const y = laneTop + (dr + 1) * L.rh / 4;
            if (n < lit) {
              const rad = 1.6 + 0.8 * v;
              litPath.moveTo(x + rad, y);
              litPath.arc(x, y, rad, 0, 2 * Math.PI);
            } else {
              unlit[head ? 1 : 0].moveTo(x + 1, y);
              unlit[head ? 1 : 0].arc(x, y, 1, 0, 2 * Math.PI);
            }
            n++;
          }
        }
        if (litPath) {
          ctx.fillStyle = wash(LANE_PIGMENTS[r], Math.min(1, (0.35 + 0.55 * v) * (head ? 1.25 : 1)));
          ctx.fill(litPath);
        }
      }
    }
    ctx.fillStyle = wash(PIG.ash, 0.10);
    ctx.fill(unlit[0]);
    ctx.fillStyle = wash(PIG.ash, 0.22);
    ctx.fill(unlit[1]);
  }

  return {
    id: 'L·10',
    name: 'CYCLE',
    measure: 'performing the field as a painted loop',
    provenance: 'physics',
    get painting() { return paint; },
    bind(cycleEngine) {
      cycle = cycleEngine || null;
    },
    init() {},
    render(ctx, w, h) {
      repaint(ctx, w, h);
      if (!cycle) return;
      const L = cycleLayout(w, h);
      layout = L;
      const running = Boolean(cycle.on);
      ctx.font = LENS_FONT;
      ctx.lineWidth = 1;
      ctx.strokeStyle = running ? wash(PIG.amber, 0.9) : wash(PIG.ash, 0.4);
      ctx.strokeRect(L.run.x, L.run.y, L.run.w, L.run.h);
      ctx.fillStyle = running ? wash(PIG.amber, 0.9) : wash(PIG.ash, 0.6);
      ctx.fillText(running ? 'RUNNING' : 'RUN', L.run.x + 12, L.run.y + 17);
      ctx.strokeStyle = wash(PIG.ash, 0.4);
      ctx.strokeRect(L.clear.x, L.clear.y, L.clear.w, L.clear.h);
      ctx.fillStyle = wash(PIG.ash, 0.6);
      ctx.fillText('CLEAR', L.clear.x + 16, L.clear.y + 17);
      const bpm = Number(cycle.suite && cycle.suite.bpm);
      const bpmText = Number.isFinite(bpm) ? String(Math.round(bpm * 10) / 10) : '—';
      ctx.fillStyle = wash(PIG.ash, 0.55);
      ctx.fillText(`16 STEPS · 1/8 @ ${bpmText} BPM · paint with the hand — height is intensity`, L.clear.x + L.clear.w + 14, L.clear.y + 17);

      CYCLE_ROWS.forEach((row, r) => {
        ctx.fillStyle = wash(LANE_PIGMENTS[r], 0.55);
        ctx.fillText(row.label, L.m, L.grid.y + r * L.rh + L.rh / 2 + 3);
      });
      const step = Number.isInteger(cycle.step) ? cycle.step : -1;
      if (running && step >= 0) {
        ctx.fillStyle = wash(PIG.dust, 0.06);
        ctx.fillRect(L.grid.x + step * L.cw, L.grid.y, L.cw, L.grid.h);
      }
      dots(ctx, L, running && step >= 0);
      ctx.strokeStyle = wash(PIG.ash, 0.25);
      ctx.beginPath();
      const below = L.grid.y + L.grid.h;
      for (let c = 0; c <= CYCLE_STEPS; c += 2) {
        const x = L.grid.x + c * L.cw;
        ctx.moveTo(x, below + 4);
        ctx.lineTo(x, below + (c % 4 === 0 ? 12 : 8));
      }
      ctx.stroke();
    },
    onPointer(type, x, y, w, h) {
      if (!cycle) return false;
      const L = layout || cycleLayout(w, h);
      const g = L.grid;
      if (type === 'down') {
        if (within(L.run, x, y)) {
          cycle.setOn(!cycle.on);
          return true;
        }
        if (within(L.clear, x, y)) {
          cycle.clear();
          return true;
        }
        if (x < g.x && y >= g.y && y < g.y + g.h) {
          cycle.clearRow(clamp(Math.floor((y - g.y) / L.rh), 0, CYCLE_ROWS.length - 1));
          return true;
        }
      }
      if (!within(g, x, y)) {
        if (type === 'up') {
          paint = null;
          return false;
        }
        return type === 'move' && paint !== null;
      }
      const { c, r } = cellAt(L, x, y);
      if (type === 'down') {
        paint = Number(cycle.cell(r, c)) > 0 ? 0 : paintValue(L, r, y);
        cycle.setCell(r, c, paint);
      } else if (type === 'move') {
        if (paint !== null) cycle.setCell(r, c, paint);
      } else paint = null;
      return true;
    },
  };
}

export const CYCLE = createCycleLens();
