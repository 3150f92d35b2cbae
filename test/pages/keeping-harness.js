// Mounts keeping over a small fake instrument: a recipe of a carrier and a lens, a bench range
// that moves the carrier, the real status line and the real bridge (a fake host may be installed
// by the test). Query: ?pathway=play|guide|create&player=1. Tests read window.harness.
import { mountKeeping } from '../../web/src/instrument/keeping/keeping.js';
import { createStatusLine } from '../../web/src/instrument/shell/status-line.js';
import { restoreAutosave } from '../../web/src/instrument/keeping/autosave.js';

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const state = { lens: 0, carrier: 136.1, engaged: false };
const applied = [];
const captureRecipe = () => ({ v: 2, lens: state.lens, voices: [{ on: true, freq: state.carrier }] });
const applyRecipe = (recipe) => {
  if (!recipe || !Array.isArray(recipe.voices)) throw new TypeError('the recipe has no voices');
  applied.push(recipe);
  state.lens = Number.isInteger(recipe.lens) ? recipe.lens : 0;
  state.carrier = Number(recipe.voices[0].freq);
  $('bench-carrier').value = String(state.carrier);
  $('lens-readout').textContent = `L·${String(state.lens + 1).padStart(2, '0')}`;
};
$('bench-carrier').addEventListener('input', (e) => { state.carrier = Number(e.target.value); });

let pathway = params.get('pathway') || 'create';
const statusLine = createStatusLine($('desktop-status'));
const keeping = mountKeeping({
  captureRecipe, applyRecipe, statusLine,
  pathway: () => pathway,
  complete: params.get('player') !== '1',
  aperture: $('aperture'),
});
restoreAutosave(window.localStorage, applyRecipe);
keeping.installWatchers();
const lifecycle = keeping.startLifecycle();
window.harness = {
  keeping, state, applied, lifecycle,
  setPathway(p) { pathway = p; keeping.refreshOffer(); },
};
