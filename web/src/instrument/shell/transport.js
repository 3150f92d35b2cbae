// ENGAGE and STANDBY: the engine's flag is the only truth; the transport button, its label,
// the ribbon and the session clock follow it. `now` is the page's clock in ms.
export function createTransport({ doc, audio, seance, lenses, lensView, parts, guard, now = () => performance.now() }) {
  const $ = (id) => doc.getElementById(id);
  let sessionStart = null;
  let engageLabel = $('engage-label');

  function showTransport() {
    const on = audio.engaged;
    const button = $('engage');
    if (button) button.dataset.state = on ? 'engaged' : 'standby';
    if (engageLabel) engageLabel.textContent = on ? 'PLAYING' : 'STANDBY';
    if (parts.catalogue) guard('ribbon', () => parts.catalogue.modes.refresh());
  }

  function markSessionStart() {
    sessionStart = now();
    if (parts.moments) guard('mark count', () => parts.moments.resetSessionMarks());
  }

  function toggleEngage() {
    // A staged catalogue field launches instead, and nothing else happens.
    if (parts.catalogue && guard('staged field', () => parts.catalogue.takeEngage())) return;
    if (audio.engaged) {
      if (seance.active) guard('séance end', () => seance.end());
      if (parts.moments) guard('mark summary', () => parts.moments.standbySummary());
      audio.standby();
      sessionStart = null;
      lensView.pokes.length = 0;
      // The performance trace goes with the session; the camera and the selected object stay.
      if (lenses[12] && typeof lenses[12].clearTrace === 'function') guard('hand trace', () => lenses[12].clearTrace());
    } else {
      audio.engage();
      markSessionStart();
    }
    showTransport();
  }

  return {
    toggleEngage,
    ensureEngaged: () => { if (!audio.engaged) toggleEngage(); },
    showTransport,
    markSessionStart,
    clearSessionStart: () => { sessionStart = null; },
    get sessionStart() { return sessionStart; },
    elapsedMs: () => (sessionStart === null ? 0 : now() - sessionStart),
    // The label is looked up again once the page has booted.
    relabel: () => { engageLabel = $('engage-label'); },
  };
}
