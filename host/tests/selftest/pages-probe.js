// Watches a secondary page from inside the test build's window: reports when the page has
// drawn what it should and every error it raised, so a test can tell it loaded cleanly.
const host = window.__ULMA_HOST__;
const report = (line) => host.invoke('selftest_report', { line });
const errors = [];
window.addEventListener('error', (e) => errors.push(String(e.message)));
window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason && e.reason.message ? e.reason.message : e.reason)));

const READY = {
  '/enter.html': () => window.__ULMA_ENTER__ && document.querySelectorAll('a.card').length === 11,
  '/breath.html': () => document.querySelectorAll('#plans a').length > 0,
  '/vororuz.html': () => document.body.dataset.ready === 'true' && document.querySelectorAll('[data-bank]').length === 5,
  '/mood.html': () => document.body.dataset.ready === 'true' && document.getElementById('room-name').textContent.length > 0,
};

(async () => {
  const page = location.pathname;
  const ready = READY[page] || (() => true);
  const end = Date.now() + 20000;
  while (!ready() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
  // A frame or two after ready, so errors of the first frames are counted too.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  report(`page: ${page} ${ready() ? 'ready' : 'not ready'} errors=${errors.length}${errors.length ? ` ${errors.join(' | ').slice(0, 300)}` : ''}`);
})();
