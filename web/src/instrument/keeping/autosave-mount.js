// The instrument's autosaved recipe: restored once at boot (a bad one is reported and
// discarded), then kept by the keeping part's watchers, or by plain autosave watchers where
// there is no keeping part.
import { restoreAutosave, createAutosave } from './autosave.js';

// restore: false on the Player's surface, whose recipe is the edition's.
export function mountAutosave({ doc, win, bus, storage, captureRecipe, applyRecipe, keeping, restore, statusLine, guard }) {
  if (restore) guard('autosave restore', () => {
    const { error } = restoreAutosave(storage, applyRecipe);
    if (error) statusLine.showError(error, 'The autosaved field could not be restored.');
  });
  if (keeping) {
    guard('change watchers', () => keeping.installWatchers());
    return;
  }
  if (!restore) return;
  const autosave = createAutosave(storage, captureRecipe);
  guard('autosave watchers', () => {
    bus.subscribe('field/updated', () => autosave.schedule());
    doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') autosave.saveNow(); });
    win.addEventListener('pagehide', () => autosave.saveNow());
  });
}
