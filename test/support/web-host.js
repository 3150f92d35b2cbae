// Starts Debian's nginx on a free loopback port with the web host's route file over a folder
// (dist-web by default), in a private prefix, for the route and public-page tests.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from './static-server.js';

export const ROUTE_FILE = path.join(REPO_ROOT, 'webhost/ulma.nginx.conf');
export const DIST_WEB = path.join(REPO_ROOT, 'dist-web');

function findNginx() {
  for (const p of [process.env.ULMA_NGINX, '/usr/sbin/nginx', '/usr/bin/nginx']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('nginx not found (make setup installs it)');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function accepting(port) {
  return new Promise((resolve) => {
    const c = net.connect(port, '127.0.0.1');
    c.once('connect', () => { c.destroy(); resolve(true); });
    c.once('error', () => resolve(false));
  });
}

/** The route file with its listen address and root set for this run. */
export function routeServerBlock(port, root) {
  const text = fs.readFileSync(ROUTE_FILE, 'utf8');
  const out = text.replace(/^(\s*)listen\s+[^;]+;/m, `$1listen 127.0.0.1:${port};`)
    .replace(/^(\s*)root\s+[^;]+;/m, `$1root ${root};`);
  if (out === text) throw new Error('route file has no listen/root lines to set');
  return out;
}

export async function startWebHost({ root = DIST_WEB, workerConnections = 256 } = {}) {
  if (!fs.existsSync(path.join(root, 'landing.html'))) throw new Error(`${root} holds no web build (run make build)`);
  const nginx = findNginx();
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-webhost-'));
  for (const d of ['body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']) fs.mkdirSync(path.join(prefix, d));
  let lastError = null;
  for (let attempt = 0; attempt < 5; attempt++) {
    const port = await freePort();
    const conf = path.join(prefix, 'nginx.conf');
    fs.writeFileSync(conf, [
      process.getuid?.() === 0 ? 'user root;' : '',
      'worker_processes 1;',
      'daemon off;',
      `pid ${prefix}/nginx.pid;`,
      `error_log ${prefix}/error.log warn;`,
      `events { worker_connections ${workerConnections}; }`,
      'http {',
      '  access_log off;',
      ...['body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map((d) => `  ${d === 'body' ? 'client_body' : d}_temp_path ${prefix}/${d};`),
      routeServerBlock(port, root),
      '}',
      '',
    ].join('\n'));
    try {
      execFileSync(nginx, ['-t', '-q', '-p', prefix, '-c', conf, '-e', `${prefix}/error.log`], { stdio: 'pipe' });
    } catch (e) {
      fs.rmSync(prefix, { recursive: true, force: true });
      throw new Error(`nginx refused the route file: ${e.stderr?.toString() || e.message}`);
    }
    const child = spawn(nginx, ['-p', prefix, '-c', conf, '-e', `${prefix}/error.log`], { stdio: 'ignore' });
    let exited = false;
    child.once('exit', () => { exited = true; });
    while (!exited && !(await accepting(port))) await new Promise((r) => setTimeout(r, 50));
    if (!exited) {
      return {
        origin: `http://127.0.0.1:${port}`,
        async close() {
          if (!exited) {
            const gone = new Promise((r) => child.once('exit', r));
            child.kill('SIGQUIT');
            await gone;
          }
          fs.rmSync(prefix, { recursive: true, force: true });
        },
      };
    }
    lastError = fs.existsSync(`${prefix}/error.log`) ? fs.readFileSync(`${prefix}/error.log`, 'utf8') : 'nginx exited';
  }
  fs.rmSync(prefix, { recursive: true, force: true });
  throw new Error(`nginx did not start: ${lastError}`);
}
