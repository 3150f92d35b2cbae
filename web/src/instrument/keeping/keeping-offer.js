// The recovery offer: a panel over the instrument that never blocks it. Only the operator's
// choice closes it; Escape does not.

export const OFFER_TEXT = Object.freeze({
  title: 'RECOVERABLE WORKSPACE',
  note: 'A newer local workspace is available. Nothing opens unless you choose it.',
  restore: 'RESUME WORKSPACE',
  dismiss: 'START FRESH',
});

/** Builds the offer (hidden) over the page's aperture, else into `parent`; answers its elements. */
export function buildRecoveryOffer(doc, parent) {
  const offer = doc.createElement('section');
  offer.id = 'recovery-offer';
  offer.className = 'recovery-offer';
  offer.setAttribute('aria-labelledby', 'recovery-offer-title');
  offer.hidden = true;
  const text = doc.createElement('div');
  text.className = 'recovery-offer-text';
  const title = doc.createElement('div');
  title.id = 'recovery-offer-title';
  title.className = 'recovery-offer-title';
  title.textContent = OFFER_TEXT.title;
  const note = doc.createElement('p');
  note.className = 'recovery-offer-note';
  note.textContent = OFFER_TEXT.note;
  const status = doc.createElement('div');
  status.id = 'recovery-status';
  status.className = 'recovery-offer-status';
  status.setAttribute('role', 'status');
  text.append(title, note, status);
  const actions = doc.createElement('div');
  actions.className = 'recovery-offer-actions';
  const restore = doc.createElement('button');
  restore.type = 'button';
  restore.id = 'recovery-restore';
  restore.className = 'plate-btn confirm';
  restore.textContent = OFFER_TEXT.restore;
  const dismiss = doc.createElement('button');
  dismiss.type = 'button';
  dismiss.id = 'recovery-dismiss';
  dismiss.className = 'plate-btn';
  dismiss.textContent = OFFER_TEXT.dismiss;
  actions.append(restore, dismiss);
  offer.append(text, actions);
  (doc.getElementById('aperture-frame') || parent).appendChild(offer);
  return { offer, status, restore, dismiss };
}
