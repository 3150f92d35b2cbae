// Plates in Chromium: signing with the installation key pair, verification in node, and the
// key pair kept in IndexedDB across a browser restart, never in local storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium } from '../support/browser.js';
import { startStaticServer } from '../support/static-server.js';
import { verifyPlate } from '../../web/src/seal/plate.js';

const PAGE = '/test/browser/seal-page.html';
const recipe = { v: 2, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.4, pan: 0 }], name: 'Verrière · été' };
let server;
let profile;

before(async () => {
  server = await startStaticServer();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-plate-profile-'));
});
after(async () => {
  await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
});

async function withBrowser(fn) {
  const context = await chromium.launchPersistentContext(profile, { executablePath: findChromium(), headless: true, args: ['--disable-gpu', '--no-first-run'] });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.goto(server.origin + PAGE);
    const result = await fn(page);
    assert.deepEqual(errors, []);
    return result;
  } finally {
    await context.close();
  }
}

const fileTwo = (page) => page.evaluate(async (r) => {
  const { filePlate, verifyPlate: verify } = await import('/web/src/seal/plate.js');
  const [a, b] = await Promise.all([filePlate(r), filePlate(r)]);
  const flip = { ...a, token: a.token.slice(0, 5) + (a.token[5] === 'x' ? 'y' : 'x') + a.token.slice(6) };
  const storage = Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)]);
  return { a, b, ok: await verify(a), flipped: await verify(flip), storage };
}, recipe);

test('a plate filed in Chromium verifies there and in node; the key survives a restart and stays out of local storage', async () => {
  const first = await withBrowser(fileTwo);
  assert.equal(first.a.algorithm, 'Ed25519');
  assert.equal(first.ok, true);
  assert.equal(first.flipped, false);
  assert.deepEqual(first.a.publicKey, first.b.publicKey);
  assert.deepEqual(first.storage, [], 'nothing of the key pair in local storage');
  assert.equal(first.a.publicKey.d, undefined);
  assert.equal(await verifyPlate(first.a), true, 'node verifies the Chromium plate');
  assert.equal(await verifyPlate({ ...first.a, signature: first.b.signature.replace(/^./, (c) => (c === 'A' ? 'B' : 'A')) }), false);

  const second = await withBrowser(async (page) => {
    const plate = await page.evaluate(async (r) => (await import('/web/src/seal/plate.js')).filePlate(r), recipe);
    const extractable = await page.evaluate(async () => {
      const { createPlateKeyStore } = await import('/web/src/seal/plate-keys.js');
      const pair = await createPlateKeyStore().getKeyPair();
      return { priv: pair.privateKey.extractable, type: pair.privateKey.type };
    });
    return { plate, extractable };
  });
  assert.deepEqual(second.plate.publicKey, first.a.publicKey, 'the same key pair after a restart');
  assert.deepEqual(second.extractable, { priv: false, type: 'private' });
  assert.equal(await verifyPlate(second.plate), true);
});

test('a clear key record of an earlier installation is taken over into the protected store', async () => {
  const fresh = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-plate-legacy-'));
  const context = await chromium.launchPersistentContext(fresh, { executablePath: findChromium(), headless: true, args: ['--disable-gpu'] });
  try {
    const page = await context.newPage();
    await page.goto(server.origin + PAGE);
    const r = await page.evaluate(async (rec) => {
      const pair = await crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign', 'verify']);
      const old = { alg: 'ECDSA-P256', priv: await crypto.subtle.exportKey('jwk', pair.privateKey), pub: await crypto.subtle.exportKey('jwk', pair.publicKey) };
      localStorage.setItem('rararevi.plate.keys.v1', JSON.stringify(old));
      const { filePlate } = await import('/web/src/seal/plate.js');
      const plate = await filePlate(rec);
      return { plate, oldX: old.pub.x, left: localStorage.getItem('rararevi.plate.keys.v1') };
    }, recipe);
    assert.equal(r.plate.algorithm, 'ECDSA-P256');
    assert.equal(r.plate.publicKey.x, r.oldX);
    assert.equal(r.left, null);
    assert.equal(await verifyPlate(r.plate), true);
  } finally {
    await context.close();
    fs.rmSync(fresh, { recursive: true, force: true });
  }
});
