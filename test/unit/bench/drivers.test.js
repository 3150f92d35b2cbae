// Every benchmark driver links: a renamed export or a moved module breaks this test in CI, not
// the next `make bench`. (The native driver is built with the host.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../../support/static-server.js';

const LINKER = path.join(REPO_ROOT, 'test/support/link-modules.js');
const link = (files) => spawnSync(process.execPath, ['--experimental-vm-modules', '--no-warnings', LINKER, ...files],
  { encoding: 'utf8' });

test('every benchmark driver and the page modules it loads link', () => {
  const dir = path.join(REPO_ROOT, 'bench');
  const drivers = fs.readdirSync(dir).filter((n) => n.endsWith('.bench.js')).map((n) => path.join(dir, n));
  assert.ok(drivers.length > 0);
  const r = link(drivers);
  assert.equal(r.status, 0, r.stdout + r.stderr);
});

test('a driver that imports a name no module exports, or a missing file, fails the link', () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-link-'));
  try {
    const support = path.relative(tmp, path.join(REPO_ROOT, 'test/support/static-server.js'));
    const cases = [
      [`import { NO_SUCH_EXPORT } from '${support}';\n`, /NO_SUCH_EXPORT/],
      [`import x from './absent.js';\nx();\n`, /absent\.js/],
      [`export const f = () => import('/web/src/no-such-module.js');\n`, /no-such-module/],
    ];
    for (const [text, why] of cases) {
      const file = path.join(tmp, 'driver.bench.js');
      fs.writeFileSync(file, text);
      const r = link([file]);
      assert.equal(r.status, 1, text);
      assert.match(r.stdout, why);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
