// The public-demo facade: the profile checks of the page's active profile, under short names.
import { windowOf } from './platform/shell-global.js';
import {
  PROFILE_IDS, runtimeProfile, materialAllowedForProfile, sessionAllowedForProfile, instrumentsForProfile,
} from './profile.js';

export const WEB_DEMO_FLAG = '__ULMA_WEB_DEMO__';

export function webDemoActive(runtime = globalThis) {
  return runtimeProfile({ runtime }).id === PROFILE_IDS.WEB_DEMO;
}

/** Sets the window flag the bridge's downloads read when the demo is active. */
export function markWebDemo(runtime = globalThis) {
  const active = webDemoActive(runtime);
  if (active) windowOf(runtime)[WEB_DEMO_FLAG] = true;
  return active;
}

export function materialAllowed(id) {
  return materialAllowedForProfile(id, { profile: runtimeProfile() });
}

export function composeAvailable(entry) {
  return sessionAllowedForProfile(entry, { profile: runtimeProfile() });
}

export function webAvailableInstruments(list) {
  return instrumentsForProfile(list, { profile: runtimeProfile() });
}
