import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  COPPER_COAST, ROOM_COMPILE_VERSION, normaliseRoom, parseRoom, serializeRoom, roomFingerprint,
  compileRoom, cloneRoom, boundHandleValues, defaultHandleValues, seedFrom, isRoomError, RoomTypeError,
} from '../../../web/src/rooms/room.js';

const coast = () => cloneRoom(COPPER_COAST);

test('the golden path: serialise → parse gives the same room and fingerprint; compile is stable', () => {
  const text = serializeRoom(COPPER_COAST);
  assert.ok(text.endsWith('}\n') && text.includes('\n  "format": "ulma-room"'));
  const back = parseRoom(text);
  assert.deepEqual(back, normaliseRoom(COPPER_COAST));
  assert.equal(roomFingerprint(back), roomFingerprint(COPPER_COAST));
  assert.equal(roomFingerprint(COPPER_COAST), 'room-22ffbc8c');
  assert.deepEqual(compileRoom(back, {}), compileRoom(COPPER_COAST, {}));
  // whitespace and key order in the file do not matter
  const shuffled = JSON.stringify(Object.fromEntries(Object.entries(JSON.parse(text)).reverse()));
  assert.equal(roomFingerprint(parseRoom(shuffled)), roomFingerprint(COPPER_COAST));
  assert.equal(ROOM_COMPILE_VERSION, 1);
});

test('any normalised change moves the fingerprint', () => {
  const base = roomFingerprint(COPPER_COAST);
  for (const edit of [(r) => { r.name = 'OTHER'; }, (r) => { r.body.modes[6].gain = 0.15; }, (r) => { r.seed = 1; }, (r) => { r.bed.enabled = false; }]) {
    const r = coast();
    edit(r);
    assert.notEqual(roomFingerprint(r), base);
  }
});

test('compiled COPPER COAST: damping from brightness, tilt 1 at brightness 0.5, bounded handles', () => {
  const bp = compileRoom(COPPER_COAST, {});
  assert.equal(bp.space.dampingHz, Math.round(6400 * (0.58 + 0.76 * 0.56)));
  assert.deepEqual(bp.handles, { brightness: 0.56, wind: 0.42 });
  const flat = compileRoom(COPPER_COAST, { brightness: 0.5 });
  flat.body.modes.forEach((m, i) => assert.equal(m.gain, COPPER_COAST.body.modes[i].gain));
  assert.deepEqual(compileRoom(COPPER_COAST, { brightness: 0.9 }).body.modes.map((m) => m.frequency), flat.body.modes.map((m) => m.frequency),
    'handles never move mode frequencies');
  assert.deepEqual(boundHandleValues(COPPER_COAST, { brightness: 5, wind: 'x', constructor: 3 }), { brightness: 0.82, wind: 0.42 });
  assert.deepEqual(defaultHandleValues(), { brightness: 0.56, wind: 0.42 });
});

test('seed rule', () => {
  const cases = [['12', 12], [4294967297, 1], [null, 0], [false, 0], ['', 0], [7, 7]];
  for (const [v, want] of cases) assert.equal(seedFrom(v), want, String(v));
  assert.equal(seedFrom('abc'), seedFrom('abc'));
  assert.notEqual(seedFrom('abc'), seedFrom('abd'));
  assert.equal(seedFrom(undefined), seedFrom('ulma-room'));
  assert.equal(seedFrom(-3), seedFrom('-3'));
});

test('lists are cut to their limits; handle bounds cross over to the minimum', () => {
  const r = coast();
  r.body.modes = Array.from({ length: 13 }, (_, i) => ({ ratio: i + 1 }));
  r.handles.push({ id: 'third' }, { id: 'fourth' });
  r.handles[0] = { id: 'brightness', min: 0.9, max: 0.2 };
  const n = normaliseRoom(r);
  assert.equal(n.body.modes.length, 12);
  assert.deepEqual(n.handles.map((h) => h.id), ['brightness', 'wind', 'third']);
  assert.deepEqual([n.handles[0].min, n.handles[0].max, n.handles[0].default], [0.9, 0.9, 0.9]);
  assert.equal(serializeRoom(r).match(/"id": "third"/g).length, 1);
});

// [what, edit, message]
const REFUSALS = [
  ['null', () => null, 'A room must be an object.'],
  ['a list', () => [], 'A room must be an object.'],
  ['wrong format', (r) => { r.format = 'ulma-session'; }, 'This is not a ULMA room.'],
  ['version 2', (r) => { r.version = 2; }, 'Unsupported room version: 2'],
  ['version object', (r) => { r.version = { valueOf: 0, toString: 0 }; }, 'Unsupported room version: [object]'],
  ['body null', (r) => { r.body = null; }, 'A room BODY needs at least three modal resonances.'],
  ['two modes', (r) => { r.body.modes.length = 2; }, 'A room BODY needs at least three modal resonances.'],
  ['five delays', (r) => { r.space.delaysMs.push(80); }, 'A room SPACE needs four FDN delay lines.'],
  ['space a string', (r) => { r.space = 'fdn'; }, 'A room SPACE needs four FDN delay lines.'],
  ['one handle', (r) => { r.handles.length = 1; }, 'A room needs two or three exposed handles.'],
  ['handles null', (r) => { r.handles = null; }, 'A room needs two or three exposed handles.'],
  ['case-only duplicate', (r) => { r.handles[1].id = 'Brightness'; }, 'Duplicate room handle: brightness'],
  ['bed URL', (r) => { r.bed.asset = 'https://elsewhere.example/x.ogg'; }, 'A room BED must name a sound of the bank: https://elsewhere.example/x.ogg'],
  ['bed outside the bank', (r) => { r.bed.asset = 'assets/bank/../../index.html'; }, 'A room BED must name a sound of the bank: assets/bank/../../index.html'],
];

