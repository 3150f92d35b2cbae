// The page bridge script the host injects, run against a fake window: what it sends to the host,
// how it settles each kind of reply, and its events. The real window runs it in host-window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';

const SOURCE = fs.readFileSync(path.join(REPO_ROOT, 'host/shell/bridge.js'), 'utf8');
const installUlmaBridge = new Function(`${SOURCE}\nreturn installUlmaBridge;`)();

function fakeWindow({ origin = 'ulma://localhost', replies = [] } = {}) {
  const sent = [];
  const errors = [];
  const win = {
    location: { origin },
    console: { error: (...a) => errors.push(a) },
  };
  // The page channel: one call per invocation, settled later through `done`, with the buffer a
  // binary answer carries beside its envelope.
  const channel = (command, args, contents, done) => {
    sent.push(contents === undefined ? { command, args } : { command, args, contents });
    const [reply, buffer] = [].concat(replies.shift() ?? { ok: true, value: null });
    queueMicrotask(() => done(JSON.stringify(reply), buffer));
  };
  return { win, sent, errors, channel };
}

const CONFIG = { flavour: 'player', origin: 'ulma://localhost' };

test('sends the command with large text beside the other arguments, whole and well formed', async () => {
  const { win, sent, channel } = fakeWindow();
  const host = installUlmaBridge(win, CONFIG, channel);
  await host.invoke('save_text_document', { target: { dir: 'sessions', name: 'a.ulma' }, contents: 'a\u0000b' });
  await host.invoke('save_text_document', { target: { dir: 'sessions', name: 'b.ulma' }, contents: 'x\uD800y\uDC00\uD83D\uDE00' });
  await host.invoke('get_launch_document');
  await host.invoke('read_text_document', { path: '/x', contents: 7 });
  assert.deepEqual(sent, [
    { command: 'save_text_document', args: '{"target":{"dir":"sessions","name":"a.ulma"}}', contents: 'a\u0000b' },
    { command: 'save_text_document', args: '{"target":{"dir":"sessions","name":"b.ulma"}}', contents: 'x\uFFFDy\uFFFD\uD83D\uDE00' },
    { command: 'get_launch_document', args: '{}' },
    { command: 'read_text_document', args: '{"path":"/x","contents":7}' },
  ]);
});

test('sends bytes beside the other arguments as a Uint8Array over the same memory, never as text', async () => {
  const { win, sent, channel } = fakeWindow();
  const host = installUlmaBridge(win, CONFIG, channel);
  const archive = new Uint8Array([80, 75, 3, 4, 0, 255, 7]);
  const target = { dir: 'exports', name: 'stems.zip' };
  const views = [archive, archive.subarray(2, 5), new DataView(archive.buffer, 1, 4), archive.buffer];
  for (const contents of views) await host.invoke('save_binary_document', { target, contents });
  assert.equal(sent.length, views.length);
  for (const [i, given] of views.entries()) {
    const { command, args, contents } = sent[i];
    assert.equal(command, 'save_binary_document');
    assert.equal(args, '{"target":{"dir":"exports","name":"stems.zip"}}');
    assert.ok(contents instanceof Uint8Array, `view ${i}`);
    assert.equal(contents.buffer, archive.buffer); // no copy
    const offset = given.byteOffset ?? 0;
    assert.deepEqual([contents.byteOffset, contents.byteLength], [offset, given.byteLength]);
  }
});

