// The ".room" document: an authored acoustic stance (modal body, four-line feedback-delay space,
// bed loop, slow motion, two or three handles), normalised, fingerprinted and compiled into the
// numbers the MOOD graph is built from. Pure: same input, same output; variation comes from the
// room's own seed. A room file is outside input: nothing in it may throw past this module except
// a room error, and every number it yields is finite and bounded.
import { clamp } from '../util/numbers.js';

const ROOM_FORMAT = 'ulma-room';
const ROOM_VERSION = 1;
export const ROOM_COMPILE_VERSION = 1;

const MAX_MODES = 12;
const MAX_DELAYS = 8;
const MAX_HANDLES = 3;
const ECHO_CAP = 80;

/** A refused room: the message says why. */
class RoomError extends Error {
  constructor(message) {
    super(message);
    this.name = 'RoomError';
  }
}

/** The one refusal that is a type error: the candidate is not an object at all. */
export class RoomTypeError extends TypeError {
  constructor(message) {
    super(message);
    this.name = 'RoomTypeError';
  }
}

export const isRoomError = (e) => e instanceof RoomError || e instanceof RoomTypeError;

// Own copies of the hash and the generator, so the room format does not follow changes elsewhere.
function fnv1a(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

function rngFrom(seed) {
  let a = (seed >>> 0) || 0x6d2b79f5;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t = (t + Math.imul(t ^ (t >>> 7), t | 61)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const roundTo = (x, n) => {
  const f = 10 ** n;
  return (Math.round(x * f) + 0) / f;
};

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const own = (obj, key) => (isObject(obj) && Object.hasOwn(obj, key) ? obj[key] : undefined);
// At most `max` entries, holes of a sparse list read as missing entries.
const list = (v, max) => (Array.isArray(v) ? Array.from(v.slice(0, max)) : []);

// Only primitives convert: an object is not a number (and its valueOf is never called).
function primitiveNumber(v) {
  if (v === null) return 0;
  if (typeof v === 'number') return v;
  if (typeof v === 'string' || typeof v === 'boolean') return Number(v);
  return NaN;
}

/** A value that converts to a finite number, clamped; otherwise the default. */
function roomNumber(v, lo, hi, fallback) {
  const n = primitiveNumber(v);
  return clamp(Number.isFinite(n) ? n : fallback, lo, hi);
}

const text = (v, fallback) => (typeof v === 'string' && v.trim() ? v.trim() : fallback);
const slug = (v) => v.toLowerCase().replace(/[^a-z0-9-]/g, '-');

/** A value from the file, safe to echo in a message: never more than a short line of text. */
function echo(v) {
  let s;
  if (v === undefined) s = 'missing';
  else if (v === null || typeof v !== 'object') s = String(v);
  else s = Array.isArray(v) ? '[list]' : '[object]';
  return s.length > ECHO_CAP ? `${s.slice(0, ECHO_CAP)}…` : s;
}

/** Seed rule: a non-negative integer modulo 2^32, else the hash of the value's text. */
export function seedFrom(v) {
  if (v === undefined) return fnv1a(ROOM_FORMAT);
  const n = v === '' ? 0 : primitiveNumber(v);
  if (Number.isInteger(n) && n >= 0) return n % 4294967296;
  const asText = v === null || typeof v !== 'object' ? String(v) : Object.prototype.toString.call(v);
  return fnv1a(asText);
}

// A bed may only name a sound file of the bank: a room must never make the page fetch anything else.
const BED_ASSET = /^assets\/bank\/[A-Za-z0-9][A-Za-z0-9_-]{0,80}\.(ogg|wav)$/;

function normaliseHandle(h, index) {
  const id = slug(text(own(h, 'id'), `handle-${index + 1}`));
  const label = text(own(h, 'label'), id.toUpperCase());
  const min = roomNumber(own(h, 'min'), 0, 1, 0);
  const max = roomNumber(own(h, 'max'), min, 1, 1);
  const def = roomNumber(own(h, 'default'), min, max, (min + max) / 2);
  return { id, label, min, max, default: def };
}

export function normaliseRoom(candidate) {
  if (!isObject(candidate)) throw new RoomTypeError('A room must be an object.');
  if (own(candidate, 'format') !== ROOM_FORMAT) throw new RoomError('This is not a ULMA room.');
  const version = own(candidate, 'version');
  if (primitiveNumber(version) !== ROOM_VERSION) throw new RoomError(`Unsupported room version: ${echo(version)}`);
  const body = own(candidate, 'body');
  const space = own(candidate, 'space');
  const bed = own(candidate, 'bed');
  const spatial = own(candidate, 'spatial');
  const modes = list(own(body, 'modes'), MAX_MODES);
  const delays = list(own(space, 'delaysMs'), MAX_DELAYS);
  const handles = list(own(candidate, 'handles'), MAX_HANDLES);
  if (own(body, 'kind') !== 'modal' || modes.length < 3) {
    throw new RoomError('A room BODY needs at least three modal resonances.');
  }
  if (own(space, 'kind') !== 'fdn' || delays.length !== 4) throw new RoomError('A room SPACE needs four FDN delay lines.');
  if (handles.length < 2) throw new RoomError('A room needs two or three exposed handles.');
  const seen = new Set();
  const cleanHandles = handles.map((h, i) => {
    const handle = normaliseHandle(h, i);
    if (seen.has(handle.id)) throw new RoomError(`Duplicate room handle: ${echo(handle.id)}`);
    seen.add(handle.id);
    return handle;
  });
  const asset = text(own(bed, 'asset'), '');
  if (asset && !BED_ASSET.test(asset)) throw new RoomError(`A room BED must name a sound of the bank: ${echo(asset)}`);
  return {
    format: ROOM_FORMAT,
    version: ROOM_VERSION,
    id: slug(text(own(candidate, 'id'), 'untitled-room')),
    name: text(own(candidate, 'name'), 'UNTITLED ROOM').toUpperCase(),
    image: text(own(candidate, 'image'), 'An authored place.'),
    intention: text(own(candidate, 'intention'), 'This is an imagined acoustic stance, not a measurement.'),
    seed: seedFrom(own(candidate, 'seed')),
    body: {
      kind: 'modal',
      rootHz: roomNumber(own(body, 'rootHz'), 30, 1200, 180),
      mix: roomNumber(own(body, 'mix'), 0, 1, 0.8),
      modes: modes.map((m) => ({
        ratio: roomNumber(own(m, 'ratio'), 0.25, 32, 1),
        gain: roomNumber(own(m, 'gain'), 0, 1.5, 0.25),
        decay: roomNumber(own(m, 'decay'), 0.08, 8, 1),
      })),
    },
    space: {
      kind: 'fdn',
      preDelayMs: roomNumber(own(space, 'preDelayMs'), 0, 160, 20),
      decay: roomNumber(own(space, 'decay'), 0.05, 0.94, 0.74),
      diffusion: roomNumber(own(space, 'diffusion'), 0.1, 0.92, 0.68),
      dampingHz: roomNumber(own(space, 'dampingHz'), 500, 16000, 5200),
      wet: roomNumber(own(space, 'wet'), 0, 1, 0.6),
      dry: roomNumber(own(space, 'dry'), 0, 1, 0.55),
      delaysMs: delays.map((d) => roomNumber(d, 17, 120, 50)),
    },
    bed: {
      kind: 'loop',
      asset,
      label: text(own(bed, 'label'), 'AMBIENCE').toUpperCase(),
      gain: roomNumber(own(bed, 'gain'), 0, 1, 0.25),
      filterHz: roomNumber(own(bed, 'filterHz'), 300, 16000, 3200),
      enabled: own(bed, 'enabled') !== false,
    },
    spatial: {
      width: roomNumber(own(spatial, 'width'), 0, 1, 0.7),
      motionHz: roomNumber(own(spatial, 'motionHz'), 0, 0.3, 0.04),
      motionDepth: roomNumber(own(spatial, 'motionDepth'), 0, 1, 0.4),
    },
    handles: cleanHandles,
  };
}

function deepFreeze(v) {
  if (v && typeof v === 'object') {
    for (const x of Object.values(v)) deepFreeze(x);
    Object.freeze(v);
  }
  return v;
}

export const COPPER_COAST = deepFreeze(normaliseRoom({
  format: ROOM_FORMAT,
  version: ROOM_VERSION,
  id: 'copper-coast',
  name: 'COPPER COAST',
  image: 'A copper dome above a dry coast. Wind arrives from the front; the horizon returns it as a curved, bright tail.',
  intention: 'An imagined place: metallic without becoming sharp, wide without claiming a measured location.',
  seed: 0x43a91e27,
  body: {
    kind: 'modal', rootHz: 173, mix: 0.86,
    modes: [[1, 0.72, 1.8], [1.37, 0.56, 1.55], [2.11, 0.45, 1.42], [2.78, 0.36, 1.28], [4.09, 0.28, 1.08], [5.43, 0.2, 0.92], [7.16, 0.14, 0.76]]
      .map(([ratio, gain, decay]) => ({ ratio, gain, decay })),
  },
  space: { kind: 'fdn', preDelayMs: 24, decay: 0.79, diffusion: 0.72, dampingHz: 6400, wet: 0.66, dry: 0.54, delaysMs: [43.7, 53.1, 61.7, 71.9] },
  bed: { kind: 'loop', asset: 'assets/bank/wind_trees.ogg', label: 'FRONT WIND', gain: 0.3, filterHz: 3100, enabled: true },
  spatial: { width: 0.82, motionHz: 0.047, motionDepth: 0.58 },
  handles: [
    { id: 'brightness', label: 'COPPER LIGHT', min: 0.18, max: 0.82, default: 0.56 },
    { id: 'wind', label: 'WIND FRONT', min: 0.08, max: 0.78, default: 0.42 },
  ],
}));

export function parseRoom(contents) {
  let data;
  try {
    data = JSON.parse(String(contents));
  } catch (e) {
    throw new RoomError(`The room file is not valid JSON: ${echo(e.message)}`);
  }
  return normaliseRoom(data);
}

export const serializeRoom = (room) => `${JSON.stringify(normaliseRoom(room), null, 2)}\n`;

export function roomFingerprint(room) {
  const compact = JSON.stringify(normaliseRoom(room));
  return `room-${fnv1a(`c${ROOM_COMPILE_VERSION}:${compact}`).toString(16).padStart(8, '0')}`;
}

export function defaultHandleValues(room = COPPER_COAST) {
  const values = {};
  for (const h of normaliseRoom(room).handles) values[h.id] = h.default;
  return values;
}

function bound(handles, values) {
  const out = {};
  for (const h of handles) {
    const given = own(values, h.id);
    const n = primitiveNumber(given);
    out[h.id] = clamp(given !== undefined && Number.isFinite(n) ? n : h.default, h.min, h.max);
  }
  return out;
}

export const boundHandleValues = (room, values) => bound(normaliseRoom(room).handles, values);

export function compileRoom(room, values) {
  const r = normaliseRoom(room);
  const handles = bound(r.handles, values);
  const brightness = Object.hasOwn(handles, 'brightness') ? handles.brightness : r.handles[0].default;
  const wind = Object.hasOwn(handles, 'wind') ? handles.wind : r.handles[1].default;
  const draw = rngFrom(r.seed);
  const modes = r.body.modes.map((m) => {
    const f = r.body.rootHz * m.ratio * (0.985 + 0.03 * draw());
    const tilt = Math.max(0.2, f / r.body.rootHz) ** ((brightness - 0.5) * 0.72);
    return {
      frequency: Math.min(15000, roundTo(f, 3)),
      gain: roundTo(m.gain * tilt, 4),
      q: roundTo(clamp(5 + 18 * m.decay, 3, 52), 3),
    };
  });
  const delaysMs = r.space.delaysMs.map((d) => roundTo(d * (0.992 + 0.016 * draw()), 3));
  return {
    seed: r.seed,
    fingerprint: roomFingerprint(r),
    handles,
    body: { mix: r.body.mix, modes },
    space: {
      preDelayMs: r.space.preDelayMs,
      feedback: roundTo(r.space.decay, 4),
      diffusion: r.space.diffusion,
      dampingHz: roundTo(clamp(r.space.dampingHz * (0.58 + 0.76 * brightness), 700, 16000), 0),
      wet: r.space.wet,
      dry: r.space.dry,
      delaysMs,
    },
    bed: {
      ...r.bed,
      gain: roundTo(r.bed.gain * (0.18 + 1.28 * wind), 4),
      filterHz: roundTo(clamp(r.bed.filterHz * (0.68 + 0.68 * brightness), 300, 16000), 0),
    },
    spatial: {
      width: r.spatial.width,
      motionHz: r.spatial.motionHz,
      motionDepth: roundTo(r.spatial.motionDepth * (0.25 + 0.75 * wind), 4),
    },
  };
}

export const cloneRoom = (room = COPPER_COAST) => JSON.parse(JSON.stringify(normaliseRoom(room)));
