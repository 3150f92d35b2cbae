// The frame loop: the engines step in their fixed order every display frame (time step capped
// at 0.05 s) and the readouts refresh every sixth; the lens, the scope and the freeze rings are
// drawn on every frame the pace lets draw (all of them, unless this machine cannot afford it).
// `now` is the page's steady clock in ms, the one the display frames are stamped on.
import { createFramePace } from './frame-pace.js';
import { drawScope } from './scope.js';
import { setText, setTitledText } from '../../util/element.js';

const MAX_STEP = 0.05;

export function createFrameLoop({ doc, win, engines, seanceCtl, aperture, lensView, transport, parts, guard, now: clock = () => performance.now() }) {
  const { audio, breath, suite, arranger, cycle } = engines;
  const $ = (id) => doc.getElementById(id);
  const pace = createFramePace();
  let frame = 0;
  let ticks = 0;
  let readoutsDue = false;
  let lastNow = clock();
  // A drawn frame's work runs from its callback until the page has painted it: a timer set in
  // the callback fires after the rendering update that follows it. (A message channel would
  // measure the platform's delivery instead: in the window it passes through another process.)
  let workStart = null;
  const workDone = () => {
    if (workStart === null) return;
    pace.measured(clock() - workStart);
    workStart = null;
  };

  function resize() {
    aperture.resize();
    lensView.clearFooter();
    const scope = $('scope');
    if (scope) {
      const box = scope.getBoundingClientRect();
      const dpr = aperture.geo.DPR;
      scope.width = Math.max(1, Math.round(box.width * dpr));
      scope.height = Math.max(1, Math.round(box.height * dpr));
      scope.getContext('2d').setTransform(dpr, 0, 0, dpr, 0, 0);
    }
  }

  function refreshReadouts() {
    const { spine, capturing, bench, depthRows, catalogue } = parts;
    setText($('ro-amp'), audio.amp.toFixed(3));
    setText($('ro-breath'), `${breath.phase} ${breath.value.toFixed(2)}`);
    setText($('ro-phase'), breath.cyclePhase.toFixed(2));
    const c = audio.coherence();
    setText($('ro-ratio'), String(c.ratio ?? '—'));
    setText($('ro-coherence'), c.coherence === null || c.coherence === undefined ? '—' : c.coherence.toFixed(2));
    if (spine && spine.refresh) guard('console', () => spine.refresh());
    if (capturing) guard('freeze controls', () => capturing.refreshLoopUi());
    const sessionStart = transport.sessionStart;
    if (audio.engaged && sessionStart !== null) {
      const s = Math.floor((clock() - sessionStart) / 1000);
      setTitledText($('ro-session'), `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`, null);
    } else {
      const label = (catalogue && catalogue.sessionLabel()) || '';
      setTitledText($('ro-session'), label || '—', label || null);
    }
    if (bench && bench.tick) guard('bench tick', () => bench.tick());
    const lens = lensView.lens;
    if (depthRows && lens) {
      guard('depth rows', () => {
        if (depthRows.setContext) depthRows.setContext(lens, lens.instrumentContext);
        if (depthRows.refresh) depthRows.refresh();
      });
    }
  }

  const steps = {
    breath: (dt) => breath.update(dt),
    engine: () => {
      audio.update();
      audio.setBreath(breath.value);
    },
    suite: (dt) => suite.update(dt, breath),
    arranger: (dt) => arranger.update(dt),
    seance: (dt) => seanceCtl.update(dt),
    cycle: (dt) => cycle.update(dt),
    stateEngine: (dt) => seanceCtl.stateDesk && seanceCtl.stateDesk.drive(dt),
    voices: () => audio.visualVoices(),
    scope: (now) => {
      const scope = $('scope');
      if (scope) drawScope(scope.getContext('2d'), scope.width / aperture.geo.DPR, scope.height / aperture.geo.DPR, { waveform: audio.nodes ? audio.getWaveform() : null, breathValue: breath.value, nowMs: now });
    },
    rings: () => parts.capturing.drawRings(),
  };

  // One drawn frame: the lens (and the one fading out), the scope and the freeze rings.
  function draw(now, dt) {
    const state = { t: now / 1000, dt, amp: audio.amp, breath, voices: guard('voices', steps.voices) || [], engaged: audio.engaged, pokes: lensView.pokes };
    lensView.render(state);
    guard('scope', steps.scope, now);
    if (parts.capturing) guard('freeze rings', steps.rings);
    frame++;
  }

  function loop(now) {
    const started = clock();
    const dt = Math.min(MAX_STEP, Math.max(0, (now - lastNow) / 1000));
    lastNow = now;
    guard('breath clock', steps.breath, dt);
    guard('engine update', steps.engine);
    guard('suite', steps.suite, dt);
    guard('arranger', steps.arranger, dt);
    guard('séance', steps.seance, dt);
    guard('cycle', steps.cycle, dt);
    guard('state engine', steps.stateEngine, dt);
    lensView.step(dt);
    const drawn = pace.step(now, dt);
    if (drawn) draw(now, drawn.dt);
    // Every sixth frame the readouts are due; they refresh with the next drawn frame, so a
    // paced view still repaints once per drawn frame.
    if (ticks % 6 === 0) readoutsDue = true;
    if (readoutsDue && drawn) {
      readoutsDue = false;
      guard('readouts', refreshReadouts);
    }
    ticks++;
    if (drawn && workStart === null) {
      workStart = started;
      win.setTimeout(workDone, 0);
    }
    win.requestAnimationFrame(loop);
  }

  return {
    resize,
    /** Frames the lens was drawn in. */
    get frame() { return frame; },
    /** Display frames the loop ran. */
    get ticks() { return ticks; },
    get pace() { return pace.state; },
    start() {
      guard('resize', resize);
      lastNow = clock();
      win.requestAnimationFrame(loop);
    },
  };
}
