// The instrument page's composition root: the engine objects made once, then each part of the
// page mounted in boot order and handed the objects it needs. Behaviour lives in the parts.
import { AudioEngine } from '../audio/audio.js';
import { BreathClock } from '../composition/breath.js';
import { SuiteEngine } from '../composition/suite-engine.js';
import { Arranger } from '../composition/arranger.js';
import { SeanceEngine } from '../composition/seance.js';
import { StateEngine } from '../composition/state-engine.js';
import { CycleEngine } from '../composition/cycle-engine.js';
import { suiteById } from '../composition/suites.js';
import { normalizeLegacyRecipe } from '../seal/moment.js';
import { ENGINE } from '../seal/engine-contract.js';
import { bus } from '../foundation/event-bus.js';
import { FieldStore } from '../foundation/field-store.js';
import { markBooted } from '../foundation/boot.js';
import { pageStorage } from '../foundation/page-storage.js';
import * as platform from '../foundation/platform/platform.js';
import { bootsPlayerSurface } from '../foundation/flavour.js';
import { runtimeProfile, applyProfileCapabilities, instrumentsForProfile, materialAllowedForProfile, hasCapability, PROFILE_IDS } from '../foundation/profile.js';
import { mountFeatureLinks } from '../foundation/features.js';
import { markWebDemo } from '../foundation/web-demo.js';
import { buildInstrumentDepth } from '../controls/instrument-depth.js';
import { mountFooter } from '../lenses/truth/footer.js';
import { mountSpine } from '../controls/console/spine.js';
import { buildControls } from '../controls/bench/controls.js';
import { UlmaDocumentService } from '../documents/documents.js';
import { RecentSessions } from '../documents/recent.js';
import { PlayController, PLAYED } from '../audio/input/played.js';
import { AudioInputController } from '../audio/input/audio-input.js';
import { mountPlayerShell } from '../player/shell.js';
import { lensList, bindLenses } from './shell/lens-registry.js';
import { createGuard } from './page-guard.js';
import { createAperture } from './shell/aperture.js';
import { createLensView } from './shell/lens-view.js';
import { createTransport } from './shell/transport.js';
import { createCarrier } from './shell/carrier.js';
import { createNavigation } from './shell/navigation.js';
import { wirePointer, wirePolarity } from './shell/pointer.js';
import { wireDrops } from './drops.js';
import { createFrameLoop } from './shell/frame-loop.js';
import { createPathwayPresentation } from './modes/pathway-presentation.js';
import { showNarrowNotice } from './narrow-notice.js';
import { createStatusLine } from './shell/status-line.js';
import { mountRails, mountDepth } from './shell/rails.js';
import { captureRecipe as capture, applyRecipe as apply, PLAYED_INSTRUMENTS } from './recipe.js';
import { createBankManifest } from './bank-manifest.js';
import { mountAutosave } from './keeping/autosave-mount.js';
import { createSeanceDesk } from './seance-desk/seance-desk.js';
import { mountKeeping } from './keeping/keeping.js';
import { mountCatalogueModes } from './modes/catalogue-mount.js';
import { mountPerformance, createLoopPlayedArm, chordOffsetsOf } from './shell/performance.js';
import { mountKeepingParts } from './keeping/keeping-parts.js';
import { exposePageHandle } from './page-handle.js';

const doc = document;
const win = window;
const $ = (id) => doc.getElementById(id);
const storage = pageStorage(win);
// The page's steady clock in ms: the frames and the session run on it.
const clock = () => win.performance.now();
// The page's wall clock in ms: what is dated, and the chamber's clock.
const wallClock = () => win.Date.now();
const guard = createGuard();

// 1. The surface: the Player never shows a frame of the instrument.
const playerSurface = bootsPlayerSurface(runtimeProfile());
if (playerSurface) doc.body.classList.add('player');

// 2. Lenses, feature links, profile; 3. the pathway.
const LENSES = lensList();
const statusLine = createStatusLine($('desktop-status'));
guard('feature links', () => mountFeatureLinks(doc));
const profile = runtimeProfile();
guard('profile capabilities', () => applyProfileCapabilities(doc, { profile }));
guard('web-demo mark', () => markWebDemo());
const pathway = createPathwayPresentation({ doc, win });

