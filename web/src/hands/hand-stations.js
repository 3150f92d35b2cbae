// What each hand station does to the sound. Each owns one acoustic object and writes only its
// parameters, straight to the engine: APERTURE the filter, SPACE the room, SPECTRUM the sculpted
// partials, NODES the bank voices (and, with two hands, the binaural beat). The functions take
// the protocol; it decides when they run (coarse play, or pinched shaping).
import { strongestContact } from './hand-pose.js';
import { clamp } from '../util/numbers.js';

export const APERTURE_CLOSED = 0.75;
export const APERTURE_OPEN = 1.55;

// A aeolian over three octaves from MIDI 45.
export const SCALE = Object.freeze([45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79]);

export const midiToFreq = (m) => 432 * Math.pow(2, (m - 69) / 12);

export const CHORDS = Object.freeze({
  point: Object.freeze({ word: 'VOICE', offsets: Object.freeze([0]) }),
  peace: Object.freeze({ word: 'FIFTH', offsets: Object.freeze([0, 7]) }),
  three: Object.freeze({ word: 'TRIAD', offsets: Object.freeze([0, 3, 7]) }),
  open: Object.freeze({ word: 'FIELD', offsets: Object.freeze([0, 7, 12]) }),
  thumb: Object.freeze({ word: 'LIFT', offsets: Object.freeze([12]) }),
  claw: Object.freeze({ word: 'SUSPEND', offsets: Object.freeze([0, 2, 7]) }),
  L: Object.freeze({ word: 'WIDE', offsets: Object.freeze([0, 7, 12]) }),
});

export const NODE_FINGER = Object.freeze({ index: 0, middle: 1, ring: 2 });

export const DEFAULT_PARTIALS = Object.freeze([1, 0.72, 0.48, 0.34, 0.25, 0.19, 0.14, 0.10, 0.08, 0.06, 0.04, 0.03]);

const CHORD_GAINS = [1, 0.70, 0.52];
const NODE_LEVELS = [0.44, 0.25, 0.16];
const NODE_Y = [0.58, 0.28, 0.58];

const round = (v, n = 2) => { const f = 10 ** n; return Math.round(v * f) / f; };
const pct = (v) => Math.round(v * 100);

export function initialStationValues() {
  return {
    aperture: { cutoff: 2600, resonance: 1.4 },
    space: { chamber: 0.28, echo: 0.10, spread: 0.35 },
    spectrum: { partial: 0, amplitude: 1 },
    nodes: { selected: -1, beat: 7.8 },
  };
}

export const initialNote = () => ({ midi: 62, freq: midiToFreq(62), word: 'FIELD' });

// A station's values as the bound engine holds them, so the readout, the drawing and the marks
// show what sounds and not a value the station has not written yet.
const ENGINE_FIELDS = Object.freeze({
  aperture: [['cutoff', 'cutoff', 0], ['resonance', 'resonance', 2]],
  space: [['chamber', 'chamber', 2], ['echo', 'echo', 2], ['spread', 'suiteSpread', 2]],
});
export function readEngineValues(p, id) {
  const a = p.audio;
  if (!a || !ENGINE_FIELDS[id]) return;
  for (const [field, key, digits] of ENGINE_FIELDS[id]) {
    if (Number.isFinite(a[key])) p.values[id][field] = round(a[key], digits);
  }
}

// What the engine holds of each station, read for what sounds; NODES shows the beat it plays.
const HELD_FIELDS = Object.freeze({ ...ENGINE_FIELDS, nodes: [['beat', 'beat', 1]] });

// What sounds now of one station: its values as the bound engine holds them at this moment (a
// replay, the bench or another lens may have moved them since the station last wrote), else the
// station's own. The drawing and the readout read this every frame; nothing is written.
export function heldStation(p, id) {
  const a = p.audio;
  const own = p.values[id];
  if (!a || !own) return own;
  const out = { ...own };
  for (const [field, key, digits] of HELD_FIELDS[id] || []) {
    if (Number.isFinite(a[key])) out[field] = round(a[key], digits);
  }
  if (id === 'spectrum') {
    const sculpt = Array.isArray(a.sculpt) ? a.sculpt : null;
    const partial = own.partial;
    if (partial >= 1 && sculpt && Number.isFinite(sculpt[partial - 1])) out.amplitude = round(sculpt[partial - 1]);
  }
  return out;
}


/** The 12 partials the engine's sculpt holds now (the protocol's list without an engine). */
export function heldPartials(p) {
  const sculpt = p.audio && Array.isArray(p.audio.sculpt) ? p.audio.sculpt : null;
  if (!sculpt) return p.partials;
  return Array.from({ length: 12 }, (_, i) => (Number.isFinite(sculpt[i]) ? sculpt[i] : 0));
}

/** The NODES nodes where they stand, each with its bank voice's pitch, level and on as they sound. */
export function heldNodes(p) {
  return (p.nodes || []).map((n) => heldNodeOf(p, n));
}

