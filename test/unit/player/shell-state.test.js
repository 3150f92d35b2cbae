import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createPlayerShellState, DAYLIGHT_KEY } from '../../../web/src/player/shell-state.js';
import { LIBRARY_KEY } from '../../../web/src/player/library.js';
import { memoryStorage } from '../../support/fake-platform.js';

const KESTRINE = fs.readFileSync(new URL('../../../web/editions/Kestrine.ulma', import.meta.url), 'utf8');
const variant = (change) => JSON.stringify(change(JSON.parse(KESTRINE)));
const withDuration = (seconds) => variant((doc) => ({ ...doc, presentation: { ...doc.presentation, title: 'Ninety', duration: seconds } }));
const HOOKS = ['climate', 'status', 'fieldWord', 'listening', 'lens', 'clock', 'playing', 'startable', 'present', 'refused', 'received', 'daylight'];
const LENSES = [{ name: 'FIELD' }, null, null, { name: 'CYMATICS' }, { name: 'NEURAL' }];

// A Player state on a manual clock: time, timers and frames move only when the test moves them.
function player({
  storage = memoryStorage(), files = {}, launch = null, builtIn = async () => KESTRINE, lenses = LENSES,
  reducedMotion = false, audioFails = false, recipeLens = null,
} = {}) {
  let t = 0;
  let nextId = 1;
  const timers = new Map();
  let frames = new Map();
  const calls = [];
  const applied = [];
  let drawn = 0;
  const audio = {
    engaged: false,
    amp: 0,
    ctx: { state: 'running', resume: async () => {} },
    engage() { if (audioFails) throw new Error('no device'); this.engaged = true; calls.push(['engage']); },
    standby() { this.engaged = false; calls.push(['standby']); },
  };
  for (const name of ['setMasterLevel', 'setCutoff', 'setChamber', 'setBeatMode', 'setBeat']) audio[name] = (...args) => calls.push([name, ...args]);
  const platform = {
    listenForOpenDocument: () => () => {},
    getLaunchDocument: async () => launch,
    readBinaryDocument: async (path, runtime, { limit } = {}) => {
      if (!(path in files)) throw { code: 'not-found', message: 'gone' };
      const bytes = typeof files[path] === 'string' ? new TextEncoder().encode(files[path]) : files[path];
      if (limit !== undefined && bytes.length > limit) throw { code: 'too-large', message: 'file is over the cap' };
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    },
    openFileDialog: async () => [],
  };
  const shown = {};
  const state = createPlayerShellState({
    applyRecipe: async (recipe) => { applied.push(recipe); if (recipeLens !== null) drawn = recipeLens; },
    audio,
    setLens: (i) => { calls.push(['setLens', i]); drawn = i; },
    activeLens: () => drawn,
    LENSES: lenses,
    platform,
    storage,
    now: () => t,
    fetchText: builtIn,
    reducedMotion,
    timers: {
      set: (fn, ms) => { const id = nextId++; timers.set(id, { due: t + ms, fn }); return id; },
      clear: (id) => { timers.delete(id); },
    },
    frames: {
      request: (fn) => { const id = nextId++; frames.set(id, fn); return id; },
      cancel: (id) => { frames.delete(id); },
    },
  });
  state.connect(Object.fromEntries(HOOKS.map((name) => [name, (...args) => { shown[name] = args; }])));
  return {
    state, audio, calls, applied, shown, storage,
    // Moves the clock, firing each timer that falls due on the way, in order.
    advance(ms) {
      const end = t + ms;
      for (;;) {
        const due = [...timers].filter(([, x]) => x.due <= end).sort((a, b) => a[1].due - b[1].due)[0];
        if (!due) break;
        timers.delete(due[0]);
        t = due[1].due;
        due[1].fn();
      }
      t = end;
    },
    frame() {
      const pending = frames;
      frames = new Map();
      for (const fn of pending.values()) fn(t);
      return frames.size;
    },
  };
}

