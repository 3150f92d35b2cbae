// The instrument depth: in place of the full bench, the few controls nearest the active lens
// (and, in HANDMADE, the hand station in use) as drawn bars that are caught and dragged, never
// jumped. A press only catches; a drag moves by the distance travelled; arrows nudge. Each lens
// context remembers the control last selected there.
import { bus, WRITERS } from '../foundation/event-bus.js';
import { provenanceTier } from '../catalogue/provenance.js';
import { pageStorage } from '../foundation/page-storage.js';
import { clamp } from '../util/numbers.js';
import { linkStyleSheet } from '../util/style-sheet.js';
import { el as element, setText } from '../util/element.js';

const INSTRUMENT_CONTROL_META = Object.freeze({
  carrier: Object.freeze({ label: 'CARRIER', provenance: 'physics' }),
  amplitude: Object.freeze({ label: 'AMPLITUDE', provenance: 'physics' }),
  cutoff: Object.freeze({ label: 'APERTURE', provenance: 'physics' }),
  q: Object.freeze({ label: 'RESONANCE', provenance: 'physics' }),
  drive: Object.freeze({ label: 'DRIVE', provenance: 'physics' }),
  chamber: Object.freeze({ label: 'CHAMBER', provenance: 'physics' }),
  echo: Object.freeze({ label: 'ECHO', provenance: 'physics' }),
  spread: Object.freeze({ label: 'SPREAD', provenance: 'physics' }),
  beat: Object.freeze({ label: 'BEAT', provenance: 'entrainment' }),
  inhale: Object.freeze({ label: 'INHALE', provenance: 'orientation' }),
  hold: Object.freeze({ label: 'HOLD', provenance: 'orientation' }),
  exhale: Object.freeze({ label: 'EXHALE', provenance: 'orientation' }),
});

const plan = (...keys) => Object.freeze(keys);
const LENS_PLANS = Object.freeze({
  FIELD: plan('carrier', 'amplitude', 'cutoff', 'spread'),
  TOPOLOGY: plan('carrier', 'cutoff', 'q', 'spread'),
  ORBITAL: plan('carrier', 'beat', 'spread', 'amplitude'),
  CYMATICS: plan('amplitude', 'cutoff', 'q', 'drive'),
  NEURAL: plan('beat', 'amplitude', 'cutoff', 'spread'),
  BREATH: plan('inhale', 'hold', 'exhale', 'cutoff'),
  SPECIMEN: plan('amplitude', 'drive', 'cutoff', 'chamber'),
  CONSOLE: plan('carrier', 'amplitude', 'cutoff', 'q', 'drive'),
  CYCLE: plan('amplitude', 'spread', 'chamber', 'echo'),
  CHAIN: plan('cutoff', 'q', 'drive', 'chamber', 'echo'),
  SPATIAL: plan('spread', 'chamber', 'echo', 'amplitude'),
  HANDMADE: plan('cutoff', 'q', 'spread'),
});
const STATION_PLANS = Object.freeze({
  aperture: plan('cutoff', 'q', 'drive'),
  space: plan('chamber', 'echo', 'spread'),
  spectrum: plan('carrier', 'drive', 'cutoff'),
  nodes: plan('carrier', 'amplitude', 'spread'),
});

const NUDGE = 0.01;
const NUDGE_FINE = 0.001;
export const SELECTION_KEY = 'rararevi.instrumentSelection';
const DEPTH_FOOT = 'press-drag catches · arrows nudge 1% · the full bench waits behind OPEN BENCH';
const DEPTH_SOURCE = 'instrument-depth';

const LOG40 = Math.log(40);
const clamp01 = (v) => (Number.isFinite(v) ? clamp(v) : 0);
const num = (v, d) => (Number.isFinite(v) ? v : d);
const voice0 = (audio) => (audio && Array.isArray(audio.voices) && audio.voices[0]) || {};
const publish = (target, param, value) => bus.publish('intent/param', { target, param, value, source: DEPTH_SOURCE }, WRITERS.SHELL);
const breathPart = (part) => ({
  read: (_a, breath) => num(breath && breath[part], 0),
  write: (_a, breath, v) => {
    if (!breath || typeof breath.setRatio !== 'function') return;
    const r = { inhale: breath.inhale, hold: breath.hold, exhale: breath.exhale, [part]: v };
    breath.setRatio(r.inhale, r.hold, r.exhale);
  },
});

