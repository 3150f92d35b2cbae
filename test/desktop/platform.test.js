// The front-end foundation in the real desktop window: the self-test build opens its
// foundation page, which reaches the host through the bridge and reports one line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const SELFTEST = path.join(BUILD, 'host', 'ulma-selftest');

// One window on a private session bus, so no other running instance can take the launch.
function runPage(page, home) {
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local/share'),
    ULMA_SELFTEST_PAGE: page, WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1',
  };
  let cmd;
  let args;
  if (process.env.DISPLAY) {
    [cmd, args] = ['dbus-run-session', ['--', SELFTEST]];
  } else {
    delete env.DBUS_SESSION_BUS_ADDRESS;
    [cmd, args] = [path.join(REPO_ROOT, 'scripts/xvfb-run.sh'), [SELFTEST]];
  }
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let out = '';
    const timer = setTimeout(() => {
      try { process.kill(-child.pid, 'SIGTERM'); } catch {}
      reject(new Error(`no report within 180 s; output:\n${out}`));
    }, 180000);
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', () => {});
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, lines: out.split('\n') });
    });
  });
}

test('the window reaches the host through the bridge and counts as development', { skip: !fs.existsSync(SELFTEST) && `no ${SELFTEST}`, timeout: 240000 }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-desktop-'));
  try {
    const { code, lines } = await runPage('/__selftest/foundation.html', home);
    const line = lines.find((l) => l.startsWith('FOUNDATION '));
    assert.ok(line, lines.join('\n'));
    const seen = JSON.parse(line.slice('FOUNDATION '.length));
    const root = path.join(home, 'Documents', 'ULMA');
    assert.equal(code, 0);
    assert.deepEqual({ desktop: seen.desktop, flavour: seen.flavour, profile: seen.profile, dev: seen.dev }, { desktop: true, flavour: 'studio', profile: 'full', dev: true });
    assert.deepEqual(seen.directories, {
      root, sessions: `${root}/Sessions`, banks: `${root}/Banks`, roomPrints: `${root}/Room Prints`,
      recordings: `${root}/Recordings`, exports: `${root}/Exports`, recovery: `${root}/Recovery`,
    });
    assert.equal(seen.violation, '[bus] writer-rights violation: writer "shell" may not publish "field/updated" (allowed: A)');
    assert.equal(seen.refusal.code, 'unknown');
    assert.match(seen.refusal.message, /^invalid args `dir` for command `list_recent_documents`: /);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