test('arriving: a launch document wins, an empty library gets the built-in edition, a known listener is asked to open one', async (t) => {
  const known = memoryStorage();
  await player({ storage: known }).state.start();
  const cases = [
    { name: 'empty library', opts: {}, title: 'Kestrine', status: 'Ready. Press ENGAGE when you are.' },
    { name: 'launch document', opts: { launch: '/docs/ninety.ulma', files: { '/docs/ninety.ulma': withDuration(90) } }, title: 'Ninety', status: 'Ready. Press ENGAGE when you are.', clock: '00:00 / 01:30' },
    { name: 'known listener', opts: { storage: known }, title: null, status: 'Open an Edition to begin.' },
    { name: 'built-in unreachable', opts: { builtIn: async () => { throw new Error('HTTP 404'); } }, title: null, status: 'Open an Edition to begin.' },
    { name: 'launch file gone', opts: { launch: '/docs/gone.ulma' }, title: null, status: 'This Edition is no longer there: the file was moved, renamed or deleted.' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const p = player(c.opts);
      await p.state.start();
      assert.equal(p.state.current?.presentation.title ?? null, c.title);
      assert.equal(p.state.status.text, c.status);
      assert.equal(p.state.startable, c.title !== null);
      assert.ok(!p.calls.some(([name]) => name === 'engage'), 'opening never starts the sound');
      if (c.clock) assert.equal(p.shown.clock[0], c.clock);
    });
  }
  assert.equal(JSON.parse(known.getItem(LIBRARY_KEY)).length, 1, 'the known listener keeps the one edition heard before');
});

test('an opened edition is presented, remembered and heard at its own values', async () => {
  const p = player();
  await p.state.start();
  assert.deepEqual(p.shown.present[0], {
    title: 'Kestrine', author: 'by ULMA Workshop', credit: 'Kestrine — ULMA Workshop', series: 'Vesperine · 1',
    description: 'The opening field. Hold under the arrival and the first settling.', artwork: p.state.current.presentation.artwork,
    provenance: 'unsigned Edition',
  });
  assert.equal(p.state.fieldWord, 'standby');
  assert.equal(p.state.library.count(), 1);
  assert.ok(p.shown.received);
  assert.equal(p.state.climateVisualContext.palette.accent, '#B5613A');
  assert.equal(p.calls.filter(([name]) => name === 'setMasterLevel').at(-1)[1], 0.8);
});

test('a refused document leaves the engine untouched and nothing to engage', async (t) => {
  const cases = [
    ['a working session', JSON.stringify({ format: 'ulma.session', version: 1, title: 'Work', state: {} }), 'This is a ULMA Studio working session, not a published Edition. Ask its author to seal it.'],
    ['another format', JSON.stringify({ format: 'other' }), 'This file is not a ULMA Edition.'],
    ['no JSON', 'not json', 'This Edition could not be opened safely. The file may be damaged.'],
    ['a broken token', variant((doc) => ({ ...doc, token: 'x'.repeat(40) })), 'This Edition could not be opened safely. The file may be damaged.'],
    ['a newer document', variant((doc) => ({ ...doc, v: 99 })), 'This Edition was made with a newer version of ULMA than this one.'],
    ['over the size cap', ' '.repeat(4 * 1024 * 1024 + 1), 'This file is too large to be a ULMA Edition.'],
  ];
  for (const [name, text, message] of cases) {
    await t.test(name, async () => {
      const p = player({ builtIn: async () => { throw new Error('none'); } });
      await p.state.start();
      p.frame(); // the page's first frame draws the listener's lens
      const engineCalls = p.calls.length;
      assert.equal(await p.state.openText(text, { filename: 'Work.ulma' }), false);
      assert.deepEqual(p.state.status, { text: message, tone: 'warn' });
      assert.deepEqual(p.shown.refused, ['Work.ulma']);
      assert.equal(p.state.current, null);
      assert.equal(p.state.startable, false);
      assert.equal(p.state.fieldWord, '');
      assert.equal(p.applied.length, 0);
      assert.deepEqual(p.calls.slice(engineCalls), []);
      assert.equal(p.state.library.count(), 0);
    });
  }
});

test('a refusal replaces the open edition, and a file over the cap is refused unread', async () => {
  const p = player({ launch: '/n.ulma', files: { '/n.ulma': withDuration(90) } });
  await p.state.start();
  await p.state.engage();
  p.advance(10000);
  let read = false;
  const huge = { name: 'huge.ulma', size: 5 * 1024 * 1024, arrayBuffer: async () => { read = true; return new ArrayBuffer(0); } };
  assert.equal(await p.state.openFile(huge), false);
  assert.equal(read, false);
  assert.equal(p.state.current, null);
  assert.equal(p.state.status.text, 'This file is too large to be a ULMA Edition.');
  assert.equal(p.shown.clock[0], '00:00', 'the refused file has no time of its own');
  const unreadable = { name: 'locked.ulma', size: 10, arrayBuffer: async () => { throw Object.assign(new Error('x'), { name: 'NotReadableError' }); } };
  await p.state.openFile(unreadable);
  assert.equal(p.state.status.text, 'This Edition may not be read: access to the file was refused.');
});

