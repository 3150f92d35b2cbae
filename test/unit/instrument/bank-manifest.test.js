import test from 'node:test';
import assert from 'node:assert/strict';
import { createBankManifest, BANK_MANIFEST_URL, BANK_MANIFEST_FAILURE } from '../../../web/src/instrument/bank-manifest.js';

function harness(answer) {
  const seen = { urls: [], shown: [], logged: [] };
  const manifest = createBankManifest({
    fetcher: (url) => { seen.urls.push(url); return answer(); },
    status: { showError: (error, fallback) => seen.shown.push([error, fallback]) },
    log: { error: (...args) => seen.logged.push(args) },
  });
  return { manifest, seen };
}

const response = (body, status = 200) => ({ ok: status >= 200 && status < 300, status, json: async () => body });

test('the manifest read once gives the bank file names, and says nothing', async () => {
  const { manifest, seen } = harness(() => Promise.resolve(response({ layers: [{ id: 'a', file: 'a.ogg' }, { id: 'b', file: 'b.ogg' }] })));
  assert.equal(manifest.files(), null);
  await Promise.all([manifest.load(), manifest.load()]);
  assert.deepEqual([...manifest.files()], ['a.ogg', 'b.ogg']);
  assert.deepEqual(seen.urls, [BANK_MANIFEST_URL]);
  assert.deepEqual([seen.shown, seen.logged], [[], []]);
});

for (const [name, answer] of [
  ['a network failure', () => Promise.reject(new TypeError('Failed to fetch'))],
  ['a fetch that throws at once', () => { throw new Error('no fetch here'); }],
  ['a missing file', () => Promise.resolve(response('gone', 404))],
  ['a body that is not JSON', () => Promise.resolve({ ok: true, status: 200, json: async () => { throw new SyntaxError('Unexpected token'); } })],
  ['a manifest without layers', () => Promise.resolve(response({ note: 'empty' }))],
]) {
  test(`${name} is reported on the status line and the console, and leaves the names unknown`, async () => {
    const { manifest, seen } = harness(answer);
    await manifest.load();
    assert.equal(manifest.files(), null);
    assert.deepEqual(seen.shown, [[null, BANK_MANIFEST_FAILURE]]);
    assert.equal(seen.logged.length, 1);
    assert.match(seen.logged[0][0], /bank manifest could not be loaded/);
    assert.ok(seen.logged[0][1] instanceof Error);
  });
}
