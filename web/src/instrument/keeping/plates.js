// Observation plates on the instrument page: EXPORT PLATE files a signed certificate of the
// field into the room prints and copies its token; LOAD reproduces a pasted plate token.
import { decodeToken } from '../../seal/token.js';
import { plateName } from './capture-files.js';
import { buildPlateDrawer, PLATE_TEXT } from '../../controls/plate-drawer.js';

const PLATE_FAILURE = 'The observation plate could not be filed.';
const PLATE_LABEL = 'EXPORT PLATE';
const PLATE_FILED = 'PLATE FILED';

/** The token a pasted text holds: a plate certificate's (text beginning "{"), else the text. */
function plateToken(text) {
  const t = String(text ?? '').trim();
  if (!t.startsWith('{')) return t;
  const plate = JSON.parse(t);
  if (!plate || typeof plate.token !== 'string') throw new Error('no token');
  return plate.token;
}

/**
 * deps: {doc, win, captureRecipe, applyRecipe, filePlate, status {showError}, platform {deliver},
 * setTimer, fieldReplaced(name) (the reproduced state is now the field, as an opened document is)}.
 */
export function mountPlates(deps) {
  const { doc, win, platform } = deps;
  const setTimer = deps.setTimer || ((fn, ms) => win.setTimeout(fn, ms));
  const ui = buildPlateDrawer(doc, doc.body);

  /** EXPORT PLATE; a second click while one is being filed does nothing. */
  async function filePlateButton(btn) {
    if (btn.dataset.busy === '1') return null;
    btn.dataset.busy = '1';
    let saved = null;
    try {
      const plate = await deps.filePlate(deps.captureRecipe());
      const name = plateName(plate);
      saved = await platform.deliver(JSON.stringify(plate, null, 2), name, 'application/json', 'roomPrints');
      try { await win.navigator.clipboard.writeText(plate.token); } catch { /* a refusal is ignored */ }
      btn.textContent = saved && saved.renamed && saved.name ? saved.name : PLATE_FILED;
      btn.classList.add('confirm');
    } catch (error) {
      deps.status.showError(error, PLATE_FAILURE);
    }
    setTimer(() => {
      btn.textContent = PLATE_LABEL;
      btn.classList.remove('confirm');
      delete btn.dataset.busy;
    }, 2200);
    return saved;
  }

  function load() {
    ui.input.value = '';
    ui.status.textContent = '';
    ui.drawer.hidden = false;
    ui.input.focus();
  }

  function close() {
    const was = !ui.drawer.hidden;
    ui.drawer.hidden = true;
    return was;
  }

  /** Reproduces the recipe only: neither the engine contract nor a signature is checked. */
  function reproduce() {
    let recipe = null;
    try {
      recipe = decodeToken(plateToken(ui.input.value));
      deps.applyRecipe(recipe);
    } catch {
      ui.status.textContent = PLATE_TEXT.refused;
      return false;
    }
    // The reproduced state is what sounds: a running séance or a named field no longer holds it.
    if (deps.fieldReplaced) deps.fieldReplaced(typeof recipe.name === 'string' ? recipe.name : null);
    close();
    return true;
  }

  ui.reproduce.addEventListener('click', () => reproduce());
  ui.close.addEventListener('click', () => close());
  ui.input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      reproduce();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      close();
    }
  });

  return { filePlateButton, load, close, reproduce, elements: ui };
}
