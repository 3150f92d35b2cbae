import test from 'node:test';
import assert from 'node:assert/strict';
import {
  documentFilename, parseUlmaDocument, serializeUlmaDocument, migrateUlmaDocument,
  LaunchDocumentDeduper, UlmaDocumentService, UlmaDocumentError, MAX_DOCUMENT_BYTES,
} from '../../../web/src/documents/documents.js';
import { RecentSessions } from '../../../web/src/documents/recent.js';
import { fakePlatform, memoryStorage } from '../../support/fake-platform.js';

const STATE = { v: 2, voices: [{ id: 'A', freq: 136.1 }] };
const settle = () => new Promise((r) => setTimeout(r, 0));
const doc = (patch) => JSON.stringify({ format: 'ulma.session', version: 1, title: 'T', state: STATE, ...patch });

test('refusals carry their code and exact message', () => {
  const cases = [
    ['not json', 'invalid-document', 'The ULMA document is not valid JSON.'],
    ['[]', 'invalid-document', 'This file is not a ULMA session document.'],
    [JSON.stringify({ format: 'ulma.moment', version: 1 }), 'invalid-document',
      'This file is a sealed moment (an Edition), not a session document: add it to the moment bank with IMPORT .ULMA, or play it in VASK Player.'],
    [JSON.stringify({ format: 'ulma-room', v: 1 }), 'invalid-document', 'This file is a MOOD room, not a session document: open it on the MOOD page.'],
    [JSON.stringify({ format: 'toString' }), 'invalid-document', 'This file is not a ULMA session document.'],
    [doc({ version: 1.5 }), 'invalid-document', 'The ULMA document has no valid version.'],
    [doc({ version: '1' }), 'invalid-document', 'The ULMA document has no valid version.'],
    [doc({ version: 2 }), 'unsupported-version', 'This document uses version 2; this build supports up to version 1.'],
    [doc({ version: -1 }), 'unsupported-version', 'This document uses version -1; this build supports up to version 1.'],
    [doc({ state: null }), 'invalid-document', 'The ULMA document does not contain an instrument state.'],
    [doc({ state: { voices: {} } }), 'invalid-document', 'The ULMA document does not contain an instrument state.'],
    [doc({ state: { voices: [] } }), 'invalid-document', 'The ULMA document has an invalid voice bank.'],
    [doc({ state: { voices: Array(33).fill({ freq: 1 }) } }), 'invalid-document', 'The ULMA document has an invalid voice bank.'],
    [doc({ state: { voices: [{}] } }), 'invalid-document', 'The ULMA document contains an invalid voice.'],
    [doc({ state: { voices: [{ freq: 'x' }] } }), 'invalid-document', 'The ULMA document contains an invalid voice.'],
    [doc({ state: { voices: [7] } }), 'invalid-document', 'The ULMA document contains an invalid voice.'],
  ];
  for (const [text, code, message] of cases) {
    assert.throws(() => parseUlmaDocument(text), (e) => e instanceof UlmaDocumentError
      && e.name === 'UlmaDocumentError' && e.code === code && e.message === message, text);
  }
  // The voice bank's bounds, both sides: 1 and 32 voices read.
  for (const n of [1, 32]) assert.equal(parseUlmaDocument(doc({ state: { voices: Array(n).fill({ freq: 1 }) } })).state.voices.length, n);
  // A byte-order mark before the JSON is read past, as a browser's file reader does.
  assert.equal(parseUlmaDocument(`\ufeff${doc({ title: 'marked' })}`).title, 'marked');
  // null converts to 0 and numeric text passes.
  assert.equal(parseUlmaDocument(doc({ state: { voices: [{ freq: null }, { freq: '2.5' }] } })).state.voices.length, 2);
  assert.throws(() => serializeUlmaDocument({ novoices: 1 }), { code: 'invalid-state', message: 'The current instrument state cannot be saved.' });
});

test('titles and metadata normalise; version 0 migrates and drops other keys', () => {
  assert.equal(parseUlmaDocument(doc({ title: '   ' })).title, 'Untitled');
  assert.deepEqual(parseUlmaDocument(doc({ metadata: [1] })).metadata, {});
  const old = { format: 'ulma.session', version: 0, recipe: STATE, extra: 1, createdAt: '2020-01-01T00:00:00.000Z' };
  assert.deepEqual(migrateUlmaDocument(old), {
    format: 'ulma.session', version: 1, title: 'Untitled', createdAt: '2020-01-01T00:00:00.000Z', savedAt: null,
    instrument: { product: 'ULMA Studio' }, state: STATE, metadata: {},
  });
});