// 4. The engine objects, made once for the page's life; `parts` holds the page's parts as they mount.
const parts = {};
const audio = new AudioEngine();
// A field recording at standby brings the field up through ENGAGE, so the transport follows.
const inputController = new AudioInputController(audio, { storage, engage: () => ensureEngaged() });
const breath = new BreathClock();
const suite = new SuiteEngine(audio);
const arranger = new Arranger(audio, suite);
const seance = new SeanceEngine({ audio, suite, arranger, breath });
const cycle = new CycleEngine(audio, suite);
const stateEngine = new StateEngine();
const store = new FieldStore().bindAudio(audio);
bus.subscribe('intent/param', (intent) => store.applyIntent(intent));
const aperture = createAperture(doc, $('aperture'), LENSES.length, {
  onLensError: (lens, error) => console.error(`ULMA: lens ${lens.id} failed to draw:`, error),
});
const lensView = createLensView({ doc, lenses: LENSES, aperture, parts, guard });
const setLens = lensView.setLens;
const transport = createTransport({ doc, audio, seance, lenses: LENSES, lensView, parts, guard, now: clock });
const { toggleEngage, ensureEngaged } = transport;
const carrier = createCarrier({ doc, audio, suite, bus, parts, guard });
const refreshConsole = () => { if (parts.spine && parts.spine.refresh) guard('console', () => parts.spine.refresh()); };
const status = (...a) => statusLine.show(...a);
const loopPlayedArm = createLoopPlayedArm({ audio, suite, ensureEngaged, status, changed: refreshConsole });
const play = new PlayController(audio, { chordOffsets: () => chordOffsetsOf(suite), armPlayedLoop: loopPlayedArm, voiceCeiling: 24 });
const seanceCtl = createSeanceDesk({
  engine: seance, doc, win, onTransport: transport.showTransport, markSessionStart: transport.markSessionStart, rebuild: () => rebuildControls(),
});
const startExperience = (exp, entry) => { if (parts.catalogue) guard('experience', () => parts.catalogue.modes.startExperience(exp, entry)); };
// The bench's handle: {tick, flashBeat, refreshVoices, setPage(id)}.
function rebuildControls() {
  const root = $('controls');
  if (root) parts.bench = guard('bench', () => buildControls(root, audio, breath, suite, arranger, seanceCtl, startExperience, carrier.updateReadout, inputController, { storage })) || null;
}
const bankManifest = createBankManifest({ status: statusLine });
const recipeDeps = {
  audio, suite, arranger, cycle, breath, input: inputController, desk: seanceCtl.state, play,
  getLens: () => lensView.active, setLens,
  instrumentAllowed: (id) => instrumentsForProfile([{ id }], { profile }).length === 1 && PLAYED_INSTRUMENTS.includes(id),
  materialAllowed: (id) => materialAllowedForProfile(id, { profile }),
  bankFiles: bankManifest.files,
  suiteById,
  normalizeV1: normalizeLegacyRecipe,
  after: () => { rebuildControls(); carrier.updateReadout(); },
};
/** The complete, reproducible state of the instrument, and the one path by which a recipe reaches it. */
const captureRecipe = () => capture(recipeDeps);
const applyRecipe = (recipe) => apply(recipeDeps, recipe);
const frames = createFrameLoop({ doc, win, engines: { audio, breath, suite, arranger, cycle }, seanceCtl, aperture, lensView, transport, parts, guard, now: clock });

