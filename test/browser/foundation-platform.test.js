/* global P */
// The bridge's browser fallbacks and its desktop path through the fake host, in Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';
import { installFakeHost } from '../support/fake-host.js';

const PAGE = '/test/pages/foundation.html';
let b;
before(async () => { b = await launchBrowser(); });
after(async () => { await b.close(); });

// A page with the bridge loaded as `window.P`, and every blob URL's type recorded.
async function openPlatform({ host, search = '' } = {}) {
  const { page, context, errors } = await b.open(null, { acceptDownloads: true });
  if (host) await installFakeHost(page, host);
  await page.addInitScript(() => {
    window.__blobTypes = [];
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => { window.__blobTypes.push(blob.type); return make(blob); };
  });
  await page.goto(`${b.origin}${PAGE}${search}`);
  await page.evaluate(async () => { window.P = await import('/web/src/foundation/platform/platform.js'); });
  return { page, context, errors };
}

// [call in the page, file name, type, bytes]
const DOWNLOADS = [
  ["P.saveTextDocument({ dir: 'sessions', name: 'field.ulma' }, 'é')", 'field.ulma', 'application/x-ulma', [0xc3, 0xa9]],
  ["P.saveTextDocument({ dir: 'sessions' }, '{}')", 'untitled.ulma', 'application/x-ulma', [0x7b, 0x7d]],
  ["P.saveBinaryDocument({ dir: 'exports', name: 'rararevi-mix-2026-03-01T09-31-05.wav' }, new Uint8Array([1, 2, 3]), { type: 'audio/wav' })", 'rararevi-mix-2026-03-01T09-31-05.wav', 'audio/wav', [1, 2, 3]],
  ["P.saveBinaryDocument({}, new Uint8Array([9]).buffer)", 'untitled', 'application/octet-stream', [9]],
  ["P.deliver('{\"a\":1}', 'rararevi-plate-x.json', 'application/json', 'roomPrints')", 'rararevi-plate-x.json', 'application/json', [...Buffer.from('{"a":1}')]],
  ["P.deliver(new Uint8Array([80, 75]), 'rararevi-stems-x.zip', 'application/zip', 'exports')", 'rararevi-stems-x.zip', 'application/zip', [80, 75]],
];

test('browser saves become downloads named and typed as asked', async () => {
  const { page, context, errors } = await openPlatform();
  for (const [call, name, type, bytes] of DOWNLOADS) {
    const [download, answer] = await Promise.all([page.waitForEvent('download'), page.evaluate(call)]);
    assert.deepEqual(answer, { path: null, name, renamed: false, browser: true }, call);
    assert.equal(download.suggestedFilename(), name);
    assert.deepEqual([...fs.readFileSync(await download.path())], bytes, call);
    assert.equal((await page.evaluate(() => window.__blobTypes)).at(-1), type, call);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the web-demo flag refuses downloads and starts none', async () => {
  const { page, context } = await openPlatform();
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  const refusal = await page.evaluate(async () => {
    window.__ULMA_WEB_DEMO__ = true;
    try { await P.saveTextDocument({ name: 'a.ulma' }, 'x'); return null; } catch (e) { return e; }
  });
  assert.deepEqual(refusal, { code: 'web-demo', message: 'Exports live in the desktop instrument.' });
  await page.waitForTimeout(200);
  assert.equal(downloads, 0);
  assert.deepEqual(await page.evaluate(() => window.__blobTypes), []);
  await context.close();
});

test('openFileDialog falls back to a file input; reads take the chosen files', async () => {
  const { page, context } = await openPlatform();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.evaluate(() => { window.picked = P.openFileDialog([{ name: 'Audio', extensions: ['wav', '.mp3'] }, { name: 'U', extensions: ['ulma'] }], true); }),
  ]);
  assert.equal(chooser.isMultiple(), true);
  assert.equal(await chooser.element().getAttribute('accept'), '.wav,.mp3,.ulma');
  await chooser.setFiles([
    { name: 'a.ulma', mimeType: 'application/octet-stream', buffer: Buffer.from('{"format":"ulma.session"}') },
    { name: 'b.wav', mimeType: 'audio/wav', buffer: Buffer.from([82, 73, 70, 70]) },
  ]);
  const got = await page.evaluate(async () => {
    const files = await window.picked;
    return { names: files.map((f) => f.name), text: await P.readTextDocument(files[0]), bytes: [...new Uint8Array(await P.readBinaryDocument(files[1]))] };
  });
  assert.deepEqual(got, { names: ['a.ulma', 'b.wav'], text: '{"format":"ulma.session"}', bytes: [82, 73, 70, 70] });

  const [single] = await Promise.all([page.waitForEvent('filechooser'), page.evaluate(() => { window.picked = P.openFileDialog([], false); })]);
  assert.equal(single.isMultiple(), false);
  await single.setFiles([]);
  assert.deepEqual(await page.evaluate(() => window.picked.then((f) => f.length)), 0);
  assert.equal(await page.evaluate(() => P.saveFileDialog('x.ulma', [])), null);
  await context.close();
});