test('play time counts only while engaged; the edition ends at its duration and RESTART plays it whole again', async () => {
  const p = player({ launch: '/n.ulma', files: { '/n.ulma': withDuration(90) } });
  await p.state.start();
  await p.state.toggleEngage();
  assert.equal(p.state.playing, true);
  assert.deepEqual(p.shown.playing, [true]);
  assert.equal(p.state.status.text, '');
  p.advance(60000);
  p.state.toggleEngage();
  assert.equal(p.state.fieldWord, 'dissolving');
  p.advance(2399);
  assert.equal(p.state.fieldWord, 'dissolving');
  p.advance(1);
  assert.equal(p.state.fieldWord, 'standby');
  p.advance(120000);
  assert.equal(p.shown.clock[0], '01:00 / 01:30');
  await p.state.toggleEngage();
  p.advance(29000);
  assert.equal(p.state.playing, true);
  p.advance(1500);
  assert.equal(p.state.playing, false);
  assert.equal(p.state.status.text, 'The session has completed.');
  assert.equal(p.shown.clock[0], '00:00 / 01:30');
  await p.state.engage();
  p.advance(70000);
  await p.state.restart();
  assert.equal(p.shown.clock[0], '00:00 / 01:30');
  p.advance(85000);
  assert.equal(p.state.playing, true);
  p.advance(6000);
  assert.equal(p.state.playing, false);
});

test('the field word follows the arrival and the sound while playing', async () => {
  const p = player();
  await p.state.start();
  await p.state.engage();
  p.frame();
  assert.equal(p.state.fieldWord, 'arriving');
  p.advance(2000);
  p.audio.amp = 0.1;
  p.frame();
  assert.equal(p.state.fieldWord, 'held');
  p.audio.amp = 0.01;
  p.frame();
  assert.equal(p.state.fieldWord, 'settling');
  p.state.standby();
  assert.equal(p.frame(), 0, 'no frame runs once the sound stands by');
});

test('an audio device that will not open is said so, and nothing plays', async () => {
  const p = player({ audioFails: true });
  await p.state.start();
  await p.state.engage();
  assert.equal(p.state.playing, false);
  assert.deepEqual(p.state.status, { text: 'The audio device could not be opened.', tone: 'warn' });
  assert.deepEqual(p.shown.playing, [false]);
});

test('the listener\'s lens is drawn again after an edition that names another, and set only when it differs', async () => {
  const p = player({ recipeLens: 4 });
  assert.deepEqual(p.state.lenses.map((l) => l.name), ['FIELD', 'NEURAL', 'CYMATICS']);
  const opening = p.state.start();
  assert.deepEqual(p.shown.lens, [3, 'APERTURE · CYMATICS']);
  await opening;
  p.frame();
  const sets = () => p.calls.filter(([name]) => name === 'setLens').map(([, i]) => i);
  assert.deepEqual(sets(), [3], 'after the apply; the first frame finds it drawn and sets nothing');
  p.state.chooseLens(0);
  assert.deepEqual(p.shown.lens, [0, 'APERTURE · FIELD']);
  await p.state.openText(KESTRINE);
  assert.equal(p.state.lens, 0);
  assert.deepEqual(sets(), [3, 0, 0]);

  const steady = player();
  await steady.state.start();
  steady.frame();
  assert.deepEqual(steady.calls.filter(([name]) => name === 'setLens').map(([, i]) => i), [3], 'the same lens is not set twice');

  const bare = player({ lenses: [] });
  const arriving = bare.state.start();
  assert.deepEqual(bare.state.lenses, []);
  assert.deepEqual(bare.shown.lens, [null, 'APERTURE']);
  await arriving;
  assert.deepEqual(bare.shown.lens, [0, 'APERTURE'], 'with no lens offered, the one the engine draws is followed, unnamed');
  assert.deepEqual(bare.calls.filter(([name]) => name === 'setLens'), []);
});

test('day or night is kept in storage; a store that refuses reads as night and changes nothing', async (t) => {
  const cases = [
    ['stored day', () => { const s = memoryStorage(); s.setItem(DAYLIGHT_KEY, '1'); return s; }, true, '0'],
    ['nothing stored', () => memoryStorage(), false, '1'],
    ['a refusing store', () => memoryStorage({ refuse: true }), false, undefined],
    ['no store at all', () => null, false, undefined],
  ];
  for (const [name, make, initial, stored] of cases) {
    await t.test(name, () => {
      const storage = make();
      const p = player({ storage });
      assert.equal(p.state.daylight, initial);
      assert.equal(p.state.toggleDaylight(), !initial);
      assert.deepEqual(p.shown.daylight, [!initial]);
      if (stored !== undefined) assert.equal(storage.getItem(DAYLIGHT_KEY), stored);
    });
  }
});

