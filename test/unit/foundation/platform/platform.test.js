import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as platform from '../../../../web/src/foundation/platform/platform.js';

const { BRIDGE_GLOBAL } = platform;

// A desktop runtime whose shell global records every invocation and answers from a table.
function desktop(answers = {}, { listen } = {}) {
  const calls = [];
  const shell = {
    invoke(cmd, args) {
      calls.push(args === undefined ? [cmd] : [cmd, args]);
      const a = answers[cmd];
      if (a && a.reject !== undefined) return Promise.reject(a.reject);
      return Promise.resolve(typeof a === 'function' ? a(args) : a);
    },
  };
  if (listen) shell.listen = listen;
  return { calls, runtime: { window: { [BRIDGE_GLOBAL]: shell } } };
}

test('desktop is told by the shell global offering invoke', () => {
  assert.equal(platform.isDesktop({}), false);
  assert.equal(platform.isDesktop({ [BRIDGE_GLOBAL]: {} }), false);
  assert.equal(platform.isDesktop({ [BRIDGE_GLOBAL]: { invoke() {} } }), true);
  assert.equal(platform.isDesktop({ window: { [BRIDGE_GLOBAL]: { invoke() {} } } }), true);
  assert.equal(platform.isDesktop(null), false);
});

test('normaliseNativeError', () => {
  const cases = [
    [{ code: 'io', message: 'disk full' }, { code: 'io', message: 'disk full' }],
    ['Command foo not found', { code: 'unknown', message: 'Command foo not found' }],
    [null, { code: 'unknown', message: 'The native operation failed.' }],
    [undefined, { code: 'unknown', message: 'The native operation failed.' }],
    [{ code: 7 }, { code: 'unknown', message: 'The native operation failed.' }],
    [new Error('boom'), { code: 'unknown', message: 'boom' }],
    [42, { code: 'unknown', message: 'The native operation failed.' }],
  ];
  for (const [input, want] of cases) assert.deepEqual(platform.normaliseNativeError(input), want);
  assert.deepEqual(platform.normaliseNativeError(null, 'x'), { code: 'unknown', message: 'x' });
});

test('base64FromBytes equals Buffer for every size 0..16381 and respects view offsets', () => {
  const pool = new Uint8Array(16400);
  for (let i = 0; i < pool.length; i += 1) pool[i] = (i * 131 + 7) & 255;
  for (let n = 0; n <= 16381; n += 1) {
    const view = pool.subarray(3, 3 + n);
    const got = platform.base64FromBytes(view);
    if (got !== Buffer.from(view).toString('base64')) assert.fail(`size ${n} differs`);
  }
  const raw = pool.buffer.slice(0, 100);
  assert.equal(platform.base64FromBytes(raw), Buffer.from(raw).toString('base64'));
  const words = new Uint16Array([0x0102, 0xfffe]);
  assert.equal(platform.base64FromBytes(words), Buffer.from(words.buffer).toString('base64'));
  assert.equal(platform.base64FromBytes(pool.subarray(0, 100), 4), Buffer.from(pool.subarray(0, 100)).toString('base64'));
});

test('base64FromBytes refuses other values and small chunks', () => {
  for (const bad of ['abc', [1, 2], null, {}]) {
    assert.throws(() => platform.base64FromBytes(bad), { name: 'TypeError', message: 'Binary delivery requires an ArrayBuffer or typed array.' });
  }
  for (const chunk of [2, 0, 3.5, '9']) {
    assert.throws(() => platform.base64FromBytes(new Uint8Array(4), chunk), { name: 'RangeError', message: 'chunkBytes must be at least 3.' });
  }
});

test('outside the desktop, host commands reject with bridge-unavailable and listening is a no-op', async () => {
  const want = { code: 'bridge-unavailable', message: 'The ULMA desktop bridge is unavailable.' };
  const runtime = {};
  for (const call of [
    () => platform.getLaunchDocument(runtime), () => platform.getUlmaDirectories(runtime),
    () => platform.ensureUlmaDirectories(runtime), () => platform.listRecentDocuments('sessions', 5, runtime),
    () => platform.revealInFileManager('/x', runtime), () => platform.invokeNative('anything', {}, runtime),
  ]) await assert.rejects(call(), (e) => { assert.deepEqual(e, want); return true; });
  const stop = platform.listenForOpenDocument(() => assert.fail('called'), runtime);
  assert.equal(typeof stop, 'function');
  stop();
  assert.equal(await platform.saveFileDialog('a.ulma', [], runtime), null);
  assert.deepEqual(await platform.openFileDialog([], false, runtime), []);
});