test('serialised text is fixed: key order, two-space indent, no trailing newline', () => {
  const text = serializeUlmaDocument(STATE, {
    title: ' Morning Field ', now: '2026-01-02T03:04:05.678Z', engine: { name: 'KV-07', version: '2.4.0', hash: 'abc' },
  });
  assert.equal(text, `{
  "format": "ulma.session",
  "version": 1,
  "title": "Morning Field",
  "createdAt": "2026-01-02T03:04:05.678Z",
  "savedAt": "2026-01-02T03:04:05.678Z",
  "instrument": {
    "product": "ULMA Studio",
    "engine": {
      "name": "KV-07",
      "version": "2.4.0",
      "hash": "abc"
    }
  },
  "state": {
    "v": 2,
    "voices": [
      {
        "id": "A",
        "freq": 136.1
      }
    ]
  },
  "metadata": {}
}`);
});

test('documentFilename', () => {
  const long = 'x'.repeat(120);
  const emoji = `${'a'.repeat(89)}\u{1F600}tail`; // the pair would straddle the 90-unit cut
  const cases = [
    ['a/b:c', 'a-b-c.ulma'],
    [' . . ', 'untitled.ulma'],
    ['', 'untitled.ulma'],
    ['Song.ULMA', 'Song.ULMA'],
    [long, `${'x'.repeat(90)}.ulma`],
    ['a\uFF0Fb', 'a-b.ulma'], // fullwidth slash folds to "/" under NFKC
    ['tab\there?', 'tab-here-.ulma'],
    ['a\u001eb\u001fc\u007fd', 'a-b-c\u007fd.ulma'], // every character below U+0020, and only those
    [emoji, `${'a'.repeat(89)}.ulma`],
  ];
  for (const [title, want] of cases) assert.equal(documentFilename(title), want, JSON.stringify(title));
  assert.doesNotMatch(documentFilename(emoji), /[\uD800-\uDBFF](?![\uDC00-\uDFFF])/);
});

test('the deduper lets each reference through once; paths compare exactly', () => {
  const d = new LaunchDocumentDeduper();
  assert.equal(d.take('/home/u/Song.ulma'), true);
  assert.equal(d.take('/home/u/Song.ulma'), false);
  assert.equal(d.take('/home/u/song.ulma'), true, 'a case-sensitive file system holds two documents');
  assert.equal(d.take(''), false);
  assert.equal(d.take(null), false);
  const file = { name: 'A.ulma', lastModified: 5, size: 9 };
  assert.equal(d.take(file), true);
  assert.equal(d.take({ ...file, name: 'a.ulma' }), false);
  assert.equal(d.take('/home/u/Song.ulma'), true, 'again after another one');
  d.settle('the document it opened');
  assert.equal(d.take('/home/u/Song.ulma', 'the document it opened'), false);
  assert.equal(d.take('/home/u/Song.ulma', 'a document saved since'), true);
});

function service({ desktop = true, answers, files, apply, now } = {}) {
  const platform = fakePlatform({ desktop, answers, files });
  const recent = new RecentSessions({ storage: memoryStorage() });
  let state = STATE;
  const svc = new UlmaDocumentService({
    capture: () => state, apply: apply ?? (async (s) => { state = s; }), recent, runtime: {}, engine: null, platform, now,
  });
  return { svc, platform, recent, setState: (s) => { state = s; } };
}

const saves = (p) => p.calls.filter((c) => c.name === 'saveTextDocument').map((c) => c.args[0]);

test('first save goes to the shelf; a renamed name is reused, overwriting', async () => {
  const { svc, platform, recent } = service({
    answers: { saveTextDocument: () => ({ path: '/d/Sessions/field-2.ulma', name: 'field-2.ulma', renamed: true }) },
  });
  const first = await svc.save('field');
  assert.equal(first.saved.renamed, true);
  await svc.save('field, retitled');
  assert.deepEqual(saves(platform), [
    { dir: 'sessions', name: 'field.ulma', overwrite: false },
    { dir: 'sessions', name: 'field-2.ulma', overwrite: true },
  ]);
  assert.equal(svc.current.title, 'field, retitled');
  assert.equal(svc.dirty, false);
  assert.ok(svc.lastExplicitSavedAt > 0);
  assert.equal(recent.list()[0].reference, '/d/Sessions/field-2.ulma');
});

