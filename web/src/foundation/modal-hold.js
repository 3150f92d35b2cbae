// A modal that keeps the keyboard: while it shows, everything beside it (at each level up to the
// body) is inert, Tab and Shift+Tab wrap inside it, and its keys reach no page shortcut except
// Escape (the page's step back still closes what it owns). Releasing gives the focus back.

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

function shown(node) {
  if (node.disabled || node.hidden || node.closest('[hidden], [inert]')) return false;
  return node.getClientRects().length > 0;
}

/** The modal's focusable controls in document order, those a person can reach. */
export function focusablesOf(modal) {
  return [...modal.querySelectorAll(FOCUSABLE)].filter(shown);
}

/**
 * Holds the keyboard inside `modal` until the answer's `release()`, which gives the focus back
 * to the first of `returnTo` (newest first) still shown. Elements that were inert already stay
 * inert afterwards; a second release does nothing.
 */
export function holdModal(modal, { returnTo = [modal.ownerDocument.activeElement] } = {}) {
  const doc = modal.ownerDocument;
  const made = [];
  for (let node = modal; node && node !== doc.body && node.parentElement; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || sibling.inert || sibling.tagName === 'SCRIPT') continue;
      sibling.inert = true;
      made.push(sibling);
    }
  }
  // Tab is taken at the document, ahead of any owner's handler that stops the modal's keys.
  const onTab = (e) => {
    if (e.key !== 'Tab' || e.defaultPrevented) return;
    const list = focusablesOf(modal);
    e.preventDefault();
    if (!list.length) return;
    const at = list.indexOf(doc.activeElement);
    const next = e.shiftKey ? (at <= 0 ? list.length - 1 : at - 1) : (at < 0 || at === list.length - 1 ? 0 : at + 1);
    list[next].focus();
  };
  const onKeyDown = (e) => { if (e.key !== 'Escape') e.stopPropagation(); };
  // Focus that arrives elsewhere (a click on a non-focusable spot, a script) comes back inside.
  const onFocusIn = (e) => {
    if (!modal.contains(e.target)) focusablesOf(modal)[0]?.focus();
  };
  doc.addEventListener('keydown', onTab, true);
  modal.addEventListener('keydown', onKeyDown);
  doc.addEventListener('focusin', onFocusIn);
  let held = true;
  return {
    release() {
      if (!held) return;
      held = false;
      for (const node of made) node.inert = false;
      doc.removeEventListener('keydown', onTab, true);
      modal.removeEventListener('keydown', onKeyDown);
      doc.removeEventListener('focusin', onFocusIn);
      // Only when the focus was still the modal's (a hidden modal hands it to the body); to the
      // latest of `returnTo` still shown (the button that opened it may sit in a closed drawer).
      const active = doc.activeElement;
      const stillOurs = !active || active === doc.body || modal.contains(active);
      const back = stillOurs && returnTo.find((n) => n && n !== doc.body && n.isConnected && shown(n));
      if (back) back.focus({ preventScroll: true });
    },
  };
}

/**
 * Holds the keyboard whenever `modal` is shown through its `hidden` state, whoever shows it:
 * the owner keeps toggling `hidden`, the hold follows.
 */
export function holdWhileShown(modal) {
  const doc = modal.ownerDocument;
  const win = doc.defaultView;
  let hold = null;
  // The owner may focus inside before the hold begins: the focus goes back to what had it before.
  const outside = [];
  doc.addEventListener('focusin', (e) => {
    if (modal.contains(e.target)) return;
    outside.unshift(e.target);
    outside.length = Math.min(outside.length, 8);
  });
  const follow = () => {
    if (!modal.hidden && modal.isConnected && !hold) hold = holdModal(modal, { returnTo: [...outside] });
    else if ((modal.hidden || !modal.isConnected) && hold) { hold.release(); hold = null; }
  };
  new win.MutationObserver(follow).observe(modal, { attributes: true, attributeFilter: ['hidden'] });
  follow();
  return { sync: follow };
}
