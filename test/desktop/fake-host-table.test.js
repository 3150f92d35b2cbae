// The fake host of the browser tests against the real one: one table of commands runs through
// `ulma-hostctl` (one process per command, state on disk) and through the fake host, and every
// answer must be the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createFakeHost } from '../support/fake-host.js';
import { REPO_ROOT } from '../support/static-server.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const HOSTCTL = path.join(BUILD, 'host', 'ulma-hostctl');

const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-table-')));
const HOME = path.join(scratch, 'home');
const ROOT = path.join(HOME, 'Documents', 'ULMA');
const OUT = path.join(scratch, 'outside');
const S = `${ROOT}/Sessions`;
const NO_WINDOW = 'ulma-hostctl does not open the file manager';

// [command, args, host-state granted for this step (hostctl grants it per process)]
const TABLE = [
  ['get_ulma_directories', {}],
  ['list_recent_documents', { dir: 'sessions' }],
  ['list_recent_documents', { dir: 'Sessions' }],
  ['list_recent_documents', { dir: 'exports', limit: -1 }],
  ['list_recent_documents', { dir: 'exports', limit: 2.5 }],
  ['list_recent_documents', { limit: 3 }],
  ['read_text_document', {}],
  ['read_text_document', { path: 7 }],
  ['Get_launch_document', {}],
  ['get_launch_document', {}],
  ['open_file_dialog', { filters: 'ulma' }],
  ['open_file_dialog', { filters: [{ name: 'A' }] }],
  ['open_file_dialog', { filters: [['A', ['wav', 3]]] }],
  ['save_file_dialog', { defaultName: 3 }],
  ['ensure_ulma_directories', {}],
  ['save_text_document', { target: { dir: 'sessions', name: 'a:b.ulma' }, contents: 'one' }],
  ['save_text_document', { target: { dir: 'sessions', name: 'a:b.ulma' }, contents: 'one' }],
  ['save_text_document', { target: { dir: 'sessions', name: 'a:b.ulma', overwrite: true }, contents: 'two' }],
  ['save_text_document', { target: { dir: 'sessions', name: '  notes. . ' }, contents: '', extra: 1 }],
  ['save_text_document', { target: { dir: 'sessions', name: 'con.ulma' }, contents: 'é' }],
  ['save_text_document', { target: { dir: 'sessions', name: `${'x'.repeat(200)}.ulma` }, contents: '' }],
  ['save_text_document', { target: { name: 'x' }, contents: '' }],
  ['save_text_document', { target: { dir: 'banks' }, contents: '' }],
  ['save_text_document', { target: { dir: 'banks', name: 'z', overwrite: null }, contents: '' }],
  ['save_text_document', { target: { dir: 'banks', name: 'z', overwrite: 'yes' }, contents: '' }],
  ['save_text_document', { target: { dir: 'Banks', name: 'z' }, contents: '' }],
  ['save_text_document', { target: { dir: 'banks', name: 'z' } }],
  ['save_text_document', { target: ['banks', 'arr.json', null], contents: '[]' }],
  ['save_text_document', { target: { path: `${OUT}/new.txt` }, contents: 'x' }],
  ['save_binary_document', { target: { dir: 'exports', name: 'b.bin' }, contents: 'AAEC/w==' }],
  ['save_binary_document', { target: { dir: 'exports', name: 'e.bin' }, contents: '' }],
  ...['QUJ', 'QR==', 'QU JD', 'Q', 'QUJD\n', 'QQ=', 'QQ===', '=QQQ', 'QQ==QUJD', 'QUJDRA'].map((contents) => (
    ['save_binary_document', { target: { dir: 'exports', name: 'bad.bin' }, contents }])),
  ['save_binary_document', { target: { name: 'bad.bin' }, contents: '!!!!' }],
  ['read_binary_document', { path: `${ROOT}/Exports/b.bin` }],
  ['read_binary_document', { path: `${ROOT}/Exports/e.bin` }],
  ['read_text_document', { path: `${S}/a-b.ulma` }],
  ['read_text_document', { path: `${S}/a-b.ulma`, limit: 1 }],
  ['read_text_document', { path: `${S}/a-b.ulma`, limit: -1 }],
  ['read_binary_document', { path: `${ROOT}/Exports/b.bin`, limit: 2 }],
  ['read_text_document', { path: `${S}//a-b-2.ulma` }],
  ['read_text_document', { path: `${S}/../Sessions/a-b.ulma` }],
  ['read_text_document', { path: `${OUT}/note.txt` }],
  ['read_text_document', { path: `${S}/missing.ulma` }],
  ['read_text_document', { path: `${ROOT}/Exports/b.bin` }],
  ['list_recent_documents', { dir: 'sessions' }],
  ['list_recent_documents', { dir: 'sessions', limit: 0 }],
  ['list_recent_documents', { dir: 'recovery', limit: 1 }],
  ['reveal_in_file_manager', { path: ROOT }],
  ['reveal_in_file_manager', { path: `${S}/a-b.ulma` }],
  ['reveal_in_file_manager', { path: OUT }],
  ['reveal_in_file_manager', { path: `${ROOT}2` }],
  ['reveal_in_file_manager', { path: `${OUT}/nothing` }],
  ['reveal_in_file_manager', { path: `${OUT}/note.txt` }],
  ['read_text_document', { path: `${OUT}/note.txt` }, `${OUT}/note.txt`],
  ['save_text_document', { target: { path: `${OUT}/note.txt`, overwrite: false }, contents: 'rewritten' }, `${OUT}/note.txt`],
  ['read_text_document', { path: `${OUT}/note.txt` }, `${OUT}/note.txt`],
];

