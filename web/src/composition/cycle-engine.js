// A step sequencer for effects, not notes: sixteen eighth-note steps of the suite tempo
// over six lanes. A painted step modulates the operator's base settings for that step
// and releases them when unpainted; it never rewrites them.
import { roundTo } from '../util/seeded.js';
import { clamp } from '../util/numbers.js';

export const CYCLE_STEPS = 16;
export const CYCLE_ROWS = Object.freeze([
  { id: 'stutter', label: 'STUTTER' },
  { id: 'aperture', label: 'APERTURE' },
  { id: 'echo', label: 'ECHO' },
  { id: 'chamber', label: 'CHAMBER' },
  { id: 'drive', label: 'DRIVE' },
  { id: 'shimmer', label: 'SHIMMER' },
].map((r) => Object.freeze(r)));

const CELLS = CYCLE_ROWS.length * CYCLE_STEPS;
const PRIMITIVES = new Set(['number', 'string', 'boolean']);
// Anything that is not a usable number counts as an empty cell. Only primitives are
// converted: a decoded object such as {"toString": false} would make Number() throw.
const toIntensity = (v) => clamp((PRIMITIVES.has(typeof v) && Number(v)) || 0);

export class CycleEngine {
  constructor(audio, suite) {
    this.audio = audio;
    this.suite = suite;
    this.grid = new Float32Array(CELLS);
    this.on = false;
    this.step = -1;
    this._timer = 0;
    this._applied = false;
  }

  cell(row, step) {
    return this.grid[row * CYCLE_STEPS + step];
  }

  setCell(row, step, v) {
    this.grid[row * CYCLE_STEPS + step] = toIntensity(v);
  }

  clearRow(row) {
    this.grid.fill(0, row * CYCLE_STEPS, (row + 1) * CYCLE_STEPS);
  }

  clear() {
    this.grid.fill(0);
  }

  setOn(on) {
    this.on = Boolean(on);
    if (!this.on) {
      this.step = -1;
      this._timer = 0;
      this._release();
    }
  }

  /** An eighth note: the loop of sixteen steps spans eight beats. */
  stepDur() {
    return 60 / this.suite.bpm / 2;
  }

  update(dt) {
    const audio = this.audio;
    if (!this.on || !audio.engaged || !audio.nodes) {
      if (this._applied) this._release();
      return;
    }
    const dur = this.stepDur();
    if (!(dur > 0)) return;
    this._timer += dt;
    while (this._timer >= dur) {
      this._timer -= dur;
      this.step = (this.step + 1) % CYCLE_STEPS;
      this._apply(dur);
    }
  }

  serialize() {
    return { on: this.on, grid: Array.from(this.grid, (x) => roundTo(x, 2)) };
  }

  load(data) {
    if (data === undefined || data === null) return;
    if (Array.isArray(data.grid) && data.grid.length === CELLS) {
      for (let i = 0; i < CELLS; i += 1) this.grid[i] = toIntensity(data.grid[i]);
    }
    this.setOn(Boolean(data.on));
  }

  _apply(dur) {
    const c = this.step;
    const v = (row) => this.grid[row * CYCLE_STEPS + c];
    this.audio.applyPerf({
      gateDip: v(0),
      cutoffMul: 1 - 0.82 * v(1),
      echoAdd: 0.35 * v(2),
      chamberAdd: 0.4 * v(3),
      driveDelta: 0.9 * v(4),
      shimmerAdd: 0.55 * v(5),
    }, dur);
    this._applied = true;
  }

  _release() {
    this._applied = false;
    this.audio.applyPerf(null, 0);
  }
}
