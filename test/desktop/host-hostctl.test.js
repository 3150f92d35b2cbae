// ulma-hostctl runs the window's own dispatcher from the command line: answers, the shell's
// refusals and error records, against a temporary home.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const HOSTCTL = path.join(BUILD, 'host', 'ulma-hostctl');
const SKIP = !fs.existsSync(HOSTCTL) && `no ${HOSTCTL}`;

function hostctl(home, args, extraEnv = {}) {
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), ...extraEnv };
  const r = spawnSync(HOSTCTL, args, { env, timeout: 20000 });
  return { status: r.status, out: r.stdout, text: r.stdout.toString('utf8').trim() };
}

function withHome(fn) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-hostctl-'));
  try {
    fn(home);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

test('answers, refusals and error records come from the one dispatcher', { skip: SKIP }, () => {
  withHome((home) => {
    const root = path.join(home, 'Documents', 'ULMA');
    const outside = path.join(home, 'notes.txt');
    fs.writeFileSync(outside, 'not in the ULMA folder');
    const cases = [
      [['get_ulma_directories'], 0, {
        root, sessions: `${root}/Sessions`, banks: `${root}/Banks`, roomPrints: `${root}/Room Prints`,
        recordings: `${root}/Recordings`, exports: `${root}/Exports`, recovery: `${root}/Recovery`,
      }],
      [['get_launch_document', '{}'], 0, null],
      [['Get_launch_document', '{}'], 1, 'Command Get_launch_document not found'],
      [['read_text_document', JSON.stringify({ path: outside })], 1,
        { code: 'denied', message: 'file is outside the ULMA folder — open it through a dialog first' }],
      [['read_text_document', '{"path":"/a/../b"}'], 1, { code: 'denied', message: 'path traversal is not allowed' }],
    ];
    for (const [args, status, want] of cases) {
      const r = hostctl(home, args);
      assert.equal(r.status, status, `${args.join(' ')}: ${r.text}`);
      assert.deepEqual(JSON.parse(r.text), want, args.join(' '));
    }
    assert.equal(fs.existsSync(root), false, 'reporting the folders created them');
    const refused = hostctl(home, ['list_recent_documents', '{"dir":"Sessions"}']);
    assert.equal(refused.status, 1);
    assert.match(JSON.parse(refused.text), /^invalid args `dir` for command `list_recent_documents`: /);
    assert.equal(hostctl(home, ['ensure_ulma_directories']).status, 0);
    assert.ok(fs.statSync(path.join(root, 'Room Prints')).isDirectory());
  });
});

test('a granted document reads back as raw bytes', { skip: SKIP }, () => {
  withHome((home) => {
    const doc = path.join(home, 'outside.ulma');
    const bytes = Buffer.from(Array.from({ length: 1000 }, (_, i) => (i * 7) % 256));
    fs.writeFileSync(doc, bytes);
    const denied = hostctl(home, ['read_binary_document', JSON.stringify({ path: doc })]);
    assert.equal(denied.status, 1);
    const granted = hostctl(home, ['read_binary_document', JSON.stringify({ path: doc })], { ULMA_HOSTCTL_GRANT: doc });
    assert.equal(granted.status, 0);
    assert.ok(granted.out.equals(bytes));
  });
});

test('argument text the window refuses is refused the same way, and no command runs', { skip: SKIP }, () => {
  withHome((home) => {
    const cases = [
      ['ensure_ulma_directories', '{nope', 'invalid args for command `ensure_ulma_directories`: the arguments are not JSON'],
      ['ensure_ulma_directories', '[1]', 'invalid args for command `ensure_ulma_directories`: expected an object of arguments, found an array'],
      ['save_text_document', '{"target":{"dir":"sessions","dir":"exports","name":"a.ulma"},"contents":"x"}',
        'invalid args `target` for command `save_text_document`: the key dir is given twice'],
      ['Ensure_ulma_directories', '{nope', 'Command Ensure_ulma_directories not found'],
    ];
    for (const [cmd, text, refusal] of cases) {
      const r = hostctl(home, [cmd, text]);
      assert.equal(r.status, 1, text);
      assert.equal(JSON.parse(r.text), refusal);
    }
    assert.equal(fs.existsSync(path.join(home, 'Documents', 'ULMA')), false);
    assert.equal(hostctl(home, []).status, 2);
  });
});
