// The instrument page: engine objects made once, the lens registry and its cross-fade, the
// frame loop, the transport, keys, pokes, drops and the boot of the page. The parts of the
// page that are not built yet are loaded when present and otherwise left out, so the page
// always boots.
import { AudioEngine } from './engine/audio.js';
import { BreathClock } from './engine/breath.js';
import { SuiteEngine } from './engine/suite-engine.js';
import { Arranger } from './engine/arranger.js';
import * as seanceMod from './engine/seance.js';
import { StateEngine } from './engine/state-engine.js';
import { CycleEngine } from './engine/cycle-engine.js';
import { suiteById } from './engine/suites.js';
import { normalizeLegacyRecipe } from './engine/moment.js';
import { bus, WRITERS } from './core/event-bus.js';
import { FieldStore } from './core/field-store.js';
import { provenanceTier } from './provenance.js';
import { markBooted } from './runtime/boot.js';
import { isDesktop } from './platform.js';
import { buildFlavour, FLAVOURS } from './runtime/flavour.js';
import { runtimeProfile, applyProfileCapabilities, instrumentsForProfile, materialAllowedForProfile, PROFILE_IDS } from './runtime/profile.js';
import { resolvePathway, savePreferredPathway, pathwayLink, isCataloguePath, normalizePathway } from './runtime/pathway.js';
import { mountFeatureLinks } from './features.js';
import { markWebDemo } from './web-demo.js';
import * as depthMod from './ui/instrument-depth.js';
import { mountPathwayThreshold } from './ui/pathway-threshold.js';
import { mountFooter } from './ui/truth/footer.js';
import { LENS_SLOTS, HIDDEN_LENS, ORBITAL_INDEX, loadLenses, bindLenses } from './main/lens-registry.js';
import { initialView, switchView, stepFade, fading } from './main/crossfade.js';
import { isTextTarget, hasModifier, isBackChord, navigationAction } from './main/keys.js';
import { createAperture } from './main/aperture.js';
import { createFramePace } from './main/frame-pace.js';
import { drawScope } from './main/scope.js';
import { createStatusLine } from './main/status-line.js';
import { mountRails, mountDepth } from './main/rails.js';
import { captureRecipe as capture, applyRecipe as apply, PLAYED_INSTRUMENTS } from './main/recipe.js';
import { restoreAutosave, createAutosave } from './main/autosave.js';
import { createSeanceDesk } from './main/seance-desk.js';
import { mountKeeping } from './main/keeping.js';
import { UlmaDocumentService } from './documents.js';
import { RecentSessions } from './recent.js';
import { ENGINE } from './engine/engine-contract.js';
import { mountCatalogueModes } from './main/catalogue-mount.js';
import { hasCapability } from './runtime/profile.js';
import { PlayController, PLAYED } from './played.js';
import { AudioInputController } from './audio-input.js';
import { mountSpine } from './ui/spine.js';
import { mountPerformance, createLoopPlayedArm, chordOffsetsOf } from './main/performance.js';
import { buildControls } from './ui/controls.js';
import { mountCapture, captureDrawerRoot, linkCaptureSheet } from './main/capture.js';
import { mountBank } from './main/bank.js';
import { mountPlates } from './main/plates.js';
import { makeCaptureFieldWav } from './main/operator-console.js';
import { renderMix, renderStems, loopDuration } from './engine/renderer.js';
import { stemsArchive } from './engine/stems-archive.js';
import { filePlate } from './engine/plate.js';
import { encodeWav } from './util/wav.js';
import * as platform from './platform.js';
import { getSession } from './library.js';

const doc = document;
const win = window;
const $ = (id) => doc.getElementById(id);
const storage = (() => {
  try {
    return win.localStorage;
  } catch {
    return null;
  }
})();
const optional = (path) => import(path).catch(() => null);
const PATHWAY_TITLES = Object.freeze({ play: 'PLAY A FIELD', guide: 'GUIDE A SESSION', create: 'CREATE A FIELD' });
const POKE_LIFE = 2.5;

// 1. The surface: the Player never shows a frame of the instrument.
const playerSurface = (isDesktop() && buildFlavour() === FLAVOURS.PLAYER)
  || (!isDesktop() && runtimeProfile().id === PROFILE_IDS.PLAYER);