// 5. Canvases, rails, lens rail, footer, polarity, transport, handlers; bench, rows, console.
suite.onChord = (index) => {
  guard('arranger', () => arranger.chordChanged());
  lensView.addChordPoke(index);
};
suite.onBeat = (accent) => {
  if (parts.bench && parts.bench.flashBeat) guard('tempo lamp', () => parts.bench.flashBeat(accent));
  if (suite.click) audio.clickTick(accent);
};
parts.footer = mountFooter($('aperture-frame'));
mountRails(doc, { storage, resize: frames.resize });
lensView.buildRail();
wirePolarity(doc, bus);
$('engage').addEventListener('click', () => toggleEngage());
wirePointer({ win, canvas: $('aperture'), aperture, lensView, guard });
wireDrops({ win, audio, playerSurface, transport, rebuildControls, documents: () => parts.documents, statusLine });
// Under the Player the listening surface changes what is heard only through its own controls.
const navigation = createNavigation({ doc, lensView, parts, guard, transport, carrier, audio });
if (!playerSurface) {
  win.addEventListener('keydown', navigation.onKeyDown);
  win.addEventListener('keyup', navigation.onKeyUp);
}
win.addEventListener('resize', frames.resize);
// The lens's canvas also changes size without the window (a band of the page comes or goes).
if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(() => frames.resize()).observe($('aperture'));
guard('séance desk', () => seanceCtl.mount({ storage, audio, breath, stateEngine }));
rebuildControls();
parts.depthRows = guard('depth rows', () => buildInstrumentDepth($('instrument-rows'), audio, breath, carrier.updateReadout, { storage })) || null;
mountDepth(doc, {
  storage,
  onChange: () => {
    const lens = lensView.lens;
    if (parts.depthRows && parts.depthRows.setContext && lens) guard('depth rows', () => parts.depthRows.setContext(lens, lens.instrumentContext));
    win.requestAnimationFrame(() => frames.resize());
  },
});
carrier.updateReadout();
const offeredInstruments = instrumentsForProfile(PLAYED, { profile });
parts.spine = guard('console', () => mountSpine({
  audio, suite, play,
  nudgeCarrier: (d) => carrier.nudge(d, 'spine'),
  setCarrier: (hz) => carrier.publish(hz, 'spine'),
  applyTune: (total) => { audio.setMasterTune(total); carrier.repaintVoices(); },
  updateCarrierReadout: carrier.updateReadout,
  instruments: offeredInstruments,
  openBenchPage: (id) => { if (parts.bench && typeof parts.bench.setPage === 'function') guard('bench page', () => parts.bench.setPage(id)); },
})) || null;
// The played inputs: the armed keyboard, MIDI and the console object's play member.
parts.performanceInputs = mountPerformance({
  doc, win, play, audio, suite, ensureEngaged, addPoke: lensView.addPoke, geo: () => aperture.geo, offered: offeredInstruments,
  status, changed: refreshConsole,
});

// The catalogue side: modes, ribbon, OBSERVE and the stance switch.
parts.catalogue = guard('catalogue modes', () => mountCatalogueModes({
  doc, win, bus, audio, suite, arranger, cycle, breath, seance, startSeance: seanceCtl.start, storage, status: statusLine,
  captureRecipe, applyRecipe, setLens, rebuildControls, showTransport: transport.showTransport, markSessionStart: transport.markSessionStart,
  clearSessionStart: transport.clearSessionStart,
  updateCarrierReadout: carrier.updateReadout, resize: frames.resize,
  pathway: pathway.current,
  materialAllowed: (id) => materialAllowedForProfile(id, { profile }),
  canMark: () => hasCapability('permanentMoments', { profile }),
  clickEngage: () => $('engage').click(),
  lensName: () => { const l = lensView.lens; return l ? `${l.id} · ${l.name}` : ''; },
  documentTitle: () => (parts.keeping ? parts.keeping.openTitle : null),
  now: wallClock,
})) || null;