function viaHostctl(command, args, grant) {
  const env = {
    PATH: process.env.PATH, HOME, XDG_CONFIG_HOME: path.join(scratch, 'config'), XDG_DATA_HOME: path.join(scratch, 'data'),
    ...(grant ? { ULMA_HOSTCTL_GRANT: grant } : {}),
  };
  const r = spawnSync(HOSTCTL, [command, JSON.stringify(args)], { env, encoding: 'buffer' });
  if (r.status === 0 && command === 'read_binary_document') return { ok: true, value: [...r.stdout] };
  const text = r.stdout.toString('utf8');
  if (r.status !== 0 && r.status !== 1) throw new Error(`ulma-hostctl ${command}: status ${r.status}: ${r.stderr}`);
  return { ok: r.status === 0, value: JSON.parse(text) };
}

async function viaFake(host, command, args) {
  try {
    const value = await host.invoke(command, args);
    return { ok: true, value: value instanceof ArrayBuffer ? [...new Uint8Array(value)] : value };
  } catch (error) {
    return { ok: false, value: error };
  }
}

// Listing times are the file system's; only that they are numbers is comparable.
function comparable(command, answer) {
  if (command !== 'list_recent_documents' || !answer.ok) return answer;
  return { ok: true, value: answer.value.map((e) => ({ ...e, modified: typeof e.modified })).sort((a, b) => a.name.localeCompare(b.name)) };
}

test('the fake host answers every command of the table as ulma-hostctl does', { skip: !fs.existsSync(HOSTCTL) && `no ${HOSTCTL}` }, async () => {
  fs.mkdirSync(OUT, { recursive: true });
  fs.mkdirSync(path.join(scratch, 'config'), { recursive: true });
  fs.writeFileSync(path.join(OUT, 'note.txt'), 'outside');
  fs.mkdirSync(`${ROOT}2`, { recursive: true });
  const fake = createFakeHost({
    root: ROOT, shelves: false, files: { [`${OUT}/note.txt`]: 'outside' }, folders: [`${ROOT}2`], revealFailure: NO_WINDOW,
  });
  try {
    for (const [command, args, grant] of TABLE) {
      const real = comparable(command, viaHostctl(command, args, grant));
      // The fake keeps grants for the process, as the window does; hostctl grants per run, so
      // the granted steps come last.
      if (grant) fake.grant(grant);
      const faked = comparable(command, await viaFake(fake, command, args));
      assert.deepEqual(faked, real, `${command} ${JSON.stringify(args)}`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
