// Mounts the Player shell with a recording fake engine and a fake bridge, configured by the
// query string: ?launch=<path>&received=1. Tests read window.harness.
import { mountPlayerShell } from '../../web/src/player/shell.js';

const params = new URLSearchParams(location.search);
const calls = [];
const audio = {
  engaged: false,
  amp: 0,
  ctx: { state: 'running', resume: async () => {} },
  engage() { this.engaged = true; calls.push(['engage']); },
  standby() { this.engaged = false; calls.push(['standby']); },
};
for (const name of ['setMasterLevel', 'setCutoff', 'setChamber', 'setBeatMode', 'setBeat']) {
  audio[name] = (...args) => calls.push([name, ...args]);
}
const applied = [];
const files = {};
const readErrors = {};
const listeners = [];
const platform = {
  isDesktop: () => true,
  getLaunchDocument: async () => params.get('launch'),
  listenForOpenDocument: (handler) => { listeners.push(handler); return () => {}; },
  // As the host does: a file over the asked cap is refused before it is read. A file is text
  // (kept as UTF-8) or a list of byte values.
  readBinaryDocument: async (path, runtime, { limit } = {}) => {
    calls.push(['readBinaryDocument', path, limit]);
    if (path in readErrors) throw readErrors[path];
    if (!(path in files)) throw { code: 'denied', message: 'no such file' };
    const bytes = typeof files[path] === 'string' ? new TextEncoder().encode(files[path]) : Uint8Array.from(files[path]);
    if (limit !== undefined && bytes.length > limit) throw { code: 'too-large', message: 'file is over the cap' };
    return bytes.buffer;
  },
  openFileDialog: async () => window.harness.picks ?? [],
};
window.harness = { calls, applied, files, readErrors, emitOpen: (path) => listeners.forEach((h) => h(path)), audio, activeLens: () => drawn };
if (params.get('files')) Object.assign(files, JSON.parse(params.get('files')));
const storage = window.localStorage;
if (!params.get('keep')) storage.clear();
// ?gate=1 holds every apply until the test calls harness.release(); like the page's own apply, a
// recipe whose first voice is not a record is refused before anything changes.
let gate = null;
// ?lenses=0,3 registers only those lenses (the page's registry leaves a missing one null).
function lenses() {
  const all = [{ name: 'FIELD' }, null, null, { name: 'CYMATICS' }, { name: 'NEURAL' }, { name: 'MAGNETIC' }];
  if (!params.get('lenses')) return all;
  const kept = new Set(params.get('lenses').split(',').map(Number));
  return all.map((lens, i) => (kept.has(i) ? lens : null));
}
// The page's lens: the one last set, or the one a recipe names.
let drawn = 0;
window.harness.release = () => { const open = gate; gate = null; open?.(); };
window.harness.shell = mountPlayerShell({
  applyRecipe: async (recipe) => {
    if (params.get('gate')) await new Promise((resolve) => { gate = resolve; });
    if (!recipe.voices[0] || typeof recipe.voices[0] !== 'object') throw new TypeError('voice 1 of the recipe is not a record');
    applied.push(recipe);
    if (Number.isInteger(recipe.lens)) drawn = recipe.lens;
  },
  audio,
  setLens: (i) => { calls.push(['setLens', i]); drawn = i; },
  activeLens: () => drawn,
  LENSES: lenses(),
  platform,
  storage,
});