for (const [what, edit, message] of REFUSALS) {
  test(`refused: ${what}`, () => {
    const r = coast();
    const out = edit(r);
    const candidate = out === undefined ? r : out;
    assert.throws(() => normaliseRoom(candidate), (e) => isRoomError(e) && e.message === message);
    assert.throws(() => compileRoom(candidate, {}), (e) => isRoomError(e));
  });
}

test('a non-object candidate is a type error; bad JSON names the parser; long echoes are capped', () => {
  assert.throws(() => normaliseRoom(7), RoomTypeError);
  assert.throws(() => parseRoom('{nope'), (e) => isRoomError(e) && e.message.startsWith('The room file is not valid JSON: '));
  const r = coast();
  r.version = 'v'.repeat(10000);
  assert.throws(() => normaliseRoom(r), (e) => e.message.length < 120);
});

test('entries that are not objects are taken as empty and get defaults', () => {
  const r = coast();
  r.handles = [null, 'x'];
  r.body.modes = [null, 5, { ratio: { valueOf: 0, toString: 0 } }];
  r.spatial = null;
  const n = normaliseRoom(r);
  assert.deepEqual(n.handles.map((h) => [h.id, h.label, h.default]), [['handle-1', 'HANDLE-1', 0.5], ['handle-2', 'HANDLE-2', 0.5]]);
  assert.deepEqual(n.body.modes[2], { ratio: 1, gain: 0.25, decay: 1 });
  assert.deepEqual(n.spatial, { width: 0.7, motionHz: 0.04, motionDepth: 0.4 });
});

// Structural mutations of a valid room: objects for numbers, deep nesting, huge text, non-finite.
const hostile = fc.oneof(
  fc.constant(null), fc.constant(undefined), fc.constant(Number.NaN), fc.constant(Infinity), fc.constant(-Infinity),
  fc.constant({ valueOf: 0, toString: 0 }), fc.constant('9'.repeat(400)), fc.string(), fc.double(),
  fc.constant([[[[[[1]]]]]]), fc.constant(JSON.parse('['.repeat(500) + ']'.repeat(500))), fc.integer(), fc.boolean(),
  fc.constant({ __proto__: { rootHz: 1 } }), fc.constant('constructor'), fc.constant(Object.assign(new Array(4), { 3: null })),
);
const paths = (obj, prefix = []) => (obj && typeof obj === 'object'
  ? [prefix, ...Object.entries(obj).flatMap(([k, v]) => paths(v, [...prefix, k]))] : [prefix]);
const ALL_PATHS = paths(cloneRoom(COPPER_COAST)).filter((p) => p.length);

const finiteEverywhere = (v) => (v && typeof v === 'object' ? Object.values(v).every(finiteEverywhere) : typeof v !== 'number' || Number.isFinite(v));

test('mutated rooms: only room errors escape, and blueprints hold only finite numbers in range', () => {
  fc.assert(fc.property(fc.array(fc.tuple(fc.constantFrom(...ALL_PATHS), hostile), { minLength: 1, maxLength: 6 }), fc.dictionary(fc.string(), hostile), (edits, values) => {
    const r = coast();
    for (const [path, v] of edits) {
      let at = r;
      for (const k of path.slice(0, -1)) at = at && typeof at === 'object' ? at[k] : undefined;
      if (at && typeof at === 'object') at[path.at(-1)] = v;
    }
    let bp;
    try {
      bp = compileRoom(r, values);
    } catch (e) {
      assert.ok(isRoomError(e), `escaped: ${e?.name}: ${e?.message}`);
      return;
    }
    assert.ok(finiteEverywhere(bp));
    for (const m of bp.body.modes) assert.ok(m.frequency > 0 && m.frequency <= 15000 && m.q >= 3 && m.q <= 52 && m.gain >= 0);
    assert.ok(bp.space.dampingHz >= 700 && bp.space.dampingHz <= 16000 && bp.space.feedback < 1);
    assert.ok(bp.bed.filterHz >= 300 && bp.bed.gain >= 0 && bp.spatial.motionDepth <= 1);
    assert.equal(bp.space.delaysMs.length, 4);
  }), { numRuns: 400 });
});

// [key, lowest, highest, default]: the space's bounds keep its feedback network stable and its lines inside their delays.
const SPACE_BOUNDS = [['preDelayMs', 0, 160, 20], ['decay', 0.05, 0.94, 0.74], ['diffusion', 0.1, 0.92, 0.68],
  ['dampingHz', 500, 16000, 5200], ['wet', 0, 1, 0.6], ['dry', 0, 1, 0.55]];

test('every space value is held at its ends and falls back to its default', () => {
  for (const [key, lo, hi, def] of SPACE_BOUNDS) {
    for (const [given, want] of [[lo, lo], [hi, hi], [lo - 1e-6, lo], [hi + 1e-6, hi], [-1e9, lo], [1e9, hi], ['x', def], [undefined, def]]) {
      const room = coast();
      room.space[key] = given;
      assert.equal(normaliseRoom(room).space[key], want, `${key} ${given}`);
    }
  }
  const room = coast();
  room.space.delaysMs = [16.9, 120.1, 'x', 60];
  assert.deepEqual(normaliseRoom(room).space.delaysMs, [17, 120, 50, 60]);
  room.space.decay = 5;
  assert.equal(compileRoom(room, {}).space.feedback, 0.94, 'the feedback of the loudest room stays below one');
});