if (playerSurface) doc.body.classList.add('player');

// The parts of the page that come from modules of their own; each may be missing.
const [playerMod] = await Promise.all([
  playerSurface ? optional('./player/shell.js') : null,
]);

// 2. Lenses, feature links, profile.
const LENSES = await loadLenses((path) => import(path));
const statusLine = createStatusLine($('desktop-status'));
export const showDesktopStatus = statusLine.show;
export const showOperationError = statusLine.showError;
const reported = new Set();
// Runs one step; a failure is logged (once per kind, since frame steps repeat) and the page goes on.
// `arg` is handed to the step, so frame steps are made once instead of once a frame.
const guard = (what, fn, arg) => {
  try {
    return fn(arg);
  } catch (error) {
    const key = `${what}:${error && error.message}`;
    if (!reported.has(key)) {
      reported.add(key);
      console.error(`ULMA: ${what} failed:`, error);
    }
    return undefined;
  }
};
guard('feature links', () => mountFeatureLinks(doc));
const profile = runtimeProfile();
guard('profile capabilities', () => applyProfileCapabilities(doc, { profile }));
guard('web-demo mark', () => markWebDemo());

// 3. The pathway.
const pathway = resolvePathway();
if (pathway.explicit) savePreferredPathway(pathway.explicit);
let currentPathway = pathway.value;
function applyPathwayPresentation() {
  const p = currentPathway || 'create';
  doc.documentElement.dataset.pathway = p;
  doc.body.dataset.pathway = p;
  doc.body.classList.toggle('pathway-catalogue', isCataloguePath(p));
  const label = $('current-pathway');
  if (label) label.textContent = PATHWAY_TITLES[p];
  for (const a of doc.querySelectorAll('a[href*="library.html"]')) a.setAttribute('href', pathwayLink('library.html', p));
}
applyPathwayPresentation();

// 4. The engine objects, made once for the page's life.
export const audio = new AudioEngine();
const inputController = new AudioInputController(audio);
export const breath = new BreathClock();
export const suite = new SuiteEngine(audio);
const loopPlayedArm = createLoopPlayedArm({
  audio, suite, ensureEngaged: () => ensureEngaged(), status: (...a) => showDesktopStatus(...a),
  changed: () => { if (spine) guard('console', () => spine.refresh()); },
});
const play = new PlayController(audio, { chordOffsets: () => chordOffsetsOf(suite), armPlayedLoop: loopPlayedArm, voiceCeiling: 24 });
let performanceInputs = null;
export const arranger = new Arranger(audio, suite);
const seance = new seanceMod.SeanceEngine({ audio, suite, arranger, breath });
export const cycle = new CycleEngine(audio, suite);
const stateEngine = new StateEngine();
export const store = new FieldStore().bindAudio(audio);
bus.subscribe('intent/param', (intent) => store.applyIntent(intent));
const seanceCtl = createSeanceDesk({ engine: seance, doc, win, onTransport: showTransport, markSessionStart, rebuild: rebuildControls });
const seanceDesk = seanceCtl.state;

// Lens switching, geometry and pokes.
let view = initialView();
const pokes = [];
const aperture = createAperture(doc, $('aperture'), LENSES.length, {
  onLensError: (lens, error) => console.error(`ULMA: lens ${lens.id} failed to draw:`, error),
});
let footer = null;
let bench = null;
let depthRows = null;
let spine = null;
let frame = 0;
const pace = createFramePace();
let lastNow = performance.now();
let sessionStart = null;
let engageLabel = $('engage-label');
let keeping = null;
let catalogue = null;
let moments = null;
let capturing = null;
let plates = null;

function addPoke(x, y) {
  pokes.push({ x, y, age: 0 });
}

function showCaption(lens) {
  $('lens-caption-id').textContent = lens.id;
  $('lens-caption-name').textContent = lens.name;
  const tier = provenanceTier(lens.provenance);
  $('lens-caption-measure').textContent = tier ? `${lens.measure} · ${tier.tag}` : lens.measure;
  $('lens-caption-observed').hidden = typeof lens.onPointer === 'function';
  clearFooter();
}

