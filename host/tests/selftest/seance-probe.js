// Drives the séance desk inside the test build's window on a machine with no camera: READ ROOM
// from the bench's SÉANCE section, then ADAPTIVE from the CAPTURE drawer, and reports what the
// page told the operator as one JSON line.
const host = window.__ULMA_HOST__;
const report = (value) => host.invoke('selftest_report', { line: `seance: ${JSON.stringify(value)}` });
const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
const until = async (fn) => { for (;;) { const v = fn(); if (v) return v; await nextFrame(); } };

(async () => {
  try {
    await until(() => window.__rarareviBooted === true);
    const read = await until(() => [...document.querySelectorAll('#controls [data-section="seance"] button')].find((b) => b.textContent === 'READ ROOM'));
    read.click();
    const status = document.getElementById.bind(document, 'scan-status');
    const line = await until(() => {
      const s = status();
      return s && /REFUSED|NO CAMERA|DISMISSED|^READ /.test(s.textContent) ? s.textContent : null;
    });
    await until(() => document.getElementById('scan-drawer').hidden);
    document.getElementById('adaptive').click();
    const tip = await until(() => document.getElementById('ro-state').title || null);
    const devices = await navigator.mediaDevices.enumerateDevices().then((d) => d.filter((x) => x.kind === 'videoinput').length, () => -1);
    report({ ok: true, read: line, tip, mode: window.ULMA.stateEngine.mode, cameras: devices });
  } catch (error) {
    report({ ok: false, message: String(error && error.message) });
  }
})();