test('Save As overwrites the chosen path; a cancelled dialog changes nothing', async () => {
  const { svc, platform } = service({ answers: { saveFileDialog: '/tmp/x/Chosen.ulma' } });
  await svc.saveAs('Chosen');
  assert.deepEqual(saves(platform), [{ path: '/tmp/x/Chosen.ulma', overwrite: true }]);
  assert.deepEqual(svc.current.target, { path: '/tmp/x/Chosen.ulma', overwrite: true });

  const cancelled = service({ answers: { saveFileDialog: null } });
  assert.deepEqual(await cancelled.svc.saveAs('Nope'), { cancelled: true });
  assert.equal(cancelled.svc.current, null);
  assert.deepEqual(saves(cancelled.platform), []);
});

test('opening through the dialog saves back to the same path', async () => {
  const files = { '/elsewhere/Song.ulma': doc({ title: 'Song' }) };
  const { svc, platform } = service({ files, answers: { openFileDialog: ['/elsewhere/Song.ulma'] } });
  const opened = await svc.open();
  assert.equal(opened.cancelled, false);
  assert.equal(svc.current.name, 'Song.ulma');
  await svc.save();
  assert.deepEqual(saves(platform), [{ path: '/elsewhere/Song.ulma', overwrite: true }]);
  assert.deepEqual(await service().svc.open(), { cancelled: true });
});

test('a path the operator opened is saved back in place; one reopened from the recent list is filed anew in Sessions', async () => {
  const SHELF = '/home/u/Documents/ULMA';
  const files = {
    [`${SHELF}/Sessions/In.ulma`]: doc({ title: 'In' }),
    [`${SHELF}/Exports/Kept.ulma`]: doc({ title: 'Kept' }),
    '/mnt/usb/Out.ulma': doc({ title: 'Out' }),
  };
  const cases = [
    // [path, how it arrived, target, first save]
    [`${SHELF}/Sessions/In.ulma`, { shelf: true }, { dir: 'sessions', name: 'In.ulma', overwrite: true }],
    [`${SHELF}/Sessions/In.ulma`, {}, { dir: 'sessions', name: 'In.ulma', overwrite: true }],
    [`${SHELF}/Exports/Kept.ulma`, { shelf: true }, null, { dir: 'sessions', name: 'Kept.ulma', overwrite: false }],
    [`${SHELF}/Exports/Kept.ulma`, {}, { path: `${SHELF}/Exports/Kept.ulma`, overwrite: true }],
    ['/mnt/usb/Out.ulma', { shelf: true }, null, { dir: 'sessions', name: 'Out.ulma', overwrite: false }],
    // The open dialog, a launch, a second launch and a drop the host took all arrive this way.
    ['/mnt/usb/Out.ulma', {}, { path: '/mnt/usb/Out.ulma', overwrite: true }],
  ];
  for (const [path, how, target, first = target] of cases) {
    const { svc, platform } = service({ files });
    await svc.loadSource(path, how);
    assert.deepEqual(svc.current.target, target, `${path} ${JSON.stringify(how)}`);
    assert.equal(svc.current.reference, path);
    await svc.save();
    assert.deepEqual(saves(platform), [first], `${path} ${JSON.stringify(how)}`);
  }
});

test('a failing apply leaves the current document and the recent list as they were', async () => {
  const files = { '/a/One.ulma': doc({ title: 'One' }), '/a/Two.ulma': doc({ title: 'Two' }) };
  let fail = false;
  const { svc, recent } = service({ files, apply: async () => { if (fail) throw new Error('apply failed'); } });
  await svc.loadSource('/a/One.ulma');
  const before = { current: svc.current, recent: recent.list() };
  fail = true;
  await assert.rejects(svc.loadSource('/a/Two.ulma'), /apply failed/);
  assert.deepEqual({ current: svc.current, recent: recent.list() }, before);
});

test('a dropped file opens without a reference; its next save is a new shelf document', async () => {
  const { svc, platform } = service();
  const file = { name: 'Drop.ulma', text: async () => doc({ title: 'Dropped' }) };
  await svc.loadSource(file);
  assert.equal(svc.current.reference, null);
  assert.equal(svc.current.target, null);
  await svc.save();
  assert.deepEqual(saves(platform), [{ dir: 'sessions', name: 'Dropped.ulma', overwrite: false }]);
  // The host is never asked to read a file object as if it were a path.
  assert.equal(platform.calls.filter((c) => c.name === 'readTextDocument').length, 0);
});

test('a second SAVE while one is in flight files one document', async () => {
  let release;
  const gate = new Promise((r) => { release = r; });
  const { svc, platform } = service({
    answers: { saveTextDocument: async () => { await gate; return { path: '/d/S/a.ulma', name: 'a.ulma', renamed: false }; } },
  });
  const one = svc.save('a');
  const two = svc.save('a');
  release();
  assert.equal(await one, await two);
  assert.equal(saves(platform).length, 1);
});

