// The doorway shown when no pathway is known: "WELCOME TO ULMA" and the three ways in.
// The caller saves the choice, closes the threshold and navigates.
import { PATHWAYS } from './pathway.js';
import { el } from '../util/element.js';
import { holdModal } from './modal-hold.js';

const PATHWAY_CHOICES = Object.freeze([
  Object.freeze({ path: PATHWAYS.PLAY, title: 'PLAY A FIELD', description: 'Enter, choose and inhabit a field.' }),
  Object.freeze({ path: PATHWAYS.GUIDE, title: 'GUIDE A SESSION', description: 'Hold a field for a room or session.' }),
  Object.freeze({ path: PATHWAYS.CREATE, title: 'CREATE A FIELD', description: 'Shape, capture and transform fields.' }),
]);

const OPEN_CLASS = 'pathway-threshold-open';

export function mountPathwayThreshold(container, { onChoose } = {}) {
  const doc = container.ownerDocument;
  const element = el(doc, 'div', {
    id: 'pathway-threshold', className: 'pathway-threshold', role: 'dialog', 'aria-modal': 'true',
    'aria-labelledby': 'pathway-threshold-title',
  });
  element.hidden = true;
  const head = el(doc, 'div', { className: 'pathway-threshold-head' });
  head.append(
    el(doc, 'p', { className: 'pathway-eyebrow' }, 'WELCOME TO ULMA'),
    el(doc, 'h1', { id: 'pathway-threshold-title' }, 'What would you like to do?'),
    el(doc, 'p', { className: 'pathway-threshold-line' }, 'One instrument. Three ways in. Nothing is removed.'),
  );
  const choices = el(doc, 'div', { className: 'pathway-choices' });
  for (const choice of PATHWAY_CHOICES) {
    const button = el(doc, 'button', { type: 'button', className: 'pathway-choice', 'data-path': choice.path });
    button.append(
      el(doc, 'span', { className: 'pathway-choice-title' }, choice.title),
      el(doc, 'span', { className: 'pathway-choice-description' }, choice.description),
    );
    button.addEventListener('click', () => { if (typeof onChoose === 'function') onChoose(choice.path); });
    choices.append(button);
  }
  element.append(head, choices, el(doc, 'p', { className: 'pathway-principle' }, 'ONE COMPLETE ULMA · THE SAME ENGINE THROUGH EVERY ENTRANCE'));
  container.append(element);
  // While it shows, the page behind is inert and the keyboard stays on the three choices.
  let hold = null;
  return {
    element,
    open() {
      element.hidden = false;
      doc.body?.classList.add(OPEN_CLASS);
      if (!hold) hold = holdModal(element);
      choices.querySelector('.pathway-choice')?.focus();
    },
    close() {
      element.hidden = true;
      doc.body?.classList.remove(OPEN_CLASS);
      hold?.release();
      hold = null;
    },
  };
}
