// The boot branch of the instrument page: in a browser the instrument module loads at once; in
// the desktop window the build flavour decides first. The instrument module marks the boot done
// itself once its lenses are built; the Player flavour marks it before loading, so the Player
// never shows the boot plate.
import { isDesktop, windowOf } from './platform/platform.js';
import { FLAVOURS, buildFlavour, markPlayerFlavourSettled } from './flavour.js';

const BOOTED_FLAG = '__rarareviBooted';
const BOOT_PLATE_ID = 'boot-plate';
const BOOT_WARNING_ID = 'boot-warning';

/** Sets the booted flag and removes the plate and the notice; answers what was removed. */
export function markBooted(runtime = globalThis) {
  const win = windowOf(runtime);
  win[BOOTED_FLAG] = true;
  const removed = [];
  for (const id of [BOOT_PLATE_ID, BOOT_WARNING_ID]) {
    const el = win.document?.getElementById(id);
    if (el) {
      removed.push({ el, parent: el.parentNode, next: el.nextSibling });
      el.remove();
    }
  }
  return removed;
}

// A failed load says so (the page's watchdog shows its failure notice). The Player flavour
// removed the notice before loading; it comes back first, so the window is never left blank.
function showFailure(removed, win) {
  const entry = removed.find((r) => r.el.id === BOOT_WARNING_ID);
  if (entry && entry.parent) {
    entry.parent.insertBefore(entry.el, entry.next && entry.next.parentNode === entry.parent ? entry.next : null);
  }
  if (typeof win.__ulmaBootFailure === 'function') win.__ulmaBootFailure();
  else if (entry) entry.el.hidden = false;
}

/** Runs the boot decision once; `load` imports the instrument module. Never throws. */
export async function bootInstrument({ runtime = globalThis, load, log = globalThis.console } = {}) {
  let removed = [];
  try {
    if (isDesktop(runtime) && buildFlavour(runtime) === FLAVOURS.PLAYER) {
      markPlayerFlavourSettled(runtime);
      removed = markBooted(runtime);
    }
    await load();
    return true;
  } catch (error) {
    log?.error?.('ULMA: boot decision failed:', error);
    showFailure(removed, windowOf(runtime));
    return false;
  }
}
