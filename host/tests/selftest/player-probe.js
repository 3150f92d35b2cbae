// Watches the real Player page from inside the test build's window and reports what a listener
// would see and hear: each title shown, and the output level after ENGAGE. Each wait ends at its
// state; the bounds only turn a state never reached into a report.
const host = window.__ULMA_HOST__;
const report = (line) => host.invoke('selftest_report', { line });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const value = test();
    if (value) return value;
    await sleep(100);
  }
  return null;
}

function rms(audio) {
  const analyser = audio?.nodes?.analyser;
  if (!analyser) return 0;
  const data = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(data);
  return Math.sqrt(data.reduce((a, v) => a + v * v, 0) / data.length);
}

(async () => {
  const title = await waitFor(() => document.querySelector('#player-shell .pl-title'), 60000);
  if (!title) { report('probe: no player shell'); return; }
  let last = '';
  const announce = () => {
    const text = title.textContent;
    if (text !== last) { last = text; report(`title: ${text}`); }
  };
  new MutationObserver(announce).observe(title, { childList: true, characterData: true, subtree: true });
  announce();
  const status = document.querySelector('#player-shell .pl-status');
  await waitFor(() => status && status.textContent, 60000);
  report(`status: ${status.textContent}`);
  if (new URLSearchParams(location.search).has('diagnose')) {
    try { report(`launch: ${JSON.stringify(await host.invoke('get_launch_document', {}))}`); } catch (e) { report(`launch failed: ${JSON.stringify(e)}`); }
    try { const r = await fetch('/editions/Kestrine.ulma'); report(`fetch: ${r.status} ${(await r.text()).length}`); } catch (e) { report(`fetch failed: ${e}`); }
  }
  report(`engaged before: ${Boolean(window.ULMA?.audio?.engaged)}`);
  if (new URLSearchParams(location.search).has('noengage')) return;
  document.querySelector('#player-shell .pl-engage').click();
  // Until the output is heard (a loaded machine starts audio late), or for long enough to say it
  // never was.
  let peak = 0;
  await waitFor(() => {
    peak = Math.max(peak, rms(window.ULMA?.audio));
    return peak > 0.001;
  }, 30000);
  report(`rms: ${peak.toFixed(5)}`);
  report('probe: ready');
})().catch((e) => report(`probe failed: ${e && e.message}`));