test('a fader eases to its target over frames, at once under reduced motion; an unknown key does nothing', async () => {
  const eased = player();
  await eased.state.start();
  eased.state.setTarget('level', 0.2);
  assert.notEqual(eased.state.runtimeState.applied.level, 0.2);
  let guard = 0;
  while (eased.frame() && guard++ < 500);
  assert.equal(eased.state.runtimeState.applied.level, 0.2);
  assert.equal(eased.calls.filter(([name]) => name === 'setMasterLevel').at(-1)[1], 0.2);
  eased.state.setTarget('constructor', 1);
  assert.equal(eased.frame(), 0);

  const still = player({ reducedMotion: true });
  await still.state.start();
  still.state.setTarget('level', 0.2);
  assert.equal(still.state.runtimeState.applied.level, 0.2);
  assert.equal(still.shown.listening[0].level, 0.2);
});

test('an edition of exactly the size cap opens by every way; one byte more is refused', async (t) => {
  const CAP = 4 * 1024 * 1024;
  const sized = (bytes) => KESTRINE + ' '.repeat(bytes - Buffer.byteLength(KESTRINE));
  const asFile = (text) => { const b = new TextEncoder().encode(text); return { name: 'cap.ulma', size: b.length, arrayBuffer: async () => b.buffer }; };
  const ways = {
    'text handed in': (p, text) => p.state.openText(text, { filename: 'cap.ulma' }),
    'a file': (p, text) => p.state.openFile(asFile(text)),
    'a path': (p, text, files) => { files['/cap.ulma'] = text; return p.state.openPath('/cap.ulma'); },
  };
  for (const [way, open] of Object.entries(ways)) {
    await t.test(way, async () => {
      const files = {};
      const p = player({ files, builtIn: async () => { throw new Error('none'); } });
      await p.state.start();
      assert.equal(await open(p, sized(CAP), files), true, 'exactly the cap');
      assert.equal(p.state.current.presentation.title, 'Kestrine');
      assert.equal(await open(p, sized(CAP + 1), files), false, 'one byte over');
      assert.equal(p.state.status.text, 'This file is too large to be a ULMA Edition.');
    });
  }
});

test('the bytes of an edition are read as a browser reads them: a byte-order mark, UTF-16 by its mark; other bytes are damaged', async (t) => {
  const utf16 = (text, bigEndian) => {
    const out = new Uint8Array(2 + text.length * 2);
    out.set(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]);
    for (let i = 0; i < text.length; i += 1) {
      const u = text.charCodeAt(i);
      out[2 + i * 2 + (bigEndian ? 1 : 0)] = u & 0xff;
      out[2 + i * 2 + (bigEndian ? 0 : 1)] = u >> 8;
    }
    return out;
  };
  const utf8 = new TextEncoder().encode(KESTRINE);
  const cases = [
    ['UTF-8 with a byte-order mark', Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8]), true],
    ['UTF-16LE by its mark', utf16(KESTRINE, false), true],
    ['UTF-16BE by its mark', utf16(KESTRINE, true), true],
    ['Latin-1 bytes in the title', new TextEncoder().encode(KESTRINE.replace('"Kestrine"', '"Kestr\u0000ne"')).map((b) => (b === 0 ? 0xe9 : b)), false],
  ];
  for (const [name, bytes, opens] of cases) {
    await t.test(name, async () => {
      const files = { '/e.ulma': bytes };
      const p = player({ files, builtIn: async () => { throw new Error('none'); } });
      await p.state.start();
      assert.equal(await p.state.openPath('/e.ulma'), opens);
      if (opens) assert.equal(p.state.current.presentation.title, 'Kestrine');
      else assert.equal(p.state.status.text, 'This Edition could not be opened safely. The file may be damaged.');
      // The same bytes as a browser file open or fail alike.
      const q = player({ builtIn: async () => { throw new Error('none'); } });
      await q.state.start();
      assert.equal(await q.state.openFile({ name: 'e.ulma', size: bytes.length, arrayBuffer: async () => bytes.slice().buffer }), opens);
    });
  }
});