/** Each control: its travel, unit, decimals, reading and writing. */
const CONTROL_RANGES = Object.freeze({
  carrier: { from: 30, to: 2000, unit: 'HZ', decimals: 1, read: (a) => num(voice0(a).freq, 136.1), write: (a, _b, v, cb) => { publish('carrier', 'freqHz', v); if (cb) cb(); } },
  amplitude: { from: 0, to: 1, unit: '', decimals: 2, read: (a) => num(voice0(a).level, 0.5), write: (a, _b, v) => publish('carrier', 'amplitude', v) },
  cutoff: {
    from: 0, to: 100, unit: 'HZ', decimals: 0, log: true,
    read: (a) => num(a && a.cutoff, 2600), write: (a, _b, v) => publish('chain', 'filterHz', v),
  },
  q: { from: 0.5, to: 10, unit: 'Q', decimals: 1, read: (a) => num(a && a.resonance, 0.8), write: (a, _b, v) => publish('chain', 'q', v) },
  drive: { from: 1, to: 2.5, unit: '×', decimals: 2, read: (a) => num(a && a.drive, 1.15), write: (a, _b, v) => publish('chain', 'drive', v) },
  chamber: { from: 0, to: 1, unit: 'WET', decimals: 2, read: (a) => num(a && a.chamber, 0.32), write: (a, _b, v) => publish('chain', 'chamberWet', v) },
  echo: { from: 0, to: 0.6, unit: '', decimals: 2, read: (a) => num(a && a.echo, 0.18), write: (a, _b, v) => publish('chain', 'echo', v) },
  spread: { from: 0, to: 1, unit: '', decimals: 2, read: (a) => num(a && a.suiteSpread, 0.5), write: (a, _b, v) => publish('spatial', 'spread', v) },
  beat: {
    from: 0, to: 40, unit: 'HZ', decimals: 1, read: (a) => num(a && a.beat, 0),
    write: (a, _b, v) => { if (a && typeof a.setBeat === 'function') a.setBeat(v); },
  },
  inhale: { from: 1, to: 12, unit: 'S', decimals: 1, ...breathPart('inhale') },
  hold: { from: 0, to: 8, unit: 'S', decimals: 1, ...breathPart('hold') },
  exhale: { from: 1, to: 16, unit: 'S', decimals: 1, ...breathPart('exhale') },
});

/** The cutoff's place on its log scale: 200 Hz is 0 and 8000 Hz is 100. */
const cutoffToLog = (hz) => (Math.log(Math.max(200, num(hz, 200)) / 200) / LOG40) * 100;
const logToCutoff = (x) => 200 * Math.pow(40, x / 100);

/**
 * A reading's place on its bar's travel, 0..1 inside the bar; a value the engine or the clock
 * accepts beyond the bar (a recipe's 30 s inhale) lies outside 0..1, where it is.
 */
function travelOf(key, reading) {
  const r = CONTROL_RANGES[key];
  const v = r.log ? cutoffToLog(reading) : reading;
  const u = (v - r.from) / (r.to - r.from);
  return Number.isFinite(u) ? u : 0;
}
/** A reading as the painted travel 0..1 of its bar. */
function normOf(key, reading) {
  return clamp01(travelOf(key, reading));
}
/** The value sent for a travel u (outside 0..1 only as far as a caught value lay). */
function valueAt(key, u) {
  const r = CONTROL_RANGES[key];
  const v = r.from + (Number.isFinite(u) ? u : 0) * (r.to - r.from);
  return r.log ? logToCutoff(v) : v;
}
/** "2600 HZ", "0.50", "1.2 Q". */
function formatReading(key, reading) {
  const r = CONTROL_RANGES[key];
  const text = Number(reading).toFixed(r.decimals);
  return r.unit ? `${text} ${r.unit}` : text;
}