// The truth footer sits clear of the caption, however many lines a long measure takes.
function clearFooter() {
  const caption = $('lens-caption');
  if (!footer || !caption) return;
  const frame = $('aperture-frame').getBoundingClientRect();
  const top = caption.getBoundingClientRect().top;
  const needed = frame.bottom - top + 6;
  footer.el.style.bottom = needed > 52 ? `${Math.round(needed)}px` : '';
}

function lightRail() {
  for (const b of doc.querySelectorAll('#lens-list .lens-item')) b.classList.toggle('active', Number(b.dataset.index) === view.active);
}

/** Switches the active lens (0 to 12); the same lens again shows its alternate form. */
export function setLens(index) {
  const lens = LENSES[index];
  if (!lens) return;
  if (index === view.active) {
    if (typeof lens.alternate === 'function') guard('lens alternate', () => lens.alternate());
    return;
  }
  const old = LENSES[view.active];
  if (old && typeof old.deactivate === 'function') guard('lens deactivate', () => old.deactivate());
  view = switchView(view, index);
  lightRail();
  showCaption(lens);
  if (footer) footer.set(lens.id);
  const polarity = $('polarity-stub');
  if (polarity) polarity.hidden = index !== ORBITAL_INDEX;
  if (depthRows && depthRows.setContext) guard('depth rows', () => depthRows.setContext(lens, lens.instrumentContext));
}

function showTransport() {
  const on = audio.engaged;
  const button = $('engage');
  if (button) button.dataset.state = on ? 'engaged' : 'standby';
  if (engageLabel) engageLabel.textContent = on ? 'PLAYING' : 'STANDBY';
  if (catalogue) guard('ribbon', () => catalogue.modes.refresh());
}

function markSessionStart() {
  sessionStart = performance.now();
  if (moments) guard('mark count', () => moments.resetSessionMarks());
}

/** ENGAGE or STANDBY; the engine's flag is the only truth. */
export function toggleEngage() {
  // A staged catalogue field launches instead, and nothing else happens.
  if (catalogue && guard('staged field', () => catalogue.takeEngage())) return;
  if (audio.engaged) {
    if (seance.active) guard('séance end', () => seance.end());
    if (moments) guard('mark summary', () => moments.standbySummary());
    audio.standby();
    sessionStart = null;
    pokes.length = 0;
    // The performance trace goes with the session; the camera and the selected object stay.
    if (LENSES[12] && typeof LENSES[12].clearTrace === 'function') guard('hand trace', () => LENSES[12].clearTrace());
  } else {
    audio.engage();
    markSessionStart();
  }
  showTransport();
}

export function ensureEngaged() {
  if (!audio.engaged) toggleEngage();
}

function updateCarrierReadout() {
  const ro = $('ro-carrier');
  if (ro) ro.textContent = `${audio.voices[0].freq.toFixed(2)} Hz`;
  suite.retranspose();
}

function repaintVoices() {
  if (bench && bench.refreshVoices) guard('bench voices', () => bench.refreshVoices());
  updateCarrierReadout();
}

function publishCarrier(value, source) {
  bus.publish('intent/param', { target: 'carrier', param: 'freqHz', value: Math.round(value * 100) / 100, source }, WRITERS.SHELL);
  repaintVoices();
}

const startExperience = (exp, entry) => { if (catalogue) guard('experience', () => catalogue.modes.startExperience(exp, entry)); };
// Without the séance composer or its engine (a failed load) a composition refuses to start.
const startSeance = seance && seanceMod && typeof seanceMod.composeSeance === 'function' && typeof seance.begin === 'function'
  ? (protocolId, minutes) => {
    seanceDesk.protocolId = protocolId;
    seanceDesk.minutes = minutes;
    seance.begin(seanceMod.composeSeance(protocolId, minutes, seanceDesk.vector || seanceMod.UNREAD));
  }
  : null;

// The bench's handle: {tick, flashBeat, refreshVoices, setPage(id)}; the console's FIELD ↗
// turns the bench through setPage.
function rebuildControls() {
  const root = $('controls');
  if (!root) return;
  bench = guard('bench', () => buildControls(root, audio, breath, suite, arranger, seanceCtl, startExperience, updateCarrierReadout, inputController)) || null;
}

