// The thirteen lens slots of the page, in their fixed order: a lens index is a position here,
// stored by recipes, experiences and catalogue entries. A lens whose module is not there yet
// keeps its slot empty: it has no rail button and its key does nothing.

const slot = (id, name, module, { rail = true, railClass = null } = {}) => Object.freeze({ id, name, module, rail, railClass });

export const LENS_SLOTS = Object.freeze([
  slot('L·01', 'FIELD', './lenses/field.js'),
  slot('L·02', 'TOPOLOGY', './lenses/topology.js'),
  slot('L·03', 'ORBITAL', './lenses/orbital.js'),
  slot('L·04', 'CYMATICS', './lenses/cymatics.js'),
  slot('L·05', 'NEURAL', './lenses/neural.js'),
  slot('L·06', 'MAGNETIC', './lenses/magnetic.js', { rail: false }),
  slot('L·07', 'BREATH', './lenses/breathlens.js'),
  slot('L·08', 'SPECIMEN', './lenses/specimen.js'),
  slot('L·09', 'CONSOLE', './lenses/console.js', { railClass: 'lens-console' }),
  slot('L·10', 'CYCLE', './lenses/cyclelens.js'),
  slot('L·11', 'CHAIN', './lenses/chainlens.js'),
  slot('L·12', 'SPATIAL', './lenses/spatial.js'),
  slot('L·13', 'HANDMADE', './lenses/handmade.js'),
]);

export const HIDDEN_LENS = 5;
export const ORBITAL_INDEX = 2;

/** A lens object in a module: the export named like the lens, else the default export. */
export function lensFromModule(mod, name) {
  const lens = mod && (mod[name] || mod.default);
  return lens && typeof lens.render === 'function' ? lens : null;
}

/** The LENSES array (13 entries, null where no lens is built); `importer(path)` loads a module. */
export async function loadLenses(importer) {
  return Promise.all(LENS_SLOTS.map(async (s) => {
    try {
      return lensFromModule(await importer(s.module), s.name);
    } catch {
      return null;
    }
  }));
}