/** The plan of controls for a lens name and, in HANDMADE, a station (a copy). */
export function instrumentControlKeys(lensName, stationId = null) {
  if (lensName === 'HANDMADE' && stationId && STATION_PLANS[stationId]) return STATION_PLANS[stationId].slice();
  return (LENS_PLANS[lensName] || LENS_PLANS.FIELD).slice();
}
// A control is caught where it is, never jumped: the travel is the bar's 0..1, widened only as
// far as the caught value lies beyond it, so a key or a drag moves such a value from there
// (back toward the bar), never onto the bar's end.
function holdTravel(u, caught) {
  const lo = Math.min(0, caught);
  const hi = Math.max(1, caught);
  return Number.isFinite(u) ? Math.min(hi, Math.max(lo, u)) : clamp01(caught);
}
function catchDrag(startNorm, dxPx, trackPx) {
  return holdTravel(startNorm + (trackPx > 0 ? dxPx / trackPx : 0), startNorm);
}
function nudgeNorm(norm, dir, fine) {
  return holdTravel(norm + dir * (fine ? NUDGE_FINE : NUDGE), norm);
}
function recallSelection(map, context, keys) {
  const stored = map && typeof map === 'object' ? map[context] : undefined;
  return keys.includes(stored) ? stored : keys[0];
}

/** The lens context: the lens name, or "HANDMADE:" and the station. */
function depthContext(lensName, stationId) {
  return lensName === 'HANDMADE' && stationId ? `HANDMADE:${stationId}` : lensName;
}

