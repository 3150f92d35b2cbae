// The truth footer: under every lens, the kind of claim the lens makes, as coloured chips.

const tier = (tag, caveat, colour) => Object.freeze({ tag, caveat, colour });

/** The five truth tiers, in gradient order. */
export const TRUTH = Object.freeze({
  MEASURED: tier('MEASURED', 'derived from mic, MIDI, camera, or sensor input', 'copper'),
  MODELED: tier('MODELED', 'a calculated representation — plate model, standing-wave estimate, ratios', 'dust'),
  TRADITION: tier('TRADITION', 'an interpretation of a practitioner or historical correspondence, credited', 'smoke'),
  COMPOSED: tier('COMPOSED', 'an artistic mapping authored by ULMA or a practitioner', 'amber'),
  FELT: tier('FELT', 'reported by the participant, in their own words', 'sage'),
});

const tiers = (...keys) => Object.freeze(keys);

/** Lens id → ordered tiers: the first is the primary claim, later ones are overlays. */
const LENS_TRUTH = Object.freeze({
  'L·01': tiers('COMPOSED', 'TRADITION', 'MEASURED'),
  'L·02': tiers('MODELED'),
  'L·03': tiers('MODELED'),
  'L·04': tiers('MODELED'),
  'L·05': tiers('MODELED'),
  'L·07': tiers('COMPOSED', 'MEASURED'),
  'L·08': tiers('COMPOSED'),
  'L·09': tiers('MEASURED'),
  'L·10': tiers('COMPOSED'),
  'L·11': tiers('MODELED'),
  'L·12': tiers('MODELED'),
  'L·13': tiers('MEASURED', 'COMPOSED'),
});

/** CYMATICS states its claim by the plate's mode. */
const CYMATICS_MODES = Object.freeze({
  REFERENCE: tiers('MODELED'),
  LIVE: tiers('MEASURED', 'MODELED'),
  COMPARE: tiers('MEASURED', 'MODELED'),
});

/** The ordered tier keys for a lens id (and, for L·04, a mode). */
export function statusesFor(lensId, mode) {
  if (lensId === 'L·04' && typeof mode === 'string' && Object.hasOwn(CYMATICS_MODES, mode)) {
    return [...CYMATICS_MODES[mode]];
  }
  if (typeof lensId === 'string' && Object.hasOwn(LENS_TRUTH, lensId)) return [...LENS_TRUTH[lensId]];
  return [];
}

/** Appends the footer to the container; `set(lensId, {mode})` rewrites its chips. */
export function mountFooter(container) {
  const doc = container.ownerDocument;
  const el = doc.createElement('div');
  el.className = 'truth-footer';
  el.setAttribute('aria-label', 'truth status');
  el.hidden = true;
  container.appendChild(el);

  function set(lensId, { mode } = {}) {
    el.replaceChildren();
    const keys = statusesFor(lensId, mode).filter((k) => Object.hasOwn(TRUTH, k));
    if (keys.length === 0) {
      el.hidden = true;
      return;
    }
    keys.forEach((key, i) => {
      if (i > 0) {
        const plus = doc.createElement('span');
        plus.className = 'truth-plus';
        plus.textContent = '+';
        el.appendChild(plus);
      }
      const chip = doc.createElement('span');
      chip.className = `truth-chip truth-${key.toLowerCase()}`;
      chip.textContent = TRUTH[key].tag;
      chip.title = TRUTH[key].caveat;
      el.appendChild(chip);
    });
    el.hidden = false;
  }

  return { set, el };
}