test('a Save As while a plain save is in flight waits for it, then asks for its path', async () => {
  let release;
  const gate = new Promise((r) => { release = r; });
  const { svc, platform } = service({
    answers: {
      saveTextDocument: async () => { await gate; },
      saveFileDialog: '/tmp/b.ulma',
    },
  });
  const plain = svc.save('a');
  const as = svc.saveAs('a');
  const asAgain = svc.saveAs('a');
  assert.equal(as, asAgain, 'a second Save As joins the first');
  await settle();
  assert.equal(platform.calls.filter((c) => c.name === 'saveFileDialog').length, 0, 'no dialog before the save is filed');
  release();
  await plain;
  const result = await as;
  assert.equal(result.cancelled, false);
  assert.deepEqual(saves(platform), [{ dir: 'sessions', name: 'a.ulma', overwrite: false }, { path: '/tmp/b.ulma', overwrite: true }]);
  assert.deepEqual(svc.current.target, { path: '/tmp/b.ulma', overwrite: true });
});

test('in a browser a save downloads and keeps no target', async () => {
  const { svc, platform } = service({ desktop: false });
  const result = await svc.save('Morning Field');
  assert.equal(result.saved.browser, true);
  assert.equal(platform.calls.find((c) => c.name === 'saveTextDocument').args[2].name, 'Morning Field.ulma');
  assert.equal(svc.current.target, null);
});

test('opening and saving are dated on the page clock; the last explicit save never runs back', async () => {
  let t = Date.UTC(2026, 0, 2, 3, 4, 5, 678);
  const files = { '/a/One.ulma': doc({ title: 'One', createdAt: '2025-05-05T00:00:00.000Z' }) };
  const { svc, platform, recent } = service({ files, now: () => t });
  await svc.loadSource('/a/One.ulma');
  assert.equal(recent.list()[0].lastOpened, t);
  t += 60_000;
  await svc.save();
  const written = JSON.parse(platform.calls.find((c) => c.name === 'saveTextDocument').args[1]);
  assert.equal(written.savedAt, '2026-01-02T03:05:05.678Z');
  assert.equal(written.createdAt, '2025-05-05T00:00:00.000Z', 'an opened document keeps its creation');
  assert.equal(svc.lastExplicitSavedAt, t);
  assert.deepEqual([recent.list()[0].lastOpened, recent.list()[0].lastSaved], [t, t]);
  const saved = t;
  t -= 3_600_000; // the wall clock is set back an hour
  await svc.save();
  assert.equal(svc.lastExplicitSavedAt, saved);
  assert.equal(recent.list()[0].lastOpened, t);
});

test('reads are bounded: the host is asked for at most the cap, a larger file or answer is refused with a line', async () => {
  const apply = async () => {};
  const padded = (bytes) => { const base = doc({ title: 'big' }); return base + ' '.repeat(bytes - Buffer.byteLength(base)); };
  const platform = fakePlatform({ files: { '/d/exact.ulma': padded(MAX_DOCUMENT_BYTES), '/d/over.ulma': padded(MAX_DOCUMENT_BYTES + 1) } });
  const service = new UlmaDocumentService({ capture: () => STATE, apply, runtime: {}, platform });
  assert.equal((await service.loadSource('/d/exact.ulma')).title, 'big', 'a document of exactly the cap is read');
  assert.deepEqual(platform.calls.find((c) => c.name === 'readTextDocument').args, ['/d/exact.ulma', { limit: MAX_DOCUMENT_BYTES }]);
  // A host that answers past the cap all the same (an older one) is held to it here.
  await assert.rejects(service.loadSource('/d/over.ulma'), { code: 'too-large', message: 'file is 4.1 MB; a ULMA document may be at most 4 MB' });
  // A file object is refused by its size before a byte of it is read.
  let read = false;
  const huge = { name: 'huge.ulma', size: 100 * 1048576, lastModified: 1, text: async () => { read = true; return ''; } };
  await assert.rejects(service.loadSource(huge), { code: 'too-large', message: 'file is 100 MB; a ULMA document may be at most 4 MB' });
  assert.equal(read, false);
  const exact = { name: 'exact.ulma', size: MAX_DOCUMENT_BYTES, lastModified: 1, text: async () => padded(MAX_DOCUMENT_BYTES) };
  assert.equal((await service.loadSource(exact)).title, 'big');
  assert.equal(service.current.name, 'exact.ulma');
});
