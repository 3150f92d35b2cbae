import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHandDiagnostics, cleanDiagnosticText, handDiagnostics } from '../../../web/src/hands/hand-diagnostics.js';

const quiet = { info() {}, warn() {}, log() {} };
const make = (opts = {}) => {
  let t = 0;
  const d = createHandDiagnostics({
    now: () => (t += 12.4), epoch: () => Date.UTC(2026, 0, 2, 3, 4, 5), log: quiet,
    environment: () => ({ userAgent: 'Mozilla/5.0 (X11; Linux x86_64) Test/1', platform: 'Linux x86_64' }),
    ...opts,
  });
  return d;
};

test('every home-folder path is cleaned, and nothing else', () => {
  const homes = ['/srv/people/ana', '/opt/users/bo/'];
  const rows = [
    ['open /Users/ana/Library/x.task failed', 'open [path] failed'],
    ['at /home/bo/app/vision.mjs:3:9)', 'at [path])'],
    ['file:///home/bo/x', 'file://[path]'],
    ['cwd=/root/work "quoted"', 'cwd=[path] "quoted"'],
    ['HOME=/root', 'HOME=[path]'],
    ['/var/home/cleo/.cache/m', '[path]'],
    ['/export/home/dee/a and /usr/home/eve/b', '[path] and [path]'],
    ['/var/root/Library', '[path]'],
    ["'/HOME/Bo/x'", "'[path]'"],
    ['C:\\Users\\Fay\\AppData\\x.js', '[path]'],
    ['c:\\\\users\\\\fay\\\\x', '[path]'],
    ['D:/Users/fay/x', '[path]'],
    ['see /srv/people/ana/notes.txt', 'see [path]'],
    ['in /opt/users/bo', 'in [path]'],
    // Not home folders.
    ['/rootfs/bin/sh', '/rootfs/bin/sh'],
    ['/usr/share/x /opt/app /srv/people/anabel', '/usr/share/x /opt/app /srv/people/anabel'],
    ['assets/mediapipe/vision_bundle.mjs', 'assets/mediapipe/vision_bundle.mjs'],
    ['C:\\Program Files\\x', 'C:\\Program Files\\x'],
  ];
  const d = make({ homeFolders: homes });
  for (const [text, want] of rows) {
    d.begin();
    d.note(text);
    assert.equal(d.entries[0].stage, want, text);
  }
  assert.equal(d.addHomeFolder('/'), false, 'the root folder is never a home');
  assert.equal(d.addHomeFolder('relative/dir'), false);
  assert.equal(cleanDiagnosticText('x'.repeat(400)).length, 300);
});

test('notes and failures: names, messages, details, and the 64-entry window', () => {
  const d = make();
  assert.equal(d.begin(), 1);
  d.note('CAMERA TRACK READY', { readyState: 'live', muted: false, none: undefined, nil: null });
  const err = new Error('open /home/ana/cam failed');
  err.name = 'NotReadableError';
  d.fail('CAMERA STREAM OPEN', err, { stage: 'camera' });
  d.fail('X', 'plain text');
  d.fail('Y', 42);
  d.fail('Z', { message: 'y'.repeat(400) });
  const [ok, bad, plain, other, long] = d.entries;
  assert.deepEqual(ok.details, { readyState: 'live', muted: false });
  assert.equal(ok.ok, true);
  assert.deepEqual([bad.name, bad.message], ['NotReadableError', 'open [path] failed']);
  assert.equal(bad.stack, undefined);
  assert.deepEqual([plain.name, plain.message], ['Error', 'plain text']);
  assert.deepEqual([other.name, other.message], ['UnknownError', '42']);
  assert.equal(long.message.length, 300);
  assert.ok(Number.isInteger(ok.t));
  for (let i = 0; i < 70; i++) d.note(`S${i}`);
  assert.equal(d.entries.length, 64);
  assert.equal(d.entries[0].stage, 'S6');
  assert.equal(d.begin(), 2);
  assert.equal(d.entries.length, 0);
  assert.equal(d.requestId, 2);
});

test('the report: header lines, extras, dropped frames, one line per stage', () => {
  const d = make({ homeFolders: ['/work/me'] });
  d.begin();
  d.note('ACTIVATION REQUESTED');
  d.note('VIDEO METADATA READY', { w: 640, h: 480 });
  d.fail('MODEL FETCHED', Object.assign(new Error('model fetch returned 404'), { name: 'ModelFetchError' }));
  d.countDropped('non-finite');
  d.countDropped('non-finite');
  d.countDropped('too-many-hands');
  const lines = d.report({ status: 'MODEL LOAD FAILED', where: '/work/me/x' }).split('\n');
  assert.deepEqual(lines, [
    'ULMA 0.2.0 · HANDMADE DIAGNOSTIC',
    'engine: Mozilla/5.0 (X11; Linux x86_64) Test/1',
    'platform: Linux x86_64',
    'taken: 2026-01-02T03:04:05.000Z',
    'status: MODEL LOAD FAILED',
    'where: [path]',
    'dropped frames: 3 · non-finite=2 too-many-hands=1',
    'stages:',
    '       12ms ok  ACTIVATION REQUESTED',
    '       25ms ok  VIDEO METADATA READY · w=640 h=480',
    '       37ms FAIL MODEL FETCHED · ModelFetchError: model fetch returned 404',
  ]);
  const bare = createHandDiagnostics({ log: quiet, environment: () => ({}) });
  assert.match(bare.report(), /^platform: unknown$/m);
});

test('the console hears every note and failure in full, as one line under [HANDMADE]', () => {
  const heard = [];
  const log = { info: (...a) => heard.push(['info', ...a]), warn: (...a) => heard.push(['warn', ...a]) };
  const d = createHandDiagnostics({ log, environment: () => ({}) });
  const err = new Error('boom');
  d.note('CAMERA DEVICES LISTED', { videoinputs: 0, label: 'cam in /home/ana/x' });
  d.note('A');
  d.fail('B', err, { failures: 30 });
  assert.deepEqual(heard.map((h) => h.length), [2, 2, 2], 'one text per line');
  assert.equal(heard[0][1], '[HANDMADE] CAMERA DEVICES LISTED videoinputs=0 label=cam in [path]');
  assert.equal(heard[1][1], '[HANDMADE] A');
  assert.equal(heard[2][0], 'warn');
  assert.ok(heard[2][1].startsWith('[HANDMADE] B Error: boom\n'), 'the full error, stack included');
  assert.ok(heard[2][1].endsWith(' failures=30'));
  assert.doesNotMatch(heard.map((h) => h[1]).join('\n'), /\[object Object\]/);
  assert.equal(typeof handDiagnostics.report, 'function');
});

test('the page grammar counts the frames it drops into the page record', async () => {
  const { handProtocol } = await import('../../../web/src/hands/hand-protocol.js');
  handDiagnostics.begin();
  const point = { x: 0.5, y: 0.5, z: 0 };
  handProtocol.ingest([Array(21).fill(point), Array(21).fill(point), Array(21).fill(point)], 1000);
  handProtocol.ingest([Array(20).fill(point)], 1033);
  assert.deepEqual(handDiagnostics.dropped, { 'too-many-hands': 1, 'missing-point': 1 });
  assert.match(handDiagnostics.report(), /^dropped frames: 2 · too-many-hands=1 missing-point=1$/m);
});
