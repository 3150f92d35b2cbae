// The development server, run as it is from a scratch copy of its folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { REPO_ROOT } from '../support/static-server.js';

let dir;
let child;
let origin;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-serve-'));
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-outside-'));
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  fs.copyFileSync(path.join(REPO_ROOT, 'web/serve.py'), path.join(dir, 'serve.py'));
  const files = {
    'src/instrument/main.js': 'export {};\n',
    'src/lib.mjs': 'export {};\n',
    'assets/mediapipe/wasm/vision_wasm_internal.wasm': '\0asm',
    'assets/bank/manifest.json': '{}',
    'index.html': '<!doctype html>',
    'experience.html': '<title>experience</title>',
    'catalogue.html': '<title>catalogue</title>',
    'facilitators.html': '<title>facilitators</title>',
  };
  for (const [rel, body] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), body);
  }
  fs.symlinkSync(outside, path.join(dir, 'escape'));
  // Folders beside the root whose names begin with the root's own (as web-x/ and webhost/ lie
  // beside web/): a check of the prefix without its separator lets them through.
  for (const suffix of ['-x', 'host']) {
    fs.mkdirSync(`${dir}${suffix}`);
    fs.writeFileSync(path.join(`${dir}${suffix}`, 'secret.txt'), 'secret');
    fs.symlinkSync(`${dir}${suffix}`, path.join(dir, `sibling${suffix}`));
  }
  fs.mkdirSync(path.join(dir, 'assets/linked'));
  fs.symlinkSync(path.join(`${dir}-x`, 'secret.txt'), path.join(dir, 'assets/linked/secret.ogg'));
  child = spawn('python3', [path.join(dir, 'serve.py'), '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const line = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(out.split('\n')[0]); });
    child.on('exit', (code) => reject(new Error(`serve.py exited ${code}`)));
  });
  const m = /^Serving (.+) at (http:\/\/127\.0\.0\.1:(\d+))\/ \(no-store\)$/.exec(line);
  assert.ok(m, line);
  assert.equal(m[1], fs.realpathSync(dir));
  origin = m[2];
});

after(() => {
  child?.kill();
  for (const d of [dir, `${dir}-x`, `${dir}host`]) fs.rmSync(d, { recursive: true, force: true });
});

// [path, status, content type, cache control]
const CASES = [
  ['/src/instrument/main.js', 200, 'text/javascript', 'no-store'],
  ['/src/lib.mjs', 200, 'text/javascript', 'no-store'],
  ['/assets/mediapipe/wasm/vision_wasm_internal.wasm', 200, 'application/wasm', 'max-age=3600'],
  ['/assets/bank/manifest.json?v=2', 200, 'application/json', 'max-age=3600'],
  ['/', 200, 'text/html', 'no-store'],
  ['/missing.js', 404, null, 'no-store'],
  ['/assets/bank/missing.ogg', 404, null, 'no-store'],
  ['/escape/secret.txt', 404, null, 'no-store'],
  ['/sibling-x/secret.txt', 404, null, 'no-store'],
  ['/sibling-x/', 404, null, 'no-store'],
  ['/siblinghost/secret.txt', 404, null, 'no-store'],
  ['/assets/linked/secret.ogg', 404, null, 'no-store'],
  // The public pages' clean addresses, as on the web host.
  ['/experience', 200, 'text/html', 'no-store'],
  ['/catalogue/', 200, 'text/html', 'no-store'],
  ['/facilitators?from=create', 200, 'text/html', 'no-store'],
  ['/Facilitators', 404, null, 'no-store'],
];

test('content types and cache headers', async () => {
  for (const [p, status, type, cache] of CASES) {
    const res = await fetch(origin + p);
    assert.equal(res.status, status, p);
    if (type) assert.equal(res.headers.get('content-type'), type, p);
    assert.equal(res.headers.get('cache-control'), cache, p);
    const body = await res.text();
    assert.ok(!body.includes('secret'), p);
  }
});