test('settles with exactly what the host answered', async () => {
  const bytes = new Uint8Array([0, 1, 255]);
  const { win, channel } = fakeWindow({
    replies: [
      { ok: true, value: { root: '/r' } },
      { ok: false, error: 'Command nope not found' },
      { ok: false, error: { code: 'not-found', message: 'no file at /x' } },
      [{ ok: true, binary: true }, bytes.buffer],
      { ok: true, binary: true },
      [{ ok: true, text: true }, 'a\u0000b\u00e9'],
      { ok: true, text: true },
    ],
  });
  const host = installUlmaBridge(win, CONFIG, channel);
  assert.deepEqual(await host.invoke('get_ulma_directories'), { root: '/r' });
  await assert.rejects(host.invoke('nope'), (e) => e === 'Command nope not found');
  await assert.rejects(host.invoke('read_text_document', { path: '/x' }),
    (e) => JSON.stringify(e) === '{"code":"not-found","message":"no file at /x"}');
  const buffer = await host.invoke('read_binary_document', { path: '/x' });
  assert.ok(buffer instanceof ArrayBuffer);
  assert.deepEqual([...new Uint8Array(buffer)], [0, 1, 255]);
  await assert.rejects(host.invoke('read_binary_document', { path: '/y' }), (e) => e.code === 'io');
  // A text answer comes beside its envelope, as the string itself.
  assert.equal(await host.invoke('read_text_document', { path: '/t' }), 'a\u0000b\u00e9');
  await assert.rejects(host.invoke('read_text_document', { path: '/u' }), (e) => e.code === 'io');
});

test('arguments that cannot be sent reject with a plain string', async () => {
  const { win, sent, channel } = fakeWindow();
  const host = installUlmaBridge(win, CONFIG, channel);
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(host.invoke('read_text_document', cyclic), (e) => typeof e === 'string' && e.startsWith('invalid args'));
  assert.equal(sent.length, 0);
});

test('delivers events to listeners until they unlisten', () => {
  const { win, errors, channel } = fakeWindow();
  const host = installUlmaBridge(win, CONFIG, channel);
  const got = [];
  const stop = host.listen('ulma://open-document', (p) => got.push(p));
  host.listen('ulma://open-document', () => { throw new Error('a broken handler'); });
  assert.equal(host.emit('ulma://open-document', JSON.stringify('/home/u/a "quoted" field.ulma')), true);
  stop();
  host.emit('ulma://open-document', '"/second"');
  assert.deepEqual(got, ['/home/u/a "quoted" field.ulma']);
  assert.equal(errors.length, 2);  // the broken handler did not stop the others
  assert.equal(host.emit('other-event', '1'), false);
  assert.throws(() => host.listen('x', 'not a function'), TypeError);
});

test('tells the host once per event that the page listens, before any event can be missed', () => {
  const { win, errors, channel } = fakeWindow();
  const heard = [];
  const host = installUlmaBridge(win, CONFIG, channel, (event) => heard.push(event));
  const stop = host.listen('ulma://open-document', () => {});
  host.listen('ulma://open-document', () => {});
  stop();
  host.listen('ulma://open-document', () => {});
  host.listen('other', () => {});
  assert.deepEqual(heard, ['ulma://open-document', 'other']);
  // A host that cannot be told does not break the page's listen.
  const broken = installUlmaBridge(fakeWindow().win, CONFIG, channel, () => { throw new Error('gone'); });
  assert.equal(typeof broken.listen('ulma://open-document', () => {}), 'function');
  assert.equal(errors.length, 0);
});

test('installs one frozen global, only on our own origin and with a channel', () => {
  const { win, channel } = fakeWindow();
  const host = installUlmaBridge(win, CONFIG, channel);
  assert.equal(win.__ULMA_HOST__, host);
  assert.equal(host.flavour, 'player');
  assert.deepEqual(Object.keys(host), ['invoke', 'listen', 'flavour']);
  assert.ok(Object.isFrozen(host));
  assert.equal(installUlmaBridge(win, CONFIG, channel), host);
  assert.throws(() => { 'use strict'; win.__ULMA_HOST__ = {}; }, TypeError);

  const elsewhere = fakeWindow({ origin: 'https://example.invalid' }).win;
  assert.equal(installUlmaBridge(elsewhere, CONFIG, channel), undefined);
  assert.equal('__ULMA_HOST__' in elsewhere, false);
  const without = fakeWindow().win;
  assert.equal(installUlmaBridge(without, CONFIG, undefined), undefined);
  assert.equal('__ULMA_HOST__' in without, false);
});