const recipeDeps = {
  audio, suite, arranger, cycle, breath, input: inputController, desk: seanceDesk,
  play: play && typeof play.setInstrument === 'function' ? play : null,
  getLens: () => view.active, setLens,
  instrumentAllowed: (id) => instrumentsForProfile([{ id }], { profile }).length === 1 && PLAYED_INSTRUMENTS.includes(id),
  materialAllowed: (id) => materialAllowedForProfile(id, { profile }),
  bankFiles: () => bankFiles,
  suiteById,
  normalizeV1: normalizeLegacyRecipe,
  after: () => {
    rebuildControls();
    updateCarrierReadout();
  },
};
let bankFiles = null;

/** The complete, reproducible state of the instrument. */
export const captureRecipe = () => capture(recipeDeps);
/** The one path by which a recipe reaches the live instrument, for both surfaces. */
export const applyRecipe = (recipe) => apply(recipeDeps, recipe);

function safeBack() {
  const lens = LENSES[view.active];
  if (lens && typeof lens.onKey === 'function') {
    const bare = { code: 'Escape', key: 'Escape', preventDefault() {} };
    if (guard('lens key', () => lens.onKey(bare))) return true;
  }
  // Every open panel closes in the same step.
  const saveDrawer = [keeping && keeping.closeDrawer(), moments && moments.closeBank(), plates && plates.close()].some(Boolean);
  const consoleDrawers = Boolean(spine && typeof spine.closeDrawers === 'function' && guard('console drawers', () => spine.closeDrawers()));
  if (saveDrawer || consoleDrawers) return true;
  return Boolean(catalogue && guard('safe back', () => catalogue.backStep()));
}

function onNavigationKey(e) {
  if (isTextTarget(e.target)) return;
  if (isBackChord(e)) {
    if (safeBack()) e.preventDefault();
    return;
  }
  if (hasModifier(e)) return;
  const lens = LENSES[view.active];
  if (lens && typeof lens.onKey === 'function' && guard('lens key', () => lens.onKey(e))) {
    e.preventDefault();
    return;
  }
  const action = navigationAction(e, { observe: doc.body.classList.contains('chamber') });
  if (!action) return;
  switch (action.kind) {
    case 'back':
      if (safeBack()) e.preventDefault();
      break;
    case 'engage':
      // Held Space repeats: one press is one toggle, and a focused button must not click too.
      e.preventDefault();
      if (!e.repeat) toggleEngage();
      break;
    case 'lens':
      setLens(action.index);
      break;
    case 'carrier':
      e.preventDefault();
      publishCarrier(audio.voices[0].freq + action.delta, 'keyboard');
      break;
    case 'octave':
      if (performanceInputs) {
        e.preventDefault();
        guard('play octave', () => performanceInputs.shiftOctave(action.delta));
      }
      break;
    default:
  }
}

function buildLensRail() {
  const list = $('lens-list');
  if (!list) return;
  LENS_SLOTS.forEach((slot, index) => {
    const lens = LENSES[index];
    if (!lens || !slot.rail || index === HIDDEN_LENS) return;
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = slot.railClass ? `lens-item ${slot.railClass}` : 'lens-item';
    b.dataset.index = String(index);
    const id = doc.createElement('span');
    id.className = 'li-id';
    id.textContent = lens.id;
    const name = doc.createElement('span');
    name.className = 'li-name';
    name.textContent = lens.name;
    b.append(id, name);
    b.addEventListener('click', () => setLens(index));
    list.appendChild(b);
  });
  lightRail();
}

function wirePolarity() {
  const enabled = $('polarity-enabled');
  const coupling = $('polarity-coupling');
  const send = (param, value) => bus.publish('intent/param', { target: 'orbital', param, value, source: 'polarity-ui' }, WRITERS.SHELL);
  if (enabled) enabled.addEventListener('change', () => send('polarity.enabled', enabled.checked));
  if (coupling) coupling.addEventListener('input', () => send('polarity.coupling', Number(coupling.value)));
}

