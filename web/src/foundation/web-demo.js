// The public-demo facade: whether the page runs under the web-demo profile, and its window flag.
import { windowOf } from './platform/shell-global.js';
import { PROFILE_IDS, runtimeProfile } from './profile.js';

const WEB_DEMO_FLAG = '__ULMA_WEB_DEMO__';

export function webDemoActive(runtime = globalThis) {
  return runtimeProfile({ runtime }).id === PROFILE_IDS.WEB_DEMO;
}

/** Sets the window flag the bridge's downloads read when the demo is active. */
export function markWebDemo(runtime = globalThis) {
  const active = webDemoActive(runtime);
  if (active) windowOf(runtime)[WEB_DEMO_FLAG] = true;
  return active;
}