test('desktop wrappers send exactly the documented argument keys', async () => {
  const { calls, runtime } = desktop({ list_recent_documents: [], save_binary_document: { path: '/p', name: 'p', renamed: false } });
  await platform.getUlmaDirectories(runtime);
  await platform.ensureUlmaDirectories(runtime);
  await platform.getLaunchDocument(runtime);
  await platform.listRecentDocuments('recovery', undefined, runtime);
  await platform.revealInFileManager('/a', runtime);
  await platform.openFileDialog([{ name: 'A', extensions: ['wav'] }], undefined, runtime);
  await platform.saveFileDialog('x.ulma', undefined, runtime);
  await platform.readTextDocument('/t', runtime);
  await platform.saveTextDocument({ dir: 'sessions', name: 'a.ulma' }, 'hi', { name: 'ignored', runtime });
  await platform.saveBinaryDocument({ dir: 'exports', name: 'b' }, 'QUJD', { runtime });
  const abc = new Uint8Array([65, 66, 67]);
  await platform.saveBinaryDocument({ dir: 'exports', name: 'c' }, abc, { runtime });
  await platform.deliver('text', 'd.json', 'application/json', 'banks', { runtime });
  const one = new Uint8Array([1]);
  await platform.deliver(one, 'e.wav', 'audio/wav', 'recordings', { runtime, target: { path: '/g/e.wav' } });
  assert.deepEqual(calls, [
    ['get_ulma_directories'],
    ['ensure_ulma_directories'],
    ['get_launch_document'],
    ['list_recent_documents', { dir: 'recovery', limit: 25 }],
    ['reveal_in_file_manager', { path: '/a' }],
    ['open_file_dialog', { filters: [{ name: 'A', extensions: ['wav'] }], multiple: false }],
    ['save_file_dialog', { defaultName: 'x.ulma', filters: undefined }],
    ['read_text_document', { path: '/t' }],
    ['save_text_document', { target: { dir: 'sessions', name: 'a.ulma' }, contents: 'hi' }],
    ['save_binary_document', { target: { dir: 'exports', name: 'b' }, contents: 'QUJD' }],
    ['save_binary_document', { target: { dir: 'exports', name: 'c' }, contents: abc }],
    ['save_text_document', { target: { dir: 'banks', name: 'd.json' }, contents: 'text' }],
    ['save_binary_document', { target: { path: '/g/e.wav' }, contents: one }],
  ]);
  // Bytes reach the shell as the very bytes given, never as a text of them.
  assert.equal(calls[10][1].contents, abc);
  assert.equal(calls[12][1].contents, one);
});

test('a desktop binary save hands the shell the bytes, for a buffer or any view, and refuses the rest', async () => {
  const { calls, runtime } = desktop({ save_binary_document: { path: '/p', name: 'p', renamed: false } });
  const backing = new Uint8Array([9, 1, 2, 3, 9]);
  const raw = new ArrayBuffer(4);
  const view = new DataView(backing.buffer, 1, 3);
  for (const given of [raw, backing.subarray(1, 4), view, new Float32Array(2)]) {
    await platform.saveBinaryDocument({ dir: 'exports', name: 'x' }, given, { runtime });
    assert.equal(calls.at(-1)[1].contents, given);
  }
  for (const bad of [null, 12, { length: 3 }, [1, 2]]) {
    await assert.rejects(platform.saveBinaryDocument({ dir: 'exports', name: 'x' }, bad, { runtime }),
      { name: 'TypeError', message: 'Binary delivery requires an ArrayBuffer or typed array.' });
  }
  assert.equal(calls.length, 4);
});

test('desktop rejections pass through unchanged', async () => {
  const record = { code: 'denied', message: 'path traversal is not allowed' };
  const { runtime } = desktop({ read_text_document: { reject: record }, get_launch_document: { reject: 'Command x not found' } });
  await assert.rejects(platform.readTextDocument('/a/../b', runtime), (e) => e === record);
  await assert.rejects(platform.getLaunchDocument(runtime), (e) => e === 'Command x not found');
});

test('readBinaryDocument checks the desktop answer', async () => {
  const backing = new Uint8Array([9, 1, 2, 3, 9]);
  const raw = new ArrayBuffer(2);
  const { runtime } = desktop({
    read_binary_document: (args) => ({ '/raw': raw, '/view': backing.subarray(1, 4), '/bad': {} })[args.path],
  });
  assert.equal(await platform.readBinaryDocument('/raw', runtime), raw);
  const copied = await platform.readBinaryDocument('/view', runtime);
  assert.deepEqual([...new Uint8Array(copied)], [1, 2, 3]);
  await assert.rejects(platform.readBinaryDocument('/bad', runtime), { name: 'TypeError', message: 'The desktop bridge returned an invalid audio buffer.' });
});

test('browser reads take File objects only', async () => {
  const file = new File(['héllo'], 'a.txt');
  assert.equal(await platform.readTextDocument(file, {}), 'héllo');
  assert.equal(new Uint8Array(await platform.readBinaryDocument(file, {})).length, 6);
  await assert.rejects(platform.readTextDocument('/a', {}), { name: 'TypeError', message: 'Browser document reads require a File.' });
  await assert.rejects(platform.readBinaryDocument('/a', {}), { name: 'TypeError', message: 'Browser binary reads require a File.' });
});

test('browser saves refuse under the web-demo flag and without download facilities', async () => {
  await assert.rejects(platform.saveTextDocument({ name: 'a.ulma' }, 'x', { runtime: { __ULMA_WEB_DEMO__: true } }),
    (e) => { assert.deepEqual(e, { code: 'web-demo', message: 'Exports live in the desktop instrument.' }); return true; });
  await assert.rejects(platform.saveBinaryDocument({ name: 'a' }, new Uint8Array(1), { runtime: {} }),
    { message: 'Browser downloads are unavailable in this environment.' });
});

test('listenForOpenDocument forwards payloads and ends the subscription once', async () => {
  const seen = [];
  let removed = 0;
  let registered = null;
  const { runtime } = desktop({}, { listen(event, fn) { registered = [event, fn]; return () => { removed += 1; }; } });
  const stop = platform.listenForOpenDocument((p) => seen.push(p), runtime);
  assert.equal(registered[0], 'ulma://open-document');
  registered[1]('/a.ulma');
  registered[1]('/b.ulma');
  assert.deepEqual(seen, ['/a.ulma', '/b.ulma']);
  stop();
  stop();
  assert.equal(removed, 1);
  const noListen = desktop().runtime;
  assert.equal(typeof platform.listenForOpenDocument(() => {}, noListen), 'function');
});