function wirePointer() {
  const canvas = $('aperture');
  let held = false;
  const offer = (type, e) => {
    const { x, y } = aperture.pointOf(e);
    const lens = LENSES[view.active];
    const used = lens && typeof lens.onPointer === 'function'
      && guard('lens pointer', () => lens.onPointer(type, x, y, aperture.geo.W, aperture.geo.H)) === true;
    if (!used && type === 'down') addPoke(x, y);
  };
  canvas.addEventListener('pointerdown', (e) => {
    held = true;
    try { canvas.setPointerCapture(e.pointerId); } catch {}
    offer('down', e);
    offer('move', e);
  });
  canvas.addEventListener('pointermove', (e) => { if (held) offer('move', e); });
  const up = (e) => {
    if (!held) return;
    held = false;
    offer('up', e);
  };
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);
  // A drag released outside the aperture (or lost with the window's focus) ends there too.
  win.addEventListener('pointerup', up);
  win.addEventListener('blur', () => up({ clientX: NaN, clientY: NaN }));
}

function wireDrops() {
  win.addEventListener('dragover', (e) => e.preventDefault());
  win.addEventListener('drop', async (e) => {
    e.preventDefault();
    if (playerSurface) return;
    const file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (!file) return;
    if (/\.ulma$/i.test(file.name)) {
      await openDroppedDocument(file);
      return;
    }
    if (!String(file.type).startsWith('audio')) return;
    try {
      const bytes = await file.arrayBuffer();
      await audio.loadBed(bytes, file.name);
      if (!audio.engaged) toggleEngage();
      rebuildControls();
    } catch {}
  });
}

// A dropped session document is opened by the document service from its own contents.
async function openDroppedDocument(file) {
  try {
    if (!documents) throw new Error('');
    const opened = await documents.loadSource(file);
    showDesktopStatus(`OPENED · ${opened.title}`, 'ok');
  } catch (error) {
    showOperationError(error, 'The dropped ULMA document could not be opened.');
  }
}

