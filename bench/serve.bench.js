// The development server under load, beside nginx with the web host's route file over the web
// build: 100 fresh connections one after another (how many wait a second or more for the accept
// queue), 500 GETs at once, and the threads the server holds for 100 connections left idle.
// The numbers vary with the machine's load; run it twice.
// Prints one table. nginx's row needs dist-web (make build).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startWebHost, DIST_WEB } from '../test/support/web-host.js';
import { REPO_ROOT } from '../test/support/static-server.js';

const PAGE = '/src/instrument/main.js';

function startServe() {
  const child = spawn('python3', [path.join(REPO_ROOT, 'web/serve.py'), '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ origin: `http://127.0.0.1:${m[1]}`, pid: child.pid, close: async () => { child.kill(); } });
    });
    child.once('exit', (code) => reject(new Error(`serve.py exited ${code}`)));
  });
}

const GIVE_UP = 20000;

// One GET over a fresh connection, answered in full; resolves with its time in ms, or Infinity
// when no answer came in 20 s or the connection failed.
function rawGet(port) {
  const t0 = performance.now();
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => s.write(`GET ${PAGE} HTTP/1.0\r\nHost: x\r\n\r\n`));
    let got = 0;
    s.on('data', (d) => { got += d.length; });
    s.once('close', () => resolve(got ? performance.now() - t0 : Infinity));
    s.once('error', () => {});
    const timer = setTimeout(() => s.destroy(), GIVE_UP);
    s.once('close', () => clearTimeout(timer));
  });
}

function threadsOf(pid) {
  try { return fs.readdirSync(`/proc/${pid}/task`).length; } catch { return null; }
}

async function measure(server) {
  const port = Number(new URL(server.origin).port);
  let slow = 0;
  for (let i = 0; i < 100; i++) if ((await rawGet(port)) >= 900) slow++;
  const t0 = performance.now();
  const times = await Promise.all(Array.from({ length: 500 }, () => rawGet(port)));
  const burst = performance.now() - t0;
  const lost = times.filter((t) => t === Infinity).length;
  let held = ['-', '-'];
  if (server.pid) {
    const idle = await Promise.all(Array.from({ length: 100 }, () => new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => resolve(s));
      s.on('error', () => resolve(s));
    })));
    held = [];
    for (const wait of [2000, 6000]) {
      await new Promise((r) => setTimeout(r, wait));
      held.push(threadsOf(server.pid));
    }
    for (const s of idle) s.destroy();
  }
  return { slow, burst, lost, held };
}

const rows = [];
const serve = await startServe();
try { rows.push(['web/serve.py', await measure(serve)]); } finally { await serve.close(); }
if (fs.existsSync(path.join(DIST_WEB, 'landing.html'))) {
  const host = await startWebHost({ workerConnections: 2048 });
  try { rows.push(['nginx (route file)', await measure(host)]); } finally { await host.close(); }
}
console.log('| server | connects of 100 taking ≥ 0.9 s | 500 parallel GETs | of them unanswered in 20 s | threads with 100 idle connections, after 2 s / 8 s |');
console.log('|---|---|---|---|---|');
for (const [name, r] of rows) console.log(`| ${name} | ${r.slow} | ${(r.burst / 1000).toFixed(2)} s | ${r.lost} | ${r.held.join(' / ')} |`);
