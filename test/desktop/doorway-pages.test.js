// The doorway pages, the wander and MOOD open in the real window from the embedded assets
// without an error.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { eachLine } from '../support/lines.js';

const EXE = path.join(process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build'), 'host', 'ulma-selftest');
const SKIP = (!fs.existsSync(EXE) && `no ${EXE}`) || (!process.env.DISPLAY && 'no display');
const cleanups = [];
after(() => { for (const c of cleanups.reverse()) c(); });

function open(page) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-pages-'));
  cleanups.push(() => fs.rmSync(home, { recursive: true, force: true }));
  const env = {
    ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'), WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1',
    DBUS_SESSION_BUS_ADDRESS: 'disabled:', ULMA_SELFTEST_PAGE: page, ULMA_SELFTEST_PROBE: '/__selftest/pages-probe.js',
  };
  const child = spawn(EXE, [], { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  const kill = () => { try { process.kill(-child.pid, 'SIGKILL'); } catch {} };
  cleanups.push(kill);
  const lines = [];
  eachLine(child.stdout, (line) => lines.push(line));
  child.stderr.resume();
  const result = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no report from ${page}:\n${lines.join('\n')}`)), 60000);
    const poll = setInterval(() => {
      const line = lines.find((l) => l.startsWith('page: '));
      if (line) { clearInterval(poll); clearTimeout(timer); resolve(line); }
    }, 100);
  });
  return { result, lines, kill };
}

for (const page of ['/enter.html', '/breath.html', '/vororuz.html', '/mood.html']) {
  test(`${page} opens in the desktop window without an error`, { skip: SKIP, timeout: 90000 }, async () => {
    const run = open(page);
    const line = await run.result;
    assert.equal(line, `page: ${page} ready errors=0`);
    const consoleErrors = run.lines.filter((l) => /CONSOLE .*ERROR/i.test(l));
    assert.deepEqual(consoleErrors, []);
    run.kill();
  });
}
