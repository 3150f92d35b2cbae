// The recovery offer: a panel over the instrument that never blocks it. Only the operator's
// choice closes it; Escape does not.
import { el } from '../../util/element.js';

const OFFER_TEXT = Object.freeze({
  title: 'RECOVERABLE WORKSPACE',
  note: 'A newer local workspace is available. Nothing opens unless you choose it.',
  restore: 'RESUME WORKSPACE',
  dismiss: 'START FRESH',
});

/** Builds the offer (hidden) over the page's aperture, else into `parent`; answers its elements. */
export function buildRecoveryOffer(doc, parent) {
  const offer = el(doc, 'section', { id: 'recovery-offer', className: 'recovery-offer', 'aria-labelledby': 'recovery-offer-title' });
  offer.hidden = true;
  const text = el(doc, 'div', { className: 'recovery-offer-text' });
  const title = el(doc, 'div', { id: 'recovery-offer-title', className: 'recovery-offer-title' }, OFFER_TEXT.title);
  const note = el(doc, 'p', { className: 'recovery-offer-note' }, OFFER_TEXT.note);
  const status = el(doc, 'div', { id: 'recovery-status', className: 'recovery-offer-status', role: 'status' });
  text.append(title, note, status);
  const actions = el(doc, 'div', { className: 'recovery-offer-actions' });
  const restore = el(doc, 'button', { type: 'button', id: 'recovery-restore', className: 'plate-btn confirm' }, OFFER_TEXT.restore);
  const dismiss = el(doc, 'button', { type: 'button', id: 'recovery-dismiss', className: 'plate-btn' }, OFFER_TEXT.dismiss);
  actions.append(restore, dismiss);
  offer.append(text, actions);
  (doc.getElementById('aperture-frame') || parent).appendChild(offer);
  return { offer, status, restore, dismiss };
}
