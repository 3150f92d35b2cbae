// Watches the real instrument page from inside the test build's window and reports, one line
// each time it changes, the states the window tests wait for before they act:
//   booted · threshold shown|hidden · drawer open|closed · save shown|hidden · offer shown|hidden
//   focus <the focused element's id, or -> · keyboard <whether the window has the keyboard>
//   name <the drawer's name field>
//   status <the status line's text> · engage <the transport's label>
//   recent <the recent list's references, newest first, as JSON>
//   carrier <the carrier readout> · depth-button <x> <y> <label> (its centre in the window)
//   amplitude-row <x> <y> <value> (a point on the AMPLITUDE depth row), or "amplitude-row hidden"
const host = window.__ULMA_HOST__;
const report = (line) => host.invoke('selftest_report', { line });
const nextFrame = () => new Promise((r) => requestAnimationFrame(r));

// One line for each new value of `read`, checked whenever the page's DOM changes.
function watch(read) {
  let last;
  const look = () => {
    const line = read();
    if (line !== null && line !== last) {
      last = line;
      report(line);
    }
  };
  new MutationObserver(look).observe(document.documentElement, {
    subtree: true, childList: true, attributes: true, characterData: true,
  });
  for (const type of ['focusin', 'focusout', 'focus', 'blur', 'input']) addEventListener(type, look, true);
  look();
}

const shown = (el) => Boolean(el) && !el.hidden && el.getClientRects().length > 0;

(async () => {
  while (window.__rarareviBooted !== true) await nextFrame();
  await report('booted');
  watch(() => {
    const t = document.getElementById('pathway-threshold');
    return t ? `threshold ${shown(t) ? 'shown' : 'hidden'}` : null;
  });
  watch(() => `drawer ${shown(document.getElementById('session-drawer')) ? 'open' : 'closed'}`);
  watch(() => `save ${shown(document.getElementById('save-session')) ? 'shown' : 'hidden'}`);
  watch(() => `offer ${shown(document.getElementById('recovery-offer')) ? 'shown' : 'hidden'}`);
  watch(() => `focus ${document.activeElement?.id || '-'}`);
  watch(() => `keyboard ${document.hasFocus()}`);
  watch(() => {
    const name = document.getElementById('session-name');
    return name ? `name ${name.value}` : null;
  });
  watch(() => `status ${document.getElementById('desktop-status')?.textContent ?? ''}`);
  watch(() => `engage ${document.getElementById('engage-label')?.textContent ?? ''}`);
  watch(() => `carrier ${document.getElementById('ro-carrier')?.textContent ?? ''}`);
  const at = (el, dx) => {
    const r = el.getBoundingClientRect();
    return `${Math.round(dx === undefined ? r.left + r.width / 2 : r.left + dx)} ${Math.round(r.top + r.height / 2)}`;
  };
  watch(() => {
    const b = document.getElementById('instrument-depth');
    return shown(b) ? `depth-button ${at(b)} ${b.textContent}` : null;
  });
  watch(() => {
    const row = document.querySelector('.depth-row[data-key="amplitude"]');
    return shown(row) ? `amplitude-row ${at(row, 24)} ${row.querySelector('.depth-value').textContent}` : 'amplitude-row hidden';
  });
  watch(() => {
    let refs = [];
    try { refs = JSON.parse(localStorage.getItem('rararevi.desktop.recents.v1') || '[]').map((e) => e.reference); } catch {}
    return `recent ${JSON.stringify(refs)}`;
  });
})().catch((e) => report(`probe failed: ${e && e.message}`));