/** One NODES node as it sounds, or undefined when there is no such node. */
function heldNode(p, i) {
  const n = (p.nodes || [])[i];
  return n ? heldNodeOf(p, n) : undefined;
}

function heldNodeOf(p, n) {
  const voices = p.audio && Array.isArray(p.audio.voices) ? p.audio.voices : null;
  const v = voices ? voices[n.index] : null;
  if (!v) return { ...n, on: true };
  return {
    ...n,
    freq: Number.isFinite(v.freq) ? v.freq : n.freq,
    level: Number.isFinite(v.level) ? v.level : n.level,
    on: v.on !== false,
  };
}

// The shaped value of an input: while FOCUS holds it snaps to the given number of steps.
function value(p, v, steps) {
  const c = clamp(v);
  return p.focused ? Math.round(c * steps) / steps : c;
}

const call = (audio, op, ...args) => {
  if (audio && typeof audio[op] === 'function') audio[op](...args);
};

export function ensureNodes(p) {
  if (p.nodes) return p.nodes;
  const voices = p.audio?.voices || [];
  p.nodes = [0, 1, 2].map((i) => {
    const v = voices[i];
    const freq = Number.isFinite(v?.freq) && v.freq > 0 ? v.freq : round(midiToFreq(SCALE[7 + 3 * i]));
    const level = Number.isFinite(v?.level) && v.level > 0 ? v.level : NODE_LEVELS[i];
    return { index: i, x: 0.22 + 0.28 * i, y: NODE_Y[i], freq, level };
  });
  return p.nodes;
}

function aperture(p) {
  const m = p.primary.m;
  const o = clamp((m.openness - APERTURE_CLOSED) / (APERTURE_OPEN - APERTURE_CLOSED));
  const x = value(p, m.sx, 12);
  const cutoff = Math.round(180 * Math.pow(23, value(p, o, 12)));
  const resonance = round(0.7 + 6.2 * x, 2);
  p.values.aperture = { cutoff, resonance };
  call(p.audio, 'setCutoff', cutoff);
  call(p.audio, 'setResonance', resonance);
  p.phrase = `IRIS ${cutoff} HZ - SHAPE Q ${resonance}`;
}

function space(p) {
  const v = p.values.space;
  if (p.observed.length >= 2) {
    const [a, b] = p.observed;
    const span = value(p, Math.hypot(a.m.sx - b.m.sx, a.m.py - b.m.py) / 0.72, 10);
    const centre = value(p, (a.m.sx + b.m.sx) / 2, 10);
    const height = value(p, 1 - (a.m.py + b.m.py) / 2, 10);
    v.chamber = round(0.08 + 0.82 * span);
    v.echo = round(0.02 + 0.48 * height);
    v.spread = round(centre);
    call(p.audio, 'setChamber', v.chamber);
    call(p.audio, 'setEcho', v.echo);
    call(p.audio, 'setSuiteSpread', v.spread);
    p.phrase = `ROOM ${pct(v.chamber)} - ECHO ${pct(v.echo)} - WIDTH ${pct(v.spread)}`;
    return;
  }
  // One hand writes the room alone; echo and width stay what the engine holds.
  readEngineValues(p, 'space');
  const height = value(p, 1 - p.primary.m.py, 10);
  v.chamber = round(0.08 + 0.82 * height);
  call(p.audio, 'setChamber', v.chamber);
  p.phrase = `ROOM ${pct(v.chamber)} - A SECOND HAND ADDS ECHO AND WIDTH`;
}

function spectrum(p) {
  const m = p.primary.m;
  const index = Math.round(value(p, m.sx, 11) * 11);
  const amplitude = round(value(p, 1 - m.py, 20));
  p.partials[index] = amplitude;
  p.values.spectrum = { partial: index + 1, amplitude };
  call(p.audio, 'setSculpt', p.partials.slice());
  call(p.audio, 'setVoice', 0, { on: true, wave: 'sculpt' });
  p.phrase = `PARTIAL ${index + 1} - AMPLITUDE ${pct(amplitude)}`;
}

const voiceCount = (audio) => (Array.isArray(audio?.voices) ? audio.voices.length : 3);

function twoHandBeat(p) {
  if (p.observed.length < 2) return;
  const beat = round(1 + 15 * clamp(p.signals.span), 1);
  p.values.nodes.beat = beat;
  call(p.audio, 'setBeatMode', 'binaural');
  call(p.audio, 'setBeat', beat);
}

