// The web host's route file, served by the real nginx over the web build: one row per route.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { startWebHost, DIST_WEB } from '../support/web-host.js';

const YEAR = 'public, max-age=31536000';
const IMMUTABLE = 'public, max-age=31536000, immutable';
const HASHED = 'assets/test-fixture/excerpt.0123abcd.ogg';

let host;
let root;

// The web build plus files of the test's own: a claim page (not part of the front end), an
// asset whose name carries a content hash, and links the host must refuse: to /etc, to a folder
// beside the root whose name begins like the root's, and to a file inside the root. The build is
// hard-linked in (the host serves no symbolic link), copied where it lies on another disc.
const SIBLING_SECRET = 'sibling-secret-4471';

function linkTree(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const a = path.join(from, entry.name);
    const b = path.join(to, entry.name);
    if (entry.isDirectory()) linkTree(a, b);
    else {
      try {
        fs.linkSync(a, b);
      } catch {
        fs.copyFileSync(a, b);
      }
    }
  }
}

function overlay() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-dist-'));
  fs.chmodSync(dir, 0o755);
  linkTree(DIST_WEB, dir);
  fs.mkdirSync(path.join(dir, 'assets/test-fixture'), { recursive: true });
  fs.writeFileSync(path.join(dir, HASHED), 'OggS');
  fs.writeFileSync(path.join(dir, 'claim.html'), '<!doctype html><title>claim</title><p>claim page</p>');
  const sibling = `${dir}-x`;
  fs.mkdirSync(sibling);
  fs.chmodSync(sibling, 0o755);
  fs.writeFileSync(path.join(sibling, 'secret.txt'), SIBLING_SECRET);
  fs.symlinkSync('/etc', path.join(dir, 'etc-link'));
  fs.symlinkSync(sibling, path.join(dir, 'sibling'));
  fs.symlinkSync(path.join(sibling, 'secret.txt'), path.join(dir, 'assets/secret.woff2'));
  fs.symlinkSync(path.join(dir, 'landing.html'), path.join(dir, 'landing-link.html'));
  return dir;
}

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
    }).on('error', reject);
  });
}

before(async () => {
  root = overlay();
  host = await startWebHost({ root });
});
after(async () => {
  await host?.close();
  if (root) {
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(`${root}-x`, { recursive: true, force: true });
  }
});

const firstOf = (dir, ext) => fs.readdirSync(path.join(DIST_WEB, dir)).find((f) => f.endsWith(ext));

// [request path, status, what the answer must show]
const ROUTES = [
  ['/', 200, { page: 'data-page="/"' }],
  ['/enter.html', 308, { location: '/' }],
  ['/facilitators', 200, { page: 'data-page="/facilitators"' }],
  ['/facilitators/', 200, { page: 'data-page="/facilitators"' }],
  ['/create', 308, { location: '/' }],
  ['/create/', 308, { location: '/' }],
  ['/create.html', 308, { location: '/' }],
  ['/experience', 200, { page: 'ULMA · EXPERIENCE' }],
  ['/experience/', 200, { page: 'ULMA · EXPERIENCE' }],
  ['/catalogue', 200, { page: 'ULMA · CATALOGUE' }],
  ['/catalogue/', 200, { page: 'ULMA · CATALOGUE' }],
  ['/claim', 200, { page: 'claim page' }],
  ['/claim/', 200, { page: 'claim page' }],
  ['/instrument', 308, { location: '/experience' }],
  ['/instrument/', 308, { location: '/experience' }],
  [`/assets/bank/${firstOf('assets/bank', '.ogg')}`, 200, { cache: YEAR }],
  ['/assets/bank/manifest.json', 200, { cache: null }],
  [`/assets/bank/${firstOf('assets/bank', '.wav')}`, 200, { type: '^audio/wav$', cache: null }],
  ['/assets/listening/first-light.mp3', 200, { cache: YEAR }],
  ['/assets/mediapipe/wasm/vision_wasm_internal.wasm', 200, { cache: YEAR, type: 'application/wasm' }],
  ['/assets/mediapipe/hand_landmarker.task', 200, { cache: YEAR, type: '^application/octet-stream$' }],
  [`/assets/fonts/${firstOf('assets/fonts', '.woff2')}`, 200, { cache: YEAR }],
  [`/${HASHED}`, 200, { cache: IMMUTABLE }],
  ['/index.html', 200, { page: 'ULMA', cache: null }],
  ['/src/instrument/main.js', 200, { type: 'javascript', cache: null }],
  ['/landing.html', 200, { page: 'data-page="/"' }],
  ['/Facilitators', 404, {}],
  ['/no-such-page', 404, {}],
  ['/serve.py', 404, {}],
  // Links are not followed, wherever they point.
  ['/etc-link/hostname', 404, {}],
  ['/etc-link/passwd', 404, {}],
  ['/sibling/secret.txt', 404, {}],
  ['/assets/secret.woff2', 404, {}],
  ['/landing-link.html', 404, {}],
];

for (const [route, status, want] of ROUTES) {
  test(`web host: ${route} → ${status}`, async () => {
    const res = await get(host.origin + route);
    assert.equal(res.status, status, `${route}: status`);
    if ('location' in want) assert.equal(res.headers.location, want.location);
    if (want.page) assert.ok(res.body.includes(want.page), `${route} serves the wrong page`);
    if ('cache' in want) assert.equal(res.headers['cache-control'] ?? null, want.cache, `${route}: Cache-Control`);
    if (want.type) assert.match(res.headers['content-type'] || '', new RegExp(want.type));
    // No answer, an error or a redirect included, may be sniffed or framed by another site.
    assert.equal(res.headers['x-content-type-options'], 'nosniff', `${route}: nosniff`);
    assert.equal(res.headers['content-security-policy'], "frame-ancestors 'self'", `${route}: frame-ancestors`);
    assert.doesNotMatch(res.body, /root:x:0:0|sibling-secret/, `${route}: served a file out of the root`);
  });
}

test('web host: the public module carries no build placeholder', async () => {
  const res = await get(`${host.origin}/public.js`);
  assert.equal(res.status, 200);
  assert.doesNotMatch(res.body, /__ULMA_ENQUIRY__/);
  assert.match(fs.readFileSync(path.join(DIST_WEB, '../web/public.js'), 'utf8'), /__ULMA_ENQUIRY__/,
    'the web build must not edit the source through a hard link');
});