// 6. Keeping: the save-field drawer, the document and recovery services; in the complete
// instrument the document lifecycle starts at once, without waiting.
parts.keeping = guard('keeping', () => mountKeeping({
  captureRecipe, applyRecipe, statusLine, storage, engine: ENGINE, complete: !playerSurface, now: wallClock,
  pathway: pathway.current,
  fieldName: () => (suite.suite && suite.suite.name) || 'FIELD',
  onOpened: (title) => { if (parts.catalogue) guard('opened document', () => parts.catalogue.documentOpened(title)); },
  savedFieldName: () => {
    const named = parts.catalogue ? parts.catalogue.modes.activeCatalogueSession : null;
    return named && named.kind === 'recipe' && typeof named.name === 'string' ? named.name : null;
  },
  bus, aperture: $('aperture'),
  lensActions: {
    stopLineIn: () => inputController && typeof inputController.teardown === 'function' && inputController.teardown(),
    deactivateHandmade: () => LENSES[12] && typeof LENSES[12].deactivate === 'function' && LENSES[12].deactivate(),
  },
})) || null;
// 7. Marks, My Library, plates, and the CAPTURE drawer with SAVE FIELD in its FILE row.
if (!playerSurface) {
  Object.assign(parts, mountKeepingParts({
    doc, win, storage, audio, suite, profile, platform, statusLine, parts, guard, captureRecipe, applyRecipe, ensureEngaged,
    pathway, sessionElapsed: transport.elapsedMs, changed: refreshConsole,
  }));
}
if (parts.keeping && !playerSurface) {
  guard('save field', () => parts.keeping.placeSaveButton());
  parts.keeping.startLifecycle();
}
parts.documents = parts.keeping ? parts.keeping.documents : guard('document service', () => new UlmaDocumentService({
  capture: captureRecipe, apply: (state) => applyRecipe(state), recent: new RecentSessions({ storage }), engine: ENGINE, now: wallClock,
})) || null;

// 8. The shaping lenses bound to the engines, then every lens initialised, in registry order.
bindLenses(LENSES, {
  audio, cycle,
  onVoicesChanged: () => { if (parts.bench && parts.bench.refreshVoices) guard('bench voices', () => parts.bench.refreshVoices()); },
}, guard);
for (const lens of LENSES) if (lens && typeof lens.init === 'function') guard(`lens ${lens.id} init`, () => lens.init());

// 9. Booted: from here on a failing step never brings back the boot plate.
markBooted();
transport.relabel();

// 10. The autosaved recipe (the instrument's alone), then the change watchers, the page-hidden
// save and the unload steps.
mountAutosave({ doc, win, bus, storage, captureRecipe, applyRecipe, keeping: parts.keeping, restore: !playerSurface, statusLine, guard });
// The entrances by address key, after the autosave restore.
if (parts.catalogue && !playerSurface) guard('entrances', () => parts.catalogue.runEntrances(win.location.search, pathway.value));
bankManifest.load();

// 11. The pathway threshold, the truth footer and caption for the opening lens, MIDI.
guard('pathway threshold', () => pathway.mountThreshold({
  offer: !playerSurface,
  chosen: () => { if (parts.keeping) guard('recovery offer', () => parts.keeping.refreshOffer()); },
  // A field or moment the address brought is kept: no choice leaves it for the catalogue.
  holdsEntrance: () => Boolean(parts.catalogue && parts.catalogue.holdsEntrance()),
}));
guard('opening lens', () => lensView.showOpening());
// A listening surface is changed only through its own controls: no MIDI there.
if (!playerSurface) guard('MIDI', () => parts.performanceInputs.startMidi());
exposePageHandle(win, {
  engines: { audio, breath, suite, arranger, seance, seanceCtl, stateEngine, cycle, store, bus },
  ops: { setLens, captureRecipe, applyRecipe, toggleEngage, rebuildControls, lensTextBoxes: () => aperture.textBoxes(lensView.active) }, parts, lenses: LENSES, frames,
});

// 12. The public demo on a narrow screen: the field wants a desk.
if (profile.id === PROFILE_IDS.WEB_DEMO && win.matchMedia('(max-width: 760px)').matches) guard('narrow notice', () => showNarrowNotice(doc));

// 13. The first frame; 14. the Player flavour mounts its shell last, with the one apply path.
frames.start();
if (playerSurface) guard('player shell', () => mountPlayerShell({ storage, applyRecipe, audio, setLens, LENSES, activeLens: () => lensView.active }));

// The layout walk's self-test shows a status line through the page's own.
export const showDesktopStatus = statusLine.show;