test('no escape through dot segments, and nothing logged', async () => {
  const port = Number(new URL(origin).port);
  for (const raw of ['/../serve.py', '/src/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd']) {
    const reply = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => s.end(`GET ${raw} HTTP/1.0\r\n\r\n`));
      let out = '';
      s.on('data', (d) => { out += d; });
      s.on('close', () => resolve(out));
    });
    assert.doesNotMatch(reply, /root:|secret/, raw);
  }
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  await fetch(`${origin}/src/instrument/main.js`);
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(stderr, '');
});

// One raw request line, as a browser never sends it (dot segments kept); answers the reply's head.
function rawHead(port, target) {
  return new Promise((resolve, reject) => {
    const s = net.connect(port, '127.0.0.1', () => s.end(`GET ${target} HTTP/1.0\r\n\r\n`));
    let out = '';
    s.on('data', (d) => { out += d; });
    s.on('close', () => resolve(out.split('\r\n\r\n')[0]));
    s.on('error', reject);
  });
}

test('the cache header follows the file served, not the path as written', async () => {
  const port = Number(new URL(origin).port);
  for (const [target, cache] of [['/assets/../src/instrument/main.js', 'no-store'], ['/assets/mediapipe/../../src/lib.mjs', 'no-store'],
    ['/src/../assets/bank/manifest.json', 'max-age=3600'], ['/assets/./bank/manifest.json', 'max-age=3600']]) {
    const head = await rawHead(port, target);
    assert.match(head, /^HTTP\/1\.[01] 200 /, target);
    assert.equal(/^cache-control: (.*)$/im.exec(head)?.[1], cache, target);
  }
});

test('a connection that sends nothing is closed, and the listen queue takes a page load\'s burst', { timeout: 60000 }, async () => {
  const port = Number(new URL(origin).port);
  const closed = await new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    s.on('error', () => {});
    s.on('close', () => resolve(true));
  });
  assert.ok(closed);
  // The kernel reports a listening socket's queue length as its send queue.
  const listing = execFileSync('ss', ['-Hltn', `sport = :${port}`], { encoding: 'utf8' }).trim().split(/\s+/);
  assert.ok(Number(listing[2]) >= 128, `listen queue ${listing[2]}`);
});

test('bound to loopback only', async () => {
  const port = Number(new URL(origin).port);
  const other = Object.values(os.networkInterfaces()).flat().find((a) => a && a.family === 'IPv4' && !a.internal);
  if (!other) return;
  const reached = await new Promise((resolve) => {
    const s = net.connect(port, other.address, () => { s.destroy(); resolve(true); });
    s.on('error', () => resolve(false));
  });
  assert.equal(reached, false);
});

// Raw request lines no client library would send: [path, status].
const HOSTILE = [
  ['/%00', 400],
  ['/src/instrument/main.js%00.png', 400],
  ['/\0', 400],
  ['/%2e%2e%00/etc/passwd', 400],
  ['/%2500', 404],
  [`/${'a'.repeat(5000)}`, 400],
  [`/${'a/'.repeat(3000)}x`, 400],
  [`/${'%61'.repeat(20000)}`, 400],
  ['/%ff%fe', 404],
];

test('a path no file can have is answered 400, never with a traceback or a dropped connection', async () => {
  const port = Number(new URL(origin).port);
  let stderr = '';
  const listen = (d) => { stderr += d; };
  child.stderr.on('data', listen);
  for (const [raw, status] of HOSTILE) {
    const reply = await new Promise((resolve, reject) => {
      const s = net.connect(port, '127.0.0.1', () => s.end(`GET ${raw} HTTP/1.0\r\n\r\n`));
      let out = '';
      s.on('data', (d) => { out += d; });
      s.on('close', () => resolve(out));
      s.on('error', reject);
    });
    assert.match(reply.split('\r\n')[0], new RegExp(`^HTTP/1\\.[01] ${status} `), raw.slice(0, 40));
  }
  const res = await fetch(`${origin}/src/instrument/main.js`);
  assert.equal(res.status, 200, 'still serving');
  child.stderr.off('data', listen);
  assert.equal(stderr, '');
});
