// The hand-landmark kit in the desktop window's web view (WebKitGTK 4.1 with WebGL on, as the
// host keeps it): the landmarker is made from the built model and finds the fixture's hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const PYTHON = '/usr/bin/python3';
const available = spawnSync(PYTHON, ['-c', "import gi; gi.require_version('WebKit2', '4.1'); from gi.repository import WebKit2"]).status === 0;

/** What `body` returns in the web view, parsed from JSON. */
export function inWebKit(body) {
  const run = process.env.DISPLAY ? [PYTHON, [path.join(here, 'handmade-webkit.py'), root]]
    : [path.join(root, 'scripts/xvfb-run.sh'), [PYTHON, path.join(here, 'handmade-webkit.py'), root]];
  const out = execFileSync(run[0], run[1], { input: body, encoding: 'utf8', timeout: 240000, stdio: ['pipe', 'pipe', 'ignore'] });
  const line = out.trim().split('\n').pop();
  assert.ok(line.startsWith('{'), out);
  return JSON.parse(line);
}

const near = (p, q, tol) => Math.hypot(p.x - q.x, p.y - q.y) <= tol;

test('WebKitGTK: a HandLandmarker from the built model finds the fixture hand, and no hand in a blank frame', { skip: !available && 'no WebKitGTK introspection', timeout: 300000 }, () => {
  const r = inWebKit("return JSON.stringify(await (await import('/test/pages/handmade-kit.js')).probeKit({ root: '/web' }));");
  assert.equal(r.ok, true, JSON.stringify(r));
  assert.equal(r.hands, 1);
  assert.equal(r.points, 21);
  assert.ok(near(r.wrist, { x: 0.39, y: 0.60 }, 0.06), JSON.stringify(r.wrist));
  assert.ok(near(r.indexTip, { x: 0.55, y: 0.46 }, 0.06), JSON.stringify(r.indexTip));
  assert.equal(r.blankHands, 0);
});

test('the real window: the kit of the test build finds the fixture hand in IMAGE mode, and none in a blank frame', { timeout: 300000 }, async (t) => {
  const { spawn } = await import('node:child_process');
  const fs = await import('node:fs');
  const os = await import('node:os');
  const { eachLine } = await import('../support/lines.js');
  const exe = path.join(process.env.ULMA_BUILD || path.join(root, 'build'), 'host', 'ulma-selftest');
  if (!fs.existsSync(exe) || !process.env.DISPLAY) return t.skip('no test build or no display');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-handmade-'));
  const child = spawn(exe, [], {
    env: {
      ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'), WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1',
      DBUS_SESSION_BUS_ADDRESS: 'disabled:', ULMA_SELFTEST_PAGE: '/__selftest/bench-blank.html', ULMA_SELFTEST_PROBE: '/__selftest/handmade-probe.js',
    },
    cwd: home, stdio: ['ignore', 'pipe', 'ignore'], detached: true,
  });
  try {
    const line = await new Promise((resolve, reject) => {
      child.on('exit', (code) => reject(new Error(`the window exited (${code}) before reporting`)));
      eachLine(child.stdout, (l) => { if (l.startsWith('handmade: ')) resolve(l.slice(10)); });
    });
    const r = JSON.parse(line);
    assert.equal(r.ok, true, line);
    assert.equal(r.hands, 1);
    assert.equal(r.points, 21);
    assert.ok(near(r.wrist, { x: 0.39, y: 0.60 }, 0.06), JSON.stringify(r.wrist));
    assert.ok(near(r.indexTip, { x: 0.55, y: 0.46 }, 0.06), JSON.stringify(r.indexTip));
    assert.equal(r.blankHands, 0);
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    fs.rmSync(home, { recursive: true, force: true });
  }
});
