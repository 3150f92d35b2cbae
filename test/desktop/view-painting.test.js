// Where the only GL is a software renderer, the window paints its view without compositing:
// no rasteriser threads of Mesa's in the web process while a canvas changes every frame, even
// with WebKit's DMA-BUF renderer on, as a user without a GPU runs it. WebKit's own variable
// still brings compositing back, which also shows the check would see it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { processTree, runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';

const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');

const comm = (file) => { try { return fs.readFileSync(file, 'utf8').trim(); } catch { return ''; } };
// The threads of the web process (the host's own GL set-up may start idle ones of Mesa's).
const webThreads = (root) => processTree(root).filter((p) => comm(`/proc/${p}/comm`) === 'WebKitWebProces').flatMap(threadNames);
const threadNames = (pid) => {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).map((t) => comm(`/proc/${pid}/task/${t}/comm`));
  } catch { return []; }
};

const CASES = [
  { name: 'software GL, DMA-BUF renderer on', env: {}, composited: false },
  { name: 'compositing forced through WebKit', env: { WEBKIT_FORCE_COMPOSITING_MODE: '1' }, composited: true },
];

for (const c of CASES) {
  test(`the view ${c.composited ? 'is' : 'is not'} composited: ${c.name}`, { skip: SKIP, timeout: 240000 }, async () => {
    let threads = null;
    const run = await runInWindow({
      page: '/__selftest/bench-blank.html?mode=canvas&seconds=1',
      probe: '/__selftest/bench-live.js',
      timeoutMs: 180000,
      env: { WEBKIT_DISABLE_DMABUF_RENDERER: '0', LIBGL_ALWAYS_SOFTWARE: '1', ...c.env },
      // The canvas has been changing for a while by the time the span starts.
      onLine: (line, child) => {
        if (line === 'bench: start live') threads = webThreads(child.pid);
      },
    });
    assert.equal(run.error, null, `${run.error}\n${run.stderr}`);
    assert.ok(threads && threads.includes('WebKitWebProces'), `no web process: ${threads}`);
    assert.equal(threads.some((n) => /^llvmpipe-\d+$/.test(n)), c.composited, `threads: ${[...new Set(threads)].join(', ')}`);
  });
}