function partnerVoice(p) {
  const other = p.relationHand;
  if (p.relation === 'SOLO' || !other || !p.audio || voiceCount(p.audio) < 2) return;
  const last = voiceCount(p.audio) - 1;
  const index = Math.min(20, Math.max(0, Math.round(other.m.sx * 20)));
  const freq = midiToFreq(SCALE[index]);
  if (p.relation === 'COUNTERPOINT') {
    call(p.audio, 'setVoice', last, {
      on: true, freq: round(freq), level: round(0.06 + 0.4 * clamp(1 - other.m.py), 3), pan: round((other.m.sx - 0.5) * 1.4),
    });
  } else if (p.relation === 'BIND') {
    const pf = p.note?.freq || p.audio.voices?.[0]?.freq || 220;
    if (p.bindRatio === null) p.bindRatio = Math.min(4, Math.max(0.25, freq / pf));
    call(p.audio, 'setVoice', last, {
      on: true, freq: round(pf * p.bindRatio), level: round(0.10 + 0.30 * p.signals.intensity, 3), pan: 0,
    });
  }
}

function accent(p) {
  const a = p.accent;
  if (!(p.now < a.until) || a.played || !p.audio?.engaged) return;
  a.played = true;
  try {
    Promise.resolve(p.audio.strike?.(p.note.freq, 0.22 + 0.40 * p.signals.intensity)).catch(() => {});
  } catch {}
}

function nodesChord(p) {
  const chord = CHORDS[p.pose] || CHORDS.open;
  const index = Math.min(20, Math.max(0, Math.round(p.signals.pitch * 20)));
  const root = SCALE[index];
  const level = 0.10 + 0.48 * p.signals.intensity;
  const spread = p.observed.length >= 2 ? clamp(0.12 + 1.3 * p.signals.span) : 0.38;
  const pans = chord.offsets.length === 1 ? [0, 0, 0] : [-spread, 0, spread];
  const n = Math.min(3, voiceCount(p.audio));
  for (let i = 0; i < n; i++) {
    const off = chord.offsets[i];
    if (off === undefined) call(p.audio, 'setVoice', i, { on: false });
    else {
      call(p.audio, 'setVoice', i, {
        on: true, freq: round(midiToFreq(root + off)), level: round(level * CHORD_GAINS[i], 3), pan: round(pans[i]),
      });
    }
  }
  p.note = { midi: root, freq: midiToFreq(root + chord.offsets[0]), word: chord.word };
  p.lastNodesMidi = root;
  twoHandBeat(p);
  partnerVoice(p);
  accent(p);
}

function nodesShape(p) {
  const nodes = ensureNodes(p);
  const { finger, contact } = p.fingerRead ?? strongestContact(p.primary);
  if (contact >= 0.68 && finger in NODE_FINGER) p.selectedNode = NODE_FINGER[finger];
  else if (p.selectedNode < 0) p.selectedNode = 0;
  const node = nodes[p.selectedNode];
  const m = p.primary.m;
  node.x = value(p, m.sx, 20);
  node.y = value(p, m.py, 20);
  const midi = SCALE[Math.round(node.x * 20)];
  node.freq = round(midiToFreq(midi));
  node.level = round(0.06 + 0.48 * (1 - node.y));
  p.values.nodes.selected = node.index;
  call(p.audio, 'setVoice', node.index, { on: true, freq: node.freq, level: node.level, pan: round((node.x - 0.5) * 1.7) });
  p.note = { midi, freq: node.freq, word: 'NODE' };
  p.lastNodesMidi = midi;
  twoHandBeat(p);
  partnerVoice(p);
  p.phrase = `NODE ${node.index + 1} - ${node.freq.toFixed(1)} HZ - BODY ${pct(node.level)}`;
}

const COARSE = { aperture, space, spectrum, nodes: nodesChord };
const SHAPE = { aperture, space, spectrum, nodes: nodesShape };

export function coarsePlay(p) {
  const id = p.station?.id;
  if (id && p.primary) COARSE[id](p);
}

export function shapeStation(p) {
  const id = p.station?.id;
  if (id && p.primary) SHAPE[id](p);
}

export function stationReadout(p) {
  const id = p.station?.id;
  const v = id && p.values[id] ? heldStation(p, id) : null;
  switch (id) {
    case 'aperture':
      return { object: 'APERTURE · FILTER IRIS', param: `IRIS ${v.cutoff} HZ · Q ${v.resonance}` };
    case 'space':
      return { object: 'SPACE · ROOM', param: `ROOM ${pct(v.chamber)} · ECHO ${pct(v.echo)}` };
    case 'spectrum':
      return { object: `SPECTRUM · PARTIAL ${v.partial}`, param: `AMPLITUDE ${pct(v.amplitude)}` };
    case 'nodes': {
      const sel = p.selectedNode;
      const node = sel >= 0 ? heldNode(p, sel) : null;
      let param = 'SELECT A NODE';
      if (node) param = node.on ? `${node.freq.toFixed(1)} HZ · BODY ${pct(node.level)}` : `${node.freq.toFixed(1)} HZ · OFF`;
      return {
        object: `NODES · N${sel >= 0 ? sel + 1 : 1}`,
        param,
      };
    }
    default:
      return { object: '—', param: 'THE LAST STATE HOLDS' };
  }
}
