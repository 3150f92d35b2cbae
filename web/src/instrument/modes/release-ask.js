// The question before a shaped field is let go: the safe back never throws away what the
// operator shaped with one bare key. RELEASE lets the field go; KEEP SHAPING, a second Escape
// or any other way out keeps it as it is. Names are shown as text only.
import { el } from '../../util/element.js';

const RELEASE_ASK = Object.freeze({
  question: (name) => `RELEASE ${name}?`,
  note: 'the changes you made to this field are not kept',
  release: 'RELEASE',
  keep: 'KEEP SHAPING',
});

/** Mounts the question into `container`; `onRelease()` lets the field go. */
export function mountReleaseAsk(container, { onRelease }) {
  const doc = container.ownerDocument;
  const box = el(doc, 'div', { id: 'release-ask', className: 'release-ask', role: 'alertdialog', 'aria-labelledby': 'release-ask-question' });
  box.hidden = true;
  const question = el(doc, 'div', { id: 'release-ask-question', className: 'release-ask-question' });
  const note = el(doc, 'div', { className: 'release-ask-note' }, RELEASE_ASK.note);
  const release = el(doc, 'button', { type: 'button', id: 'release-ask-release', className: 'release-ask-btn' }, RELEASE_ASK.release);
  const keep = el(doc, 'button', { type: 'button', id: 'release-ask-keep', className: 'release-ask-btn confirm' }, RELEASE_ASK.keep);
  const actions = el(doc, 'div', { className: 'release-ask-actions' });
  actions.append(release, keep);
  box.append(question, note, actions);
  container.append(box);

  const close = () => {
    if (box.hidden) return false;
    box.hidden = true;
    return true;
  };
  release.addEventListener('click', () => {
    close();
    onRelease();
  });
  keep.addEventListener('click', () => close());

  return {
    get open() { return !box.hidden; },
    ask(name) {
      question.textContent = RELEASE_ASK.question(name || 'THIS FIELD');
      box.hidden = false;
      keep.focus();
    },
    close,
  };
}
