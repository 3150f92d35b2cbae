// The document store in the real desktop window: the self-test build opens its documents page,
// which saves, lists and reads through the bridge, asks a file manager to show items, and opens a
// save dialog. A fake org.freedesktop.FileManager1 owns its name on the window's private session
// bus and records what it is asked to show; it refuses items of the Recordings shelf and does not
// know the method for items of the Exports shelf, where the host falls back to opening the folder
// with the default handler for folders (a recording script of ours, made the default).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { REPO_ROOT } from '../support/static-server.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const SELFTEST = path.join(BUILD, 'host', 'ulma-selftest');
const PYTHON = '/usr/bin/python3';
const REFUSAL = 'the item is not available';

const FAKE_FILE_MANAGER = `
import json, os, sys
from gi.repository import Gio, GLib
XML = """<node><interface name="org.freedesktop.FileManager1">
<method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""
info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
log = open(sys.argv[1], "a", buffering=1)
def call(conn, sender, path, iface, method, params, invocation):
    uris, startup = params.unpack()
    log.write("SHOW " + json.dumps(uris) + "\\n")
    if any("/Recordings/" in u for u in uris):
        invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "${REFUSAL}")
    elif any("/Exports/" in u for u in uris):
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", "no such method")
    else:
        invocation.return_value(None)
def acquired(conn, name):
    conn.register_object("/org/freedesktop/FileManager1", info, call, None, None)
def owned(conn, name):
    log.write("READY\\n")
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 acquired, owned, lambda conn, name: sys.exit(1))
GLib.MainLoop().run()
`;

// Inside the private bus: the fake file manager first, then the window; while the save dialog
// is open, Escape is pressed until the page reports how it closed.
const SESSION = `
set -u
python3_log="$WORK/file-manager.log"; page_log="$WORK/page.log"
"$PYTHON" -c "$FAKE" "$python3_log" & fm=$!
for _ in $(seq 100); do grep -q READY "$python3_log" 2>/dev/null && break; sleep 0.05; done
"$SELFTEST" > "$page_log" 2>/dev/null & win=$!
for _ in $(seq 600); do
  if grep -q '^DIALOG-OPEN' "$page_log"; then
    sleep 0.7
    for _ in $(seq 40); do
      grep -q '^DOCUMENTS' "$page_log" || ! kill -0 $win 2>/dev/null && break
      xdotool key Escape; sleep 0.5
    done
    break
  fi
  kill -0 $win 2>/dev/null || break
  sleep 0.1
done
wait $win; code=$?
kill $fm 2>/dev/null
exit $code
`;

function runSession(home, work) {
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local/share'),
    ULMA_SELFTEST_PAGE: '/__selftest/documents.html', WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1',
    WORK: work, PYTHON, FAKE: FAKE_FILE_MANAGER, SELFTEST,
  };
  let cmd;
  let args;
  if (process.env.DISPLAY) {
    [cmd, args] = ['dbus-run-session', ['--', 'bash', '-c', SESSION]];
  } else {
    delete env.DBUS_SESSION_BUS_ADDRESS;
    [cmd, args] = [path.join(REPO_ROOT, 'scripts/xvfb-run.sh'), ['bash', '-c', SESSION]];
  }
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { env, stdio: 'ignore', detached: true });
    const timer = setTimeout(() => {
      try { process.kill(-child.pid, 'SIGTERM'); } catch {}
      reject(new Error('the documents page did not finish within 200 s'));
    }, 200000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      const read = (name) => (fs.existsSync(path.join(work, name)) ? fs.readFileSync(path.join(work, name), 'utf8').split('\n') : []);
      resolve({ code, page: read('page.log'), shown: read('file-manager.log'), opened: read('opened.log') });
    });
  });
}

// The default application for folders in this home: a script that records the folder it opens.
function installFolderOpener(home, work) {
  const script = path.join(work, 'open-folder.sh');
  fs.writeFileSync(script, `#!/bin/sh\necho "$1" >> "${work}/opened.log"\n`, { mode: 0o755 });
  const apps = path.join(home, '.local', 'share', 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(path.join(apps, 'ulma-test-folder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Folder opener\nExec=${script} %u\nMimeType=inode/directory;\nNoDisplay=true\n`);
  fs.mkdirSync(path.join(home, '.config'), { recursive: true });
  fs.writeFileSync(path.join(home, '.config', 'mimeapps.list'), '[Default Applications]\ninode/directory=ulma-test-folder.desktop\n');
}

const missing = [SELFTEST, PYTHON].find((p) => !fs.existsSync(p));

test('documents saved, listed, read and shown through the bridge in the real window', { skip: missing && `no ${missing}`, timeout: 240000 }, async () => {
  const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-documents-')));
  const home = path.join(scratch, 'home');
  const work = path.join(scratch, 'work');
  fs.mkdirSync(path.join(home, 'Documents'), { recursive: true });
  fs.mkdirSync(work);
  fs.writeFileSync(path.join(home, 'Documents', 'outside.txt'), 'not ours');
  installFolderOpener(home, work);
  try {
    const { code, page, shown, opened } = await runSession(home, work);
    const line = page.find((l) => l.startsWith('DOCUMENTS '));
    assert.ok(line, `page said:\n${page.join('\n')}`);
    const out = JSON.parse(line.slice('DOCUMENTS '.length));
    const root = path.join(home, 'Documents', 'ULMA');
    const saved = path.join(root, 'Sessions', 'desk-top.ulma');
    assert.equal(code, 0);

    assert.deepEqual(out.saved, { ok: { path: saved, name: 'desk-top.ulma', renamed: false } });
    assert.equal(out.listed.ok.length, 1);
    assert.deepEqual(Object.keys(out.listed.ok[0]), ['path', 'name', 'bytes', 'modified']);
    assert.equal(out.listed.ok[0].path, saved);
    assert.equal(out.textIdentical, true);
    assert.equal(out.binarySaved.ok.name, 'take.wav');
    assert.equal(out.binaryIsArrayBuffer, true);
    assert.equal(out.binaryIdentical, true);
    assert.deepEqual(out.outside, { error: { code: 'denied', message: 'file is outside the ULMA folder \u2014 open it through a dialog first' } });

    assert.deepEqual(out.revealFile, { ok: null });
    assert.deepEqual(out.revealRoot, { ok: null });
    assert.deepEqual(out.revealRefused, { error: { code: 'reveal-failed', message: REFUSAL } });
    assert.deepEqual(out.revealOutside, { error: { code: 'denied', message: 'folder is outside the ULMA folder' } });
    const asked = shown.filter((l) => l.startsWith('SHOW ')).map((l) => JSON.parse(l.slice(5)));
    const mix = path.join(root, 'Exports', 'mix.wav');
    assert.deepEqual(asked, [
      [pathToFileURL(saved).href], [pathToFileURL(root).href], [pathToFileURL(path.join(root, 'Recordings', 'take.wav')).href],
      [pathToFileURL(mix).href],
    ]);
    assert.deepEqual(out.revealFallback, { ok: null });
    assert.deepEqual(opened.filter(Boolean), [path.dirname(mix)]);  // the folder, handed over as a local path

    const during = page.find((l) => l.startsWith('DIALOG-OPEN '));
    assert.deepEqual(JSON.parse(during.slice('DIALOG-OPEN '.length)), { answered: true });
    assert.deepEqual(out.dialog, { ok: null });  // cancelled with Escape
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