function resize() {
  aperture.resize();
  clearFooter();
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
  $('ro-amp').textContent = audio.amp.toFixed(3);
  $('ro-breath').textContent = `${breath.phase} ${breath.value.toFixed(2)}`;
  $('ro-phase').textContent = breath.cyclePhase.toFixed(2);
  const c = audio.coherence();
  $('ro-ratio').textContent = c.ratio ?? '—';
  $('ro-coherence').textContent = c.coherence === null || c.coherence === undefined ? '—' : c.coherence.toFixed(2);
  if (spine && spine.refresh) guard('console', () => spine.refresh());
  if (capturing) guard('freeze controls', () => capturing.refreshLoopUi());
  if (audio.engaged && sessionStart !== null) {
    const s = Math.floor((performance.now() - sessionStart) / 1000);
    $('ro-session').textContent = `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
  } else $('ro-session').textContent = (catalogue && catalogue.sessionLabel()) || '—';
  if (bench && bench.tick) guard('bench tick', () => bench.tick());
  const lens = LENSES[view.active];
  if (depthRows && lens) {
    guard('depth rows', () => {
      if (depthRows.setContext) depthRows.setContext(lens, lens.instrumentContext);
      if (depthRows.refresh) depthRows.refresh();
    });
  }
}

const frameSteps = {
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
  rings: () => capturing.drawRings(),
};

function loop(now) {
  const dt = Math.min(0.05, Math.max(0, (now - lastNow) / 1000));
  lastNow = now;
  guard('breath clock', frameSteps.breath, dt);
  guard('engine update', frameSteps.engine);
  guard('suite', frameSteps.suite, dt);
  guard('arranger', frameSteps.arranger, dt);
  guard('séance', frameSteps.seance, dt);
  guard('cycle', frameSteps.cycle, dt);
  guard('state engine', frameSteps.stateEngine, dt);
  for (let i = pokes.length - 1; i >= 0; i--) {
    pokes[i].age += dt;
    if (pokes[i].age > POKE_LIFE) pokes.splice(i, 1);
  }
  view.fade = stepFade(view.fade, dt);
  const drawn = pace.step(now, dt);
  if (drawn) draw(now, drawn.dt);
  win.requestAnimationFrame(loop);
}

// One drawn frame: the lens (and the one fading out), the readouts every third, the scope and
// the freeze rings, all in the same frame so the view repaints once.
function draw(now, dt) {
  const state = { t: now / 1000, dt, amp: audio.amp, breath, voices: guard('voices', frameSteps.voices) || [], engaged: audio.engaged, pokes };
  aperture.render(view.active, LENSES[view.active], state);
  if (fading(view)) aperture.render(view.previous, LENSES[view.previous], state);
  aperture.composite(view.active, view.previous, view.fade);
  aperture.keepOnly(view.active, fading(view) ? view.previous : -1);
  if (frame % 3 === 0) guard('readouts', refreshReadouts);
  guard('scope', frameSteps.scope, now);
  if (capturing) guard('freeze rings', frameSteps.rings);
  frame++;
}

function choosePathway(value) {
  const p = normalizePathway(value);
  if (!p) return;
  savePreferredPathway(p);
  currentPathway = p;
  applyPathwayPresentation();
  if (keeping) guard('recovery offer', () => keeping.refreshOffer());
  threshold.close();
  if (isCataloguePath(p) && !(catalogue && catalogue.holdsEntrance())) win.location.assign(pathwayLink('library.html', p));
}

let threshold = { open() {}, close() {} };

// 5. Canvases, rails, lens rail, footer, polarity, transport, handlers; bench, rows, console.
suite.onChord = (index) => {
  guard('arranger', () => arranger.chordChanged());
  const frac = (x) => x - Math.floor(x);
  addPoke(aperture.geo.W * (0.30 + 0.40 * frac(index * 0.37 + 0.13)), aperture.geo.H * (0.30 + 0.40 * frac(index * 0.61 + 0.29)));
};
suite.onBeat = (accent) => {
  if (bench && bench.flashBeat) guard('tempo lamp', () => bench.flashBeat(accent));
  if (suite.click) audio.clickTick(accent);
};
footer = mountFooter($('aperture-frame'));
mountRails(doc, { storage, resize });
buildLensRail();
wirePolarity();
$('engage').addEventListener('click', () => toggleEngage());
wirePointer();
wireDrops();
// Under the Player the listening surface changes what is heard only through its own controls.
if (!playerSurface) {
  win.addEventListener('keydown', onNavigationKey);
  win.addEventListener('keyup', (e) => {
    if ((e.key === ' ' || e.code === 'Space') && !isTextTarget(e.target) && !hasModifier(e)) e.preventDefault();
  });
}
win.addEventListener('resize', resize);
// The lens's canvas also changes size without the window (a band of the page comes or goes).
if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(() => resize()).observe($('aperture'));
guard('séance desk', () => seanceCtl.mount({ storage, audio, breath, stateEngine }));
rebuildControls();
if (depthMod && typeof depthMod.buildInstrumentDepth === 'function') {
  depthRows = guard('depth rows', () => depthMod.buildInstrumentDepth($('instrument-rows'), audio, breath, updateCarrierReadout)) || null;
}
mountDepth(doc, {
  storage,
  onChange: () => {
    const lens = LENSES[view.active];
    if (depthRows && depthRows.setContext && lens) guard('depth rows', () => depthRows.setContext(lens, lens.instrumentContext));
    win.requestAnimationFrame(() => resize());
  },
});
updateCarrierReadout();
const offeredInstruments = instrumentsForProfile(PLAYED, { profile });
spine = guard('console', () => mountSpine({
  audio, suite, play,
  nudgeCarrier: (d) => publishCarrier(audio.voices[0].freq + d, 'spine'),
  setCarrier: (hz) => publishCarrier(hz, 'spine'),
  applyTune: (total) => {
    audio.setMasterTune(total);
    repaintVoices();
  },
  updateCarrierReadout,
  instruments: offeredInstruments,
  openBenchPage: (id) => { if (bench && typeof bench.setPage === 'function') guard('bench page', () => bench.setPage(id)); },
})) || null;
// The played inputs: the armed keyboard, MIDI and the console object's play member.
performanceInputs = mountPerformance({
  doc, win, play, audio, suite, ensureEngaged, addPoke, geo: () => aperture.geo, offered: offeredInstruments,
  status: (...a) => showDesktopStatus(...a),
  changed: () => { if (spine) guard('console', () => spine.refresh()); },
});

// The catalogue side: modes, ribbon, OBSERVE and the stance switch.
catalogue = guard('catalogue modes', () => mountCatalogueModes({
  doc, win, bus, audio, suite, arranger, cycle, breath, seance, startSeance, storage, status: statusLine,
  captureRecipe, applyRecipe, setLens, rebuildControls, showTransport, markSessionStart,
  clearSessionStart: () => { sessionStart = null; },
  updateCarrierReadout, resize,
  pathway: () => currentPathway || 'create',
  materialAllowed: (id) => materialAllowedForProfile(id, { profile }),
  canMark: () => hasCapability('permanentMoments', { profile }),
  clickEngage: () => $('engage').click(),
  lensName: () => { const l = LENSES[view.active]; return l ? `${l.id} · ${l.name}` : ''; },
})) || null;

// 6. Keeping: the save-field drawer, the document and recovery services; in the complete
// instrument the document lifecycle starts at once, without waiting.
keeping = guard('keeping', () => mountKeeping({
  captureRecipe, applyRecipe, statusLine, engine: ENGINE, complete: !playerSurface,
  pathway: () => currentPathway || 'create',
  fieldName: () => (suite.suite && suite.suite.name) || 'FIELD',
  bus, aperture: $('aperture'),
  lensActions: {
    stopLineIn: () => inputController && typeof inputController.teardown === 'function' && inputController.teardown(),
    deactivateHandmade: () => LENSES[12] && typeof LENSES[12].deactivate === 'function' && LENSES[12].deactivate(),
  },
})) || null;
// 7. Marks, My Library, plates, and the CAPTURE drawer with SAVE FIELD in its FILE row.
if (!playerSurface) {
  const currentFieldName = () => {
    const named = catalogue && catalogue.modes.activeCatalogueSession;
    if (named) return typeof named.name === 'string' && named.name ? named.name : 'FIELD';
    return (suite.suite && suite.suite.name) || 'FIELD';
  };
  moments = guard('moment bank', () => mountBank({
    doc, win, storage, captureRecipe, applyRecipe, audio, fieldName: currentFieldName, status: statusLine, platform, engine: ENGINE,
    canFile: () => profile.id !== PROFILE_IDS.WEB_DEMO,
    pathway: () => currentPathway || 'create',
    sessionElapsed: () => (sessionStart === null ? 0 : performance.now() - sessionStart),
  })) || null;
  if (moments) guard('observe marks', () => moments.wireObserveBar());
  plates = guard('plates', () => mountPlates({ doc, win, captureRecipe, applyRecipe, filePlate, status: statusLine, platform })) || null;
  capturing = guard('capture', () => {
    linkCaptureSheet(doc);
    const root = captureDrawerRoot(doc);
    const ctl = mountCapture({
      doc, win, root, audio, suite, captureRecipe, ensureEngaged, status: statusLine, platform,
      render: { renderMix, stemsArchive }, encodeWav,
      changed: () => { if (spine && spine.refresh) guard('console', () => spine.refresh()); },
      mark: (b) => moments && moments.markButton(b),
      openBank: () => moments && moments.openBank(),
      filePlate: (b) => plates && plates.filePlateButton(b),
      loadPlate: () => plates && plates.load(),
      catalogueHref: () => pathwayLink('library.html', currentPathway || 'create'),
      closeDrawer: () => (spine && spine.closeDrawers ? spine.closeDrawers() : (root.hidden = true)),
    });
    // Without the console's drawer mechanics the CAPTURE block still opens its drawer.
    if (!spine) $('spine-capture')?.addEventListener('click', () => { root.hidden = !root.hidden; });
    applyProfileCapabilities(root, { profile });
    mountFeatureLinks(root);
    return ctl;
  }) || null;
}
if (keeping && !playerSurface) {
  guard('save field', () => keeping.placeSaveButton());
  keeping.startLifecycle();
}
const documents = keeping ? keeping.documents : guard('document service', () => new UlmaDocumentService({
  capture: captureRecipe,
  apply: (state) => applyRecipe(state),
  recent: new RecentSessions(),
  engine: ENGINE,
})) || null;

// 8. The shaping lenses bound to the engines, then every lens initialised, in registry order.
bindLenses(LENSES, {
  audio, cycle,
  onVoicesChanged: () => { if (bench && bench.refreshVoices) guard('bench voices', () => bench.refreshVoices()); },
}, guard);
for (const lens of LENSES) if (lens && typeof lens.init === 'function') guard(`lens ${lens.id} init`, () => lens.init());

// 9. Booted: from here on a failing step never brings back the boot plate.
markBooted();
engageLabel = $('engage-label');

// 10. The autosaved recipe (the instrument's alone); a bad one is reported and discarded.
if (!playerSurface) guard('autosave restore', () => {
  const { error } = restoreAutosave(storage, applyRecipe);
  if (error) showOperationError(error, 'The autosaved field could not be restored.');
});
// The change watchers, the page-hidden save and the unload steps.
if (keeping) guard('change watchers', () => keeping.installWatchers());
else if (!playerSurface) {
  const autosave = createAutosave(storage, captureRecipe);
  guard('autosave watchers', () => {
    bus.subscribe('field/updated', () => autosave.schedule());
    doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') autosave.saveNow(); });
    win.addEventListener('pagehide', () => autosave.saveNow());
  });
}
// The entrances by address key, after the autosave restore.
if (catalogue && !playerSurface) guard('entrances', () => catalogue.runEntrances(win.location.search, currentPathway));
fetch('assets/bank/manifest.json').then((r) => (r.ok ? r.json() : null)).then((m) => {
  if (m && Array.isArray(m.layers)) bankFiles = new Set(m.layers.map((l) => String(l.file)));
}).catch(() => {});

// 11. The pathway threshold, the truth footer and caption for the opening lens, the console object.
guard('pathway threshold', () => {
  threshold = mountPathwayThreshold(doc.body, { onChoose: choosePathway });
  if (pathway.needsChoice && !playerSurface) threshold.open();
  const open = () => threshold.open();
  $('choose-pathway')?.addEventListener('click', open);
  $('wordmark')?.addEventListener('click', open);
});
guard('opening lens', () => {
  const lens = LENSES[view.active];
  if (lens) {
    showCaption(lens);
    footer.set(lens.id);
  }
});
// A listening surface is changed only through its own controls: no MIDI there.
if (!playerSurface) guard('MIDI', () => performanceInputs.startMidi());
win.ULMA = {
  audio, breath, suite, arranger, seance, seanceCtl, stateEngine, cycle, setLens, captureRecipe, applyRecipe, store, bus,
  get spine() { return spine; },
  get lenses() { return LENSES; },
  get frame() { return frame; },
  toggleEngage,
  get catalogue() { return catalogue; },
  play: performanceInputs.console,
  get bench() { return bench; },
  rebuildControls,
  composeSeance: seanceMod.composeSeance,
  filePlate, renderMix, renderStems, loopDuration,
  captureFieldWav: makeCaptureFieldWav({
    win, audio, getSession: (id) => getSession(id), encodeWav,
    launch: (entry) => Boolean(catalogue && catalogue.modes.launchSession(entry)),
  }),
  get freeze() { return capturing ? capturing.freeze : null; },
  get bank() { return moments; },
  lensTextBoxes: () => aperture.textBoxes(view.active),
};

// 12. The public demo on a narrow screen: the field wants a desk.
guard('narrow notice', () => {
  if (profile.id !== PROFILE_IDS.WEB_DEMO || !win.matchMedia('(max-width: 760px)').matches) return;
  const notice = doc.createElement('div');
  notice.className = 'narrow-notice';
  notice.id = 'narrow-notice';
  const mark = doc.createElement('div');
  mark.className = 'narrow-notice-mark';
  mark.textContent = 'ULMA';
  const line = doc.createElement('p');
  line.textContent = 'The field wants a desk — ULMA is played with a keyboard, in a desktop browser. This screen can look, but it cannot comfortably play.';
  const look = doc.createElement('button');
  look.type = 'button';
  look.textContent = 'LOOK ANYWAY';
  look.addEventListener('click', () => notice.remove());
  notice.append(mark, line, look);
  doc.body.appendChild(notice);
});

// 13. The first frame.
guard('resize', resize);
lastNow = performance.now();
win.requestAnimationFrame(loop);

// 14. The Player flavour mounts its shell last, with the one apply path.
if (playerSurface && playerMod && typeof playerMod.mountPlayerShell === 'function') {
  guard('player shell', () => playerMod.mountPlayerShell({ applyRecipe, audio, setLens, LENSES, activeLens: () => view.active }));
}

export { LENSES };