test('capability elements are hidden and disabled under the profile that withholds them', async () => {
  for (const [search, stemsShown, readShown] of [['', true, true], ['?profile=player', false, true], ['?profile=web-demo', false, false]]) {
    const { page, context } = await openPlatform({ search });
    const seen = await page.evaluate(async () => {
      document.body.innerHTML = '<button id="stems" data-capability="stemsExport">STEMS</button><span id="read" data-capability="documentRead">READ</span>';
      const { applyProfileCapabilities } = await import('/web/src/foundation/profile.js');
      const p = applyProfileCapabilities(document);
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
      return { id: p.id, attr: document.documentElement.dataset.profile, stems: shown('stems'), disabled: document.getElementById('stems').disabled, read: shown('read') };
    });
    assert.equal(seen.id, seen.attr);
    assert.deepEqual([seen.stems, !seen.disabled, seen.read], [stemsShown, stemsShown, readShown], search);
    await context.close();
  }
});

test('desktop: the bridge reaches the host, reads bytes raw and hears the open-document event', async () => {
  const root = '/home/operator/Documents/ULMA';
  const { page, context, errors } = await openPlatform({
    host: { root, files: { [`${root}/Exports/a.bin`]: { base64: 'AAEC/w==' } }, launchDocument: '/elsewhere/Kestrine.ulma', saveDialog: '/elsewhere/out.ulma' },
  });
  const got = await page.evaluate(async () => {
    const heard = [];
    const stop = P.listenForOpenDocument((p) => heard.push(p));
    window.__ULMA_FAKE_HOST__.emit('ulma://open-document', '/x/one.ulma');
    stop();
    window.__ULMA_FAKE_HOST__.emit('ulma://open-document', '/x/two.ulma');
    const dirs = await P.getUlmaDirectories();
    const bytes = new Uint8Array(await P.readBinaryDocument(`${dirs.exports}/a.bin`));
    const saved = await P.saveBinaryDocument({ dir: 'exports', name: 'a.bin' }, new Uint8Array([6, 7, 8, 9]).subarray(1, 3));
    const fake = window.__ULMA_FAKE_HOST__;
    const sent = fake.calls.find(([c]) => c === 'save_binary_document')[1].contents;
    const filed = fake.files()[`${dirs.exports}/a-2.bin`];
    const chosen = await P.saveFileDialog('out.ulma', [{ name: 'ULMA document', extensions: ['ulma'] }]);
    const written = await P.saveTextDocument({ path: chosen, overwrite: true }, 'hello');
    let refusal = null;
    try { await P.readTextDocument('/etc/../etc/passwd'); } catch (e) { refusal = P.normaliseNativeError(e); }
    let unknown = null;
    try { await P.listRecentDocuments('Sessions'); } catch (e) { unknown = P.normaliseNativeError(e); }
    return { desktop: P.isDesktop(), heard, dirs, bytes: [...bytes], saved, sent: [sent.constructor.name, ...sent], filed, written, launch: [await P.getLaunchDocument(), await P.getLaunchDocument()], refusal, unknown };
  });
  assert.equal(got.desktop, true);
  assert.deepEqual(got.heard, ['/x/one.ulma']);
  assert.equal(got.dirs.roomPrints, `${root}/Room Prints`);
  assert.deepEqual(got.bytes, [0, 1, 2, 255]);
  assert.deepEqual(got.saved, { path: `${root}/Exports/a-2.bin`, name: 'a-2.bin', renamed: true });
  assert.deepEqual(got.sent, ['Uint8Array', 7, 8]); // the bytes themselves reached the host
  assert.equal(got.filed, '\u0007\b');
  assert.deepEqual(got.written, { path: '/elsewhere/out.ulma', name: 'out.ulma', renamed: false });
  assert.deepEqual(got.launch, ['/elsewhere/Kestrine.ulma', null]);
  assert.deepEqual(got.refusal, { code: 'denied', message: 'path traversal is not allowed' });
  assert.equal(got.unknown.code, 'unknown');
  assert.match(got.unknown.message, /^invalid args `dir` for command `list_recent_documents`: /);
  assert.deepEqual(errors, []);
  await context.close();
});
