// The build flavour: which surface a desktop window boots. Fixed when the program is built; the
// shell hands it to the page on its window global. In a browser there is no flavour.
import { BRIDGE_GLOBAL, windowOf } from './platform/shell-global.js';
import { isDesktop } from './platform/platform.js';

export const FLAVOURS = Object.freeze({ PLAYER: 'player', STUDIO: 'studio' });

const KNOWN = new Set(Object.values(FLAVOURS));

/** "player" or "studio" in the desktop window (studio unless the shell says player); null in a browser. */
export function buildFlavour(runtime = globalThis) {
  if (!isDesktop(runtime)) return null;
  const shell = windowOf(runtime)[BRIDGE_GLOBAL];
  const stated = shell.flavour ?? shell.flavor;
  return KNOWN.has(stated) ? stated : FLAVOURS.STUDIO;
}

// The player profile's id; the profile module reads this one, so it is not imported from there.
const PLAYER_PROFILE = 'player';

/**
 * Whether the instrument page boots the Player surface: in the desktop window the build flavour
 * alone decides; in a browser, the runtime profile (`profile`, its record) being the player's.
 */
export function bootsPlayerSurface(profile, runtime = globalThis) {
  if (isDesktop(runtime)) return buildFlavour(runtime) === FLAVOURS.PLAYER;
  return Boolean(profile) && profile.id === PLAYER_PROFILE;
}

/** Set by the boot branch once it has settled the Player flavour on the instrument page. */
export const PLAYER_SETTLED_FLAG = '__ULMA_PLAYER_FLAVOUR_SETTLED__';

export function markPlayerFlavourSettled(runtime = globalThis) {
  windowOf(runtime)[PLAYER_SETTLED_FLAG] = true;
}

export function playerFlavourSettled(runtime = globalThis) {
  return windowOf(runtime)?.[PLAYER_SETTLED_FLAG] === true;
}