function readMemory(storage) {
  try {
    const v = JSON.parse(storage.getItem(SELECTION_KEY) || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}
function writeMemory(storage, context, key) {
  try {
    const map = readMemory(storage);
    map[context] = key;
    storage.setItem(SELECTION_KEY, JSON.stringify(map));
  } catch {}
}

export function buildInstrumentDepth(root, audio, breath, onCarrierChange, { storage = pageStorage() } = {}) {
  const doc = root ? root.ownerDocument : null;
  linkStyleSheet(doc, 'instrument-depth-style', new URL('./instrument-depth.css', import.meta.url).href);
  let lensName = null;
  let station = null;
  let rows = [];
  let selected = null;
  let drag = null;
  let readout = null;
  let context = null;

  const el = (tag, cls, text) => element(doc, tag, { className: cls }, text);
  const reading = (key) => CONTROL_RANGES[key].read(audio, breath);
  const write = (key, u) => CONTROL_RANGES[key].write(audio, breath, valueAt(key, u), onCarrierChange);

  function paintRow(row) {
    const value = reading(row.key);
    const u = normOf(row.key, value);
    const at = `${(u * 100).toFixed(1)}%`;
    row.fill.style.width = at;
    row.mark.style.left = at;
    const text = formatReading(row.key, value);
    setText(row.value, text);
    row.el.setAttribute('aria-valuenow', u.toFixed(3));
    row.el.setAttribute('aria-valuetext', text);
  }
  function paintReadout() {
    if (!readout || !selected) return;
    const meta = INSTRUMENT_CONTROL_META[selected.key];
    const tier = provenanceTier(meta.provenance);
    setText(readout.label, meta.label);
    setText(readout.value, formatReading(selected.key, reading(selected.key)));
    setText(readout.chip, tier ? tier.tag : '');
    readout.chip.title = tier ? tier.caveat : '';
  }
  function select(row, remember) {
    if (selected === row) return;
    if (selected) selected.el.classList.remove('selected');
    selected = row;
    row.el.classList.add('selected');
    if (remember && storage) writeMemory(storage, context, row.key);
    paintReadout();
  }

  function makeRow(key) {
    const meta = INSTRUMENT_CONTROL_META[key];
    const tier = provenanceTier(meta.provenance);
    const e = el('div', 'depth-row');
    e.tabIndex = 0;
    e.dataset.key = key;
    e.setAttribute('role', 'slider');
    e.setAttribute('aria-label', meta.label);
    e.setAttribute('aria-valuemin', '0');
    e.setAttribute('aria-valuemax', '1');
    if (tier) e.title = `${tier.tag} — ${tier.caveat}`;
    const label = el('span', 'depth-label', meta.label);
    const track = el('span', 'depth-track');
    const fill = el('span', 'depth-fill');
    const mark = el('span', 'depth-mark');
    track.append(fill, mark);
    const value = el('span', 'depth-value');
    e.append(label, track, value);
    const row = { key, el: e, track, fill, mark, value };
    e.addEventListener('pointerdown', (ev) => {
      select(row, true);
      const width = track.getBoundingClientRect().width;
      drag = { row, x: ev.clientX, start: travelOf(key, reading(key)), width };
      e.classList.add('caught');
      try { e.setPointerCapture(ev.pointerId); } catch {}
    });
    e.addEventListener('pointermove', (ev) => {
      if (!drag || drag.row !== row) return;
      const u = catchDrag(drag.start, ev.clientX - drag.x, drag.width);
      if (u !== travelOf(key, reading(key))) write(key, u);
      paintRow(row);
      paintReadout();
    });
    const release = () => {
      if (drag && drag.row === row) drag = null;
      e.classList.remove('caught');
    };
    e.addEventListener('pointerup', release);
    e.addEventListener('pointercancel', release);
    e.addEventListener('focus', () => select(row, true));
    e.addEventListener('keydown', (ev) => {
      const dir = ev.key === 'ArrowRight' || ev.key === 'ArrowUp' ? 1 : ev.key === 'ArrowLeft' || ev.key === 'ArrowDown' ? -1 : 0;
      if (!dir) return;
      ev.preventDefault();
      select(row, true);
      const from = travelOf(key, reading(key));
      const u = nudgeNorm(from, dir, ev.shiftKey);
      if (u !== from) write(key, u);
      paintRow(row);
      paintReadout();
    });
    return row;
  }

  function rebuild(lens) {
    rows = [];
    selected = null;
    drag = null;
    root.textContent = '';
    const keys = instrumentControlKeys(lensName, station);
    context = depthContext(lensName, lensName === 'HANDMADE' ? station : null);
    const head = el('div', 'depth-head');
    head.append(
      el('div', 'depth-title', lensName === 'HANDMADE' && station && STATION_PLANS[station] ? `HANDMADE · ${station.toUpperCase()}` : lensName),
      el('div', 'depth-note', (lens && typeof lens.measure === 'string' && lens.measure) || 'the controls nearest this optic'),
    );
    const sel = el('div', 'depth-selection');
    readout = { label: el('span', 'depth-sel-label'), value: el('span', 'depth-sel-value'), chip: el('span', 'depth-chip') };
    sel.append(readout.label, readout.value, readout.chip);
    const list = el('div', 'depth-rows');
    rows = keys.map(makeRow);
    list.append(...rows.map((r) => r.el));
    root.append(head, sel, list, el('div', 'depth-foot', DEPTH_FOOT));
    const memory = storage ? readMemory(storage) : {};
    const key = recallSelection(memory, context, keys);
    select(rows.find((r) => r.key === key) || rows[0], false);
    rows.forEach(paintRow);
    paintReadout();
  }

  return {
    get context() { return context; },
    setContext(lens, stationId = null) {
      if (!root || !doc) return;
      const name = lens && typeof lens.name === 'string' ? lens.name : 'FIELD';
      const st = name === 'HANDMADE' && typeof stationId === 'string' ? stationId : null;
      if (name === lensName && st === station && rows.length) return;
      lensName = name;
      station = st;
      rebuild(lens);
    },
    refresh() {
      for (const row of rows) if (!drag || drag.row !== row) paintRow(row);
      if (!drag) paintReadout();
    },
  };
}
