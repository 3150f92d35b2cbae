// Runtime profiles: what the page may offer (full, web-demo, player), as capability flags and
// allowlists. Presentation only: the engine behind them is the same.
import { isDesktop, windowOf } from './platform/platform.js';
import { playerFlavourSettled } from './flavour.js';

const PROFILE_PARAM = 'profile';
export const PROFILE_IDS = Object.freeze({ FULL: 'full', WEB_DEMO: 'web-demo', PLAYER: 'player' });
const PROFILE_META = 'ulma-runtime-profile';

const WEB_DEMO_SESSION_ALLOWLIST = Object.freeze(['cf-aube', 'cf-orage', 'ri-copper-dome', 'ri-stone-chapel', 'ri-glass-glacier', 'dr-meridian']);
export const WEB_DEMO_MATERIAL_ALLOWLIST = Object.freeze(['dawn-chorus', 'water-trickle', 'thunder-rain', 'brown-smooth', 'wind-trees', 'lake-lapping', 'singing-ice']);
const WEB_DEMO_PLAYED_EXCLUDED = Object.freeze(['prophet1', 'prophet2', 'steinway']);

const CAPABILITY_NAMES = ['permanentMoments', 'libraryAuthoring', 'stemsExport', 'recordingExport', 'mixExport',
  'fileAssociations', 'documentRead', 'documentWrite', 'localDocuments', 'developerMaterials', 'completeInstrument'];

function capabilities(on) {
  return Object.freeze(Object.fromEntries(CAPABILITY_NAMES.map((name) => [name, on.includes(name)])));
}

function profile(id, caps, sessionAllowlist = null, materialAllowlist = null, playedExcluded = null) {
  return Object.freeze({ id, capabilities: capabilities(caps), sessionAllowlist, materialAllowlist, playedExcluded });
}

export const PROFILES = Object.freeze({
  [PROFILE_IDS.FULL]: profile(PROFILE_IDS.FULL, CAPABILITY_NAMES),
  [PROFILE_IDS.WEB_DEMO]: profile(PROFILE_IDS.WEB_DEMO, [], WEB_DEMO_SESSION_ALLOWLIST, WEB_DEMO_MATERIAL_ALLOWLIST, WEB_DEMO_PLAYED_EXCLUDED),
  [PROFILE_IDS.PLAYER]: profile(PROFILE_IDS.PLAYER, ['fileAssociations', 'documentRead']),
});

function pageSearch(runtime) {
  try { return windowOf(runtime)?.location?.search ?? ''; } catch { return ''; }
}

/** The profile the query names exactly, else null (also for a query that cannot be parsed). */
export function parseProfile(search) {
  let value;
  try { value = new URLSearchParams(search ?? '').get(PROFILE_PARAM); } catch { return null; }
  return Object.values(PROFILE_IDS).includes(value) ? value : null;
}

function stampedWebDemo(runtime) {
  try {
    const meta = windowOf(runtime)?.document?.querySelector?.(`meta[name="${PROFILE_META}"]`);
    return meta?.getAttribute('content') === PROFILE_IDS.WEB_DEMO;
  } catch { return false; }
}

/** The active profile record. The address can reduce a desktop page to player, never raise it. */
export function runtimeProfile({ runtime = globalThis, search } = {}) {
  const asked = parseProfile(search ?? pageSearch(runtime));
  if (isDesktop(runtime)) {
    if (playerFlavourSettled(runtime) || asked === PROFILE_IDS.PLAYER) return PROFILES[PROFILE_IDS.PLAYER];
    return PROFILES[PROFILE_IDS.FULL];
  }
  if (asked === PROFILE_IDS.WEB_DEMO || stampedWebDemo(runtime)) return PROFILES[PROFILE_IDS.WEB_DEMO];
  if (asked === PROFILE_IDS.PLAYER) return PROFILES[PROFILE_IDS.PLAYER];
  return PROFILES[PROFILE_IDS.FULL];
}

export function hasCapability(name, { profile: p = runtimeProfile() } = {}) {
  return Object.hasOwn(p.capabilities, name) && p.capabilities[name] === true;
}

export function materialAllowedForProfile(id, { profile: p = runtimeProfile() } = {}) {
  return !p.materialAllowlist || p.materialAllowlist.includes(String(id));
}

export function sessionAllowedForProfile(entry, { profile: p = runtimeProfile() } = {}) {
  if (p.sessionAllowlist && !p.sessionAllowlist.includes(entry?.id)) return false;
  const ambience = entry?.config?.ambience;
  if (Array.isArray(ambience)) return ambience.every((layer) => materialAllowedForProfile(layer?.id, { profile: p }));
  return true;
}

export function instrumentsForProfile(list, { profile: p = runtimeProfile() } = {}) {
  const excluded = p.playedExcluded || [];
  return list.filter((item) => !excluded.includes(item?.id));
}

/** Hides (and disables) every `data-capability` element the profile withholds; stamps `data-profile`. */
export function applyProfileCapabilities(root, { profile: p = runtimeProfile() } = {}) {
  if (!root || typeof root.querySelectorAll !== 'function') return p;
  for (const el of root.querySelectorAll('[data-capability]')) {
    const allowed = hasCapability(el.getAttribute('data-capability'), { profile: p });
    el.hidden = !allowed;
    el.setAttribute('aria-hidden', allowed ? 'false' : 'true');
    if ('disabled' in el) el.disabled = !allowed;
  }
  const doc = root.ownerDocument ?? root;
  doc.documentElement?.setAttribute('data-profile', p.id);
  return p;
}
