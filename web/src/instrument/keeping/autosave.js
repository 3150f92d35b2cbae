// The autosaved recipe in local storage: restored once at boot, written 1800 ms after the
// last change and when the page is hidden. A stored recipe that cannot be applied is
// discarded at once, so it can never recur on the next load.

export const AUTOSAVE_KEY = 'rararevi.session';
const AUTOSAVE_DELAY = 1800;

/** Restores the stored recipe; answers {restored, error}. Never throws. */
export function restoreAutosave(storage, applyRecipe) {
  let text = null;
  try {
    text = storage ? storage.getItem(AUTOSAVE_KEY) : null;
  } catch {
    return { restored: false, error: null };
  }
  if (text === null || text === '') return { restored: false, error: null };
  try {
    const recipe = JSON.parse(text);
    if (!recipe || typeof recipe !== 'object' || !Array.isArray(recipe.voices)) throw new TypeError('the autosaved field is not a recipe');
    applyRecipe(recipe);
    return { restored: true, error: null };
  } catch (error) {
    try {
      storage.removeItem(AUTOSAVE_KEY);
    } catch {}
    return { restored: false, error };
  }
}

/** Schedules autosaves; `capture()` gives the recipe. */
export function createAutosave(storage, capture, { setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  let timer = null;
  const saveNow = () => {
    if (timer !== null) clearTimer(timer);
    timer = null;
    try {
      storage.setItem(AUTOSAVE_KEY, JSON.stringify(capture()));
    } catch {}
  };
  return {
    saveNow,
    schedule() {
      if (timer !== null) clearTimer(timer);
      timer = setTimer(saveNow, AUTOSAVE_DELAY);
    },
  };
}
