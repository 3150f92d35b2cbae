// The desktop's web view from Python (WebKitGTK through GObject introspection), for the tests
// that run a page in it. Setup installs it; where it cannot load, those tests fail, never skip.
import { spawnSync } from 'node:child_process';

export const PYTHON = '/usr/bin/python3';

/** Throws, with Python's own words, when WebKitGTK cannot be loaded from Python. */
export function requireWebKitGtk() {
  const r = spawnSync(PYTHON, ['-c', "import gi; gi.require_version('WebKit2', '4.1'); from gi.repository import WebKit2"], { encoding: 'utf8' });
  if (r.status !== 0) {
    const why = (r.stderr || r.error?.message || `exit ${r.status}`).trim().split('\n').pop();
    throw new Error(`WebKitGTK cannot be loaded from Python (${why}); make setup installs python3-gi and gir1.2-webkit2-4.1`);
  }
}
