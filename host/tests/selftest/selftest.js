// Self-test of the desktop host, run inside the real window of the test build. Each check prints
// one line through the host, then the summary "N passed, N failed". The query picks the phase:
//   phase=all (default)  the bridge, commands, answers, origin and serving checks
//   phase=write|read     local storage across a restart, with token=…
//   phase=listen         waits for "ulma://open-document" and prints its payload
//   phase=drop           reports a file dropped on the page and the document event that follows
//                        (handled=0: the page has no drop handlers of its own)
//   phase=reveal         files a session and asks the file manager to show it; prints the answer
//   binary=N             the launch document holds N bytes of the pattern i % 256
//   close=1              asks the host to close the window afterwards
import { PROBE } from './probe.mjs';

const host = window.__ULMA_HOST__;
const query = new URLSearchParams(location.search);
const results = { passed: 0, failed: 0, skipped: 0 };

function report(line) {
  document.getElementById('log').textContent += `${line}\n`;
  return host ? host.invoke('selftest_report', { line }) : Promise.resolve();
}

async function check(name, fn) {
  try {
    const outcome = await fn();
    if (outcome === 'skip') {
      results.skipped += 1;
      await report(`skip - ${name}`);
    } else {
      results.passed += 1;
      await report(`ok - ${name}`);
    }
  } catch (error) {
    results.failed += 1;
    const text = error instanceof Error ? error.message : JSON.stringify(error);
    await report(`not ok - ${name}: ${text}`);
  }
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

async function rejection(promise) {
  try {
    const value = await promise;
    throw new Error(`resolved with ${JSON.stringify(value)}`);
  } catch (error) {
    if (error instanceof Error && error.message.startsWith('resolved with')) throw error;
    return error;
  }
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function bridgeChecks() {
  await check('the bridge exists before the page scripts run', () => {
    expect(window.__bridgeAtFirstScript === true, 'no bridge at the first script');
    expect(typeof host.listen === 'function', 'no listen function');
    expect(host.flavour === 'studio', `flavour ${host.flavour}`);
  });
  await check('an unknown command rejects with the exact string', async () => {
    const error = await rejection(host.invoke('no_such_command', {}));
    expect(error === 'Command no_such_command not found', JSON.stringify(error));
  });
  await check('undecodable arguments reject with the invalid-args string', async () => {
    const error = await rejection(host.invoke('read_text_document', {}));
    expect(typeof error === 'string', 'not a string');
    expect(error.startsWith('invalid args `path` for command `read_text_document`: '), error);
  });
  await check('a body failure arrives as an error record object', async () => {
    const error = await rejection(host.invoke('read_text_document', { path: '/nonexistent/x.ulma' }));
    expect(error && typeof error === 'object', `not an object: ${JSON.stringify(error)}`);
    expect(JSON.stringify(Object.keys(error)) === '["code","message"]', JSON.stringify(error));
    expect(typeof error.code === 'string' && typeof error.message === 'string', 'not two strings');
  });
  await check('directory commands answer the seven paths', async () => {
    const dirs = await host.invoke('ensure_ulma_directories');
    const keys = ['root', 'sessions', 'banks', 'roomPrints', 'recordings', 'exports', 'recovery'];
    expect(JSON.stringify(Object.keys(dirs)) === JSON.stringify(keys), JSON.stringify(dirs));
    expect(dirs.roomPrints.endsWith('/ULMA/Room Prints'), dirs.roomPrints);
  });
  await check('a large text argument reaches the host whole', async () => {
    const contents = 'x'.repeat(3 * 1024 * 1024);
    const answer = await host.invoke('save_text_document', {
      target: { dir: 'exports', name: 'selftest-large.txt', overwrite: true }, contents,
    }).catch((error) => error);
    if (answer && answer.code === 'not-available') return 'skip';
    expect(answer && answer.name === 'selftest-large.txt', JSON.stringify(answer));
    const back = await host.invoke('read_text_document', { path: answer.path });
    expect(back.length === contents.length, `read back ${back.length} characters`);
  });
  await check('a text with U+0000 and a lone surrogate is saved whole, the surrogate as U+FFFD', async () => {
    const contents = 'head\u0000middle\uD800tail\u0000';
    const answer = await host.invoke('save_text_document', {
      target: { dir: 'exports', name: 'selftest-nul.txt', overwrite: true }, contents,
    });
    const back = await host.invoke('read_text_document', { path: answer.path });
    expect(back === 'head\u0000middle\uFFFDtail\u0000', `read back ${JSON.stringify(back)}`);
  });
}

// What a frame inside our page can reach: it reports through postMessage whether it found a
// channel to the host, and what the host answered if it did.
function frameReport(frame) {
  return new Promise((resolve) => {
    const heard = (event) => {
      if (event.source !== frame.contentWindow) return;
      removeEventListener('message', heard);
      frame.remove();
      resolve(event.data);
    };
    addEventListener('message', heard);
    document.body.append(frame);
  });
}

// A frame never gets a channel of its own. A frame of our own origin can still reach the page's
// global (the web's same-origin rule), which is why the page loads no outside content into one;
// a sandboxed frame cannot.
async function frameChecks() {
  const cases = [
    ['a sandboxed frame has no channel and cannot reach the page\'s', 'allow-scripts', 'no own bridge, no handlers, parent unreachable'],
    ['a frame of our own origin has no channel of its own', null, 'no own bridge, no handlers, reaches the parent'],
  ];
  for (const [label, sandbox, want] of cases) {
    await check(label, async () => {
      const frame = document.createElement('iframe');
      if (sandbox) frame.setAttribute('sandbox', sandbox);
      frame.src = '/__selftest/frame.html';
      const said = await frameReport(frame);
      expect(said === want, said);
    });
  }
}

async function launchChecks() {
  const size = Number(query.get('binary') || 0);
  const path = await host.invoke('get_launch_document');
  await check('the launch document is answered once', async () => {
    expect(size === 0 || typeof path === 'string', `launch document ${JSON.stringify(path)}`);
    expect((await host.invoke('get_launch_document')) === null, 'answered twice');
  });
  if (!size) return;
  await check('read_binary_document answers an ArrayBuffer', async () => {
    let bytes;
    try {
      bytes = await host.invoke('read_binary_document', { path });
    } catch (error) {
      if (error && error.code === 'not-available') return 'skip';
      throw error;
    }
    expect(bytes instanceof ArrayBuffer, `answered ${Object.prototype.toString.call(bytes)}`);
    expect(bytes.byteLength === size, `length ${bytes.byteLength}`);
    const view = new Uint8Array(bytes);
    expect(view.every((b, i) => b === i % 256), 'bytes differ');
    return undefined;
  });
}

async function originChecks() {
  await check('the page is a secure context on localhost', () => {
    expect(window.isSecureContext === true, 'not a secure context');
    expect(location.hostname === 'localhost', location.hostname);
    expect(location.origin === 'ulma://localhost', location.origin);
    expect(typeof crypto.subtle === 'object', 'no Web Crypto');
    expect(typeof navigator.mediaDevices?.getUserMedia === 'function', 'no media capture');
    expect(typeof navigator.clipboard?.writeText === 'function', 'no clipboard');
  });
  await check('module scripts load', () => {
    expect(PROBE === 'module-loaded', 'probe missing');
  });
  await check('assets are served with their types and the fallbacks hold', async () => {
    const cases = [
      ['/__selftest/probe.mjs', 200, 'text/javascript'],
      ['/__selftest/', 200, 'text/html'],
      ['/no/such/page', 200, 'text/html'],
      ['/assets/no-such-room.ogg', 404, null],
    ];
    for (const [url, status, type] of cases) {
      const response = await fetch(url);
      expect(response.status === status, `${url}: status ${response.status}`);
      if (type) {
        const got = (response.headers.get('content-type') || '').split(';')[0];
        expect(got === type, `${url}: type ${got}`);
      }
    }
    const main = await (await fetch('/no/such/page')).text();
    const index = await (await fetch('/index.html')).text();
    expect(main === index, 'the fallback is not the main page');
  });
  await check('audio may start without waiting for a gesture', async () => {
    const context = new AudioContext();
    // Bounded only so a refusal reports instead of hanging; a loaded machine may be slow to start.
    await Promise.race([context.resume(), delay(20000)]);
    const state = context.state;
    await context.close();
    expect(state === 'running', `AudioContext is ${state}`);
  });
  await check('the page cannot be navigated away or open windows', async () => {
    expect(window.open('https://example.invalid/') === null, 'a window opened');
    const marker = Math.random().toString(36);
    window.__marker = marker;
    location.href = 'https://example.invalid/';
    await delay(800);
    location.href = 'file:///etc/hostname';
    await delay(800);
    expect(window.__marker === marker && location.origin === 'ulma://localhost', 'navigated');
  });
}

// Closing the window goes through the page, so what it does on the way out (the recovery
// copy) is kept: the write phase leaves a second key from its pagehide handler.
async function storagePhase(phase) {
  const token = query.get('token') || '';
  await check(`local storage ${phase}`, () => {
    if (phase === 'write') {
      localStorage.setItem('ulma.selftest.token', token);
      localStorage.removeItem('ulma.selftest.closed');
      addEventListener('pagehide', () => localStorage.setItem('ulma.selftest.closed', token));
    } else {
      const kept = localStorage.getItem('ulma.selftest.token');
      expect(kept === token, `found ${JSON.stringify(kept)}`);
      const closed = localStorage.getItem('ulma.selftest.closed');
      expect(closed === token, `the page's close work left ${JSON.stringify(closed)}`);
    }
  });
}

async function listenPhase() {
  let resolved;
  const received = new Promise((resolve) => { resolved = resolve; });
  host.listen('ulma://open-document', (payload) => resolved(payload));
  await report('listening');
  const payload = await received;
  await report(`event ${JSON.stringify(payload)}`);
  await check('the open-document event carries a path string', () => {
    expect(typeof payload === 'string' && payload.length > 0, JSON.stringify(payload));
  });
}

async function dropPhase() {
  const handled = query.get('handled') !== '0';
  if (handled) {
    addEventListener('dragover', (event) => event.preventDefault());
    addEventListener('drop', (event) => {
      event.preventDefault();
      report(`dropped types ${JSON.stringify([...event.dataTransfer.types])}`);
    });
  }
  const bait = query.get('bait');
  if (bait) {
    // A drag that starts in the page, naming a file the operator never chose.
    const handle = document.createElement('div');
    handle.draggable = true;
    handle.textContent = 'drag me';
    handle.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:300px;background:#888';
    handle.addEventListener('dragstart', (event) => {
      event.dataTransfer.setData('text/uri-list', `file://${bait}`);
      event.dataTransfer.setData('text/plain', bait);
    });
    document.body.append(handle);
  }
  const marker = String(Math.random());
  window.__marker = marker;
  // A dropped document arrives as the open-document event; it is readable, and the page stayed.
  host.listen('ulma://open-document', async (payload) => {
    await report(`event ${JSON.stringify(payload)}`);
    try {
      await report(`read ${JSON.stringify(await host.invoke('read_text_document', { path: payload }))}`);
    } catch (error) {
      await report(`read failed ${JSON.stringify(error)}`);
    }
    await report(window.__marker === marker && location.origin === 'ulma://localhost' ? 'still here' : 'replaced');
  });
  await report('ready for a drop');
}

async function revealPhase() {
  const saved = await host.invoke('save_text_document', { target: { dir: 'sessions', name: 'Shown.ulma', overwrite: true }, contents: '{}' });
  await report(`saved ${JSON.stringify(saved.path)}`);
  try {
    await host.invoke('reveal_in_file_manager', { path: saved.path });
    await report('reveal shown');
  } catch (error) {
    await report(`reveal failed ${JSON.stringify(error)}`);
  }
}

async function main() {
  if (!host) {
    document.getElementById('log').textContent = 'no bridge';
    return;
  }
  const phase = query.get('phase') || 'all';
  if (phase === 'all') {
    await bridgeChecks();
    await frameChecks();
    await launchChecks();
    await originChecks();
  } else if (phase === 'write' || phase === 'read') {
    await storagePhase(phase);
  } else if (phase === 'listen') {
    await listenPhase();
  } else if (phase === 'drop') {
    await dropPhase();
    return;
  } else if (phase === 'reveal') {
    await revealPhase();
    return;
  }
  const skipped = results.skipped ? ` (${results.skipped} skipped)` : '';
  await report(`${results.passed} passed, ${results.failed} failed${skipped}`);
  if (query.get('close') === '1') await host.invoke('selftest_close', {});
}

main();
