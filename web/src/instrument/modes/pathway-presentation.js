// The pathway the page presents: its title, the catalogue links and the body's marks, and the
// threshold that asks for a pathway when none is known.
import { resolvePathway, savePreferredPathway, pathwayLink, isCataloguePath, normalizePathway } from '../../foundation/pathway.js';
import { mountPathwayThreshold } from '../../foundation/pathway-threshold.js';
import { isBackChord } from '../shell/keys.js';

const PATHWAY_TITLES = Object.freeze({ play: 'PLAY A FIELD', guide: 'GUIDE A SESSION', create: 'CREATE A FIELD' });

export function createPathwayPresentation({ doc, win }) {
  const pathway = resolvePathway();
  if (pathway.explicit) savePreferredPathway(pathway.explicit);
  let current = pathway.value;
  let threshold = { open() {}, close() {} };
  let onChosen = () => {};
  let holdsEntrance = () => false;

  function present() {
    const p = current || 'create';
    doc.documentElement.dataset.pathway = p;
    doc.body.dataset.pathway = p;
    doc.body.classList.toggle('pathway-catalogue', isCataloguePath(p));
    const label = doc.getElementById('current-pathway');
    if (label) label.textContent = PATHWAY_TITLES[p];
    for (const a of doc.querySelectorAll('a[href*="library.html"]')) a.setAttribute('href', pathwayLink('library.html', p));
  }

  function choose(value) {
    const p = normalizePathway(value);
    if (!p) return;
    savePreferredPathway(p);
    current = p;
    present();
    onChosen();
    threshold.close();
    if (isCataloguePath(p) && !holdsEntrance()) win.location.assign(pathwayLink('library.html', p));
  }

  present();
  return {
    get value() { return current; },
    /** The pathway, with the create pathway where none is known yet. */
    current: () => current || 'create',
    catalogueHref: () => pathwayLink('library.html', current || 'create'),
    // The threshold, opened at once when no pathway is known; the wordmark opens it again.
    mountThreshold({ offer, chosen, holdsEntrance: holds }) {
      onChosen = chosen || onChosen;
      holdsEntrance = holds || holdsEntrance;
      threshold = mountPathwayThreshold(doc.body, { onChoose: choose });
      if (pathway.needsChoice && offer) threshold.open();
      // The threshold is modal: while it shows, no page key reaches the field behind it (the
      // keys still reach the threshold's own buttons), and Escape closes it and nothing else.
      const modalKey = (e) => {
        if (threshold.element.hidden) return;
        e.stopPropagation();
        if (e.type === 'keydown' && (e.key === 'Escape' || isBackChord(e))) {
          e.preventDefault();
          threshold.close();
          if (opener && opener.isConnected) opener.focus();
        }
      };
      doc.addEventListener('keydown', modalKey, true);
      doc.addEventListener('keyup', modalKey, true);
      let opener = null;
      const open = (e) => {
        opener = e && e.currentTarget;
        threshold.open();
      };
      doc.getElementById('choose-pathway')?.addEventListener('click', open);
      doc.getElementById('wordmark')?.addEventListener('click', open);
    },
  };
}
