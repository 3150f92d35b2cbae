// A large read_binary_document in the desktop window: how long it takes, and how the page fares
// meanwhile (frames drawn, the longest gap between 20 ms timer ticks), beside 2 s of an idle page.
// Prints one table. Needs a built tree ($ULMA_BUILD, default build/) and a display (or Xvfb).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startDisplay, startBus } from '../test/support/desktop-session.js';

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const BUILD = process.env.ULMA_BUILD || path.join(ROOT, 'build');
const SIZES = [64, 512].map((mib) => mib * 1048576);

async function once(size, display, bus) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-bench-read-'));
  const rec = path.join(home, 'Documents', 'ULMA', 'Recordings');
  fs.mkdirSync(rec, { recursive: true });
  const fd = fs.openSync(path.join(rec, 'big.wav'), 'w');
  const chunk = Buffer.alloc(1 << 20, 7);
  for (let i = 0; i < size / chunk.length; i += 1) fs.writeSync(fd, chunk);
  fs.closeSync(fd);
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: `${home}/.config`, XDG_DATA_HOME: `${home}/.local/share`,
    XDG_CACHE_HOME: `${home}/.cache`, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: bus,
    WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1',
    ULMA_SELFTEST_PAGE: '/__selftest/bench-blank.html', ULMA_SELFTEST_PROBE: '/__selftest/bench-big-read.js',
  };
  const child = spawn(path.join(BUILD, 'host', 'ulma-selftest'), [], { env, stdio: ['ignore', 'pipe', 'ignore'], detached: true });
  try {
    return await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error(`no answer: ${out}`)), 300000);
      child.stdout.on('data', (d) => {
        out += d;
        const m = /big-read (\{.*\})\n/.exec(out);
        if (m) { clearTimeout(timer); resolve(JSON.parse(m[1])); }
      });
    });
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

const own = process.env.DISPLAY ? null : await startDisplay();
const bus = await startBus();
try {
  console.log('| file | read (ms) | frames during | longest timer gap (ms) | idle: frames in 2 s | idle gap (ms) |');
  console.log('|---|---|---|---|---|---|');
  for (const size of SIZES) {
    const r = await once(size, own ? own.display : process.env.DISPLAY, bus.address);
    console.log(`| ${size / 1048576} MiB | ${r.ms} | ${r.frames} | ${r.gap} | ${r.idleFrames} | ${r.idleGap} |${r.error ? ` ${r.error}` : ''}`);
  }
} finally {
  bus.stop();
  if (own) own.stop();
}
