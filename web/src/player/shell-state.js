// What the Player decides, without a document: which edition is open and whether it plays, how
// far it has played, the status line, the field word, the listener's lens and the day/night
// choice. A view shows it through the hooks it connects; storage, clock, timers and frames are
// handed in.
import * as nativePlatform from '../foundation/platform/platform.js';
import { pageStorage } from '../foundation/page-storage.js';
import { parseEdition, openEdition, EditionError } from './edition.js';
import { describeMismatch } from '../seal/moment.js';
import { createPlayerRuntimeState, pushToEngine, authoredSnapshot } from './runtime-state.js';
import { createClimateVisualContext } from './climate-visual-context.js';
import { ReceivedLibrary, wrapperFromEntry } from './library.js';
import { formatClock, lastPathSegment, MAX_EDITION_BYTES, textOverCap, readFailureText, decodeEditionBytes } from './player-format.js';

export const DAYLIGHT_KEY = 'ulma.player.daylight.v1';
const EDITION_FILTERS = Object.freeze([{ name: 'KV-07 Edition', extensions: ['ulma'] }]);
const BUILT_IN = 'editions/Kestrine.ulma';
const BUILT_IN_NAME = 'Kestrine.ulma';
const LENS_CHOICES = [[0, 'FIELD'], [4, 'NEURAL'], [3, 'CYMATICS']];
const OPENING_LENS = 3;
const FAILURE_TEXT = {
  'studio-session': 'This is a ULMA Studio working session, not a published Edition. Ask its author to seal it.',
  'future-document': 'This Edition was made with a newer version of ULMA than this one.',
  'not-ulma': 'This file is not a ULMA Edition.',
  corrupt: 'This Edition could not be opened safely. The file may be damaged.',
};
const TOO_LARGE = 'This file is too large to be a ULMA Edition.';
const TOO_LARGE_ERROR = Object.freeze({ code: 'too-large' });
const READY = 'Ready. Press ENGAGE when you are.';
const BEGIN = 'Open an Edition to begin.';
const ARRIVING_MS = 1800;
const STANDBY_AFTER_MS = 2400;

// Every hook a view may connect; one it leaves out shows nothing.
const VIEW_HOOKS = ['climate', 'status', 'fieldWord', 'listening', 'lens', 'clock', 'playing', 'startable', 'present', 'refused', 'received', 'daylight'];
const NO_VIEW = Object.freeze(Object.fromEntries(VIEW_HOOKS.map((name) => [name, () => {}])));

/** The status text for an edition that could not be opened. */
function failureText(error) {
  const code = error instanceof EditionError ? error.code : 'corrupt';
  // An incompatible Edition says what really differs; only a newer seal is helped by updating.
  return error?.code === 'too-large' ? TOO_LARGE
    : code === 'incompatible' ? describeMismatch(error.detail, 'This Edition').text
      : code === 'unreadable' ? error.message
        : FAILURE_TEXT[code] ?? FAILURE_TEXT.corrupt;
}

/** The texts an open edition shows about itself. */
function presentationText(p) {
  return {
    title: p.title,
    author: p.author ? `by ${p.author}` : 'author not named',
    credit: p.author ? `${p.title} — ${p.author}` : p.title,
    series: p.edition ? `${p.edition}${Number.isInteger(p.sequence) ? ` · ${p.sequence}` : ''}` : p.practice || '',
    description: p.description || '',
    artwork: p.artwork,
    provenance: 'unsigned Edition',
  };
}

// A lens the page has not registered is not offered: choosing it would only relabel the lens
// that keeps drawing.
function offeredLenses(LENSES = []) {
  return LENS_CHOICES.filter(([index]) => LENSES[index]).map(([index, fallback]) => Object.freeze({ index, name: LENSES[index].name || fallback }));
}

function readDaylight(storage) {
  try { return storage?.getItem(DAYLIGHT_KEY) === '1'; } catch { return false; }
}

function writeDaylight(storage, day) {
  try { storage?.setItem(DAYLIGHT_KEY, day ? '1' : '0'); } catch {}
}

const pageTimers = Object.freeze({ set: (fn, ms) => setTimeout(fn, ms), clear: (id) => clearTimeout(id) });
const pageFrames = Object.freeze({ request: (fn) => requestAnimationFrame(fn), cancel: (id) => cancelAnimationFrame(id) });

export function createPlayerShellState({
  applyRecipe, audio, setLens, LENSES = [], activeLens = () => null,
  platform = nativePlatform, storage, now = () => Date.now(), fetchText, reducedMotion = false,
  timers = pageTimers, frames = pageFrames,
} = {}) {
  const store = storage === undefined ? pageStorage() : storage;
  const library = new ReceivedLibrary({ storage: store, now });
  const runtime = createPlayerRuntimeState();
  const lenses = offeredLenses(LENSES);
  const loadBuiltIn = fetchText ?? (async () => {
    const res = await fetch(new URL(`../../${BUILT_IN}`, import.meta.url));
    if (!res.ok) throw new Error(`built-in edition: HTTP ${res.status}`);
    return res.text();
  });

  let view = NO_VIEW;
  let current = null;
  let playing = false;
  let startedAt = 0;
  let elapsedBase = 0;
  let endTimer = null;
  let settleTimer = null;
  let fieldWordValue = null;
  let frame = 0;
  let easeFrame = 0;
  let climate = createClimateVisualContext();
  let status = Object.freeze({ text: '', tone: null });
  let startable = false;
  let daylight = readDaylight(store);
  // The listener's lens: an edition's recipe may name another (a shaping lens with labels of
  // its own under the Player's buttons), but the Player draws the one its listener chose.
  let chosen = null;
  let shownLens = null;

  function setStatus(text, tone = 'info') {
    status = Object.freeze({ text, tone });
    view.status(text, tone);
  }

  function setFieldWord(word) {
    if (word === fieldWordValue) return;
    fieldWordValue = word;
    view.fieldWord(word);
  }

  function setStartable(on) {
    startable = on;
    view.startable(on);
  }

  function setClimate(context) {
    climate = context;
    view.climate(climate);
  }

  function renderListening(values = runtime.values()) {
    view.listening(values);
  }

  function pushNow() {
    try { pushToEngine(audio, runtime.values()); } catch {}
    renderListening();
  }

  function scheduleEase() {
    if (reducedMotion) { runtime.snap(); pushNow(); return; }
    if (easeFrame) return;
    easeFrame = frames.request(function ease() {
      const result = runtime.step();
      try { pushToEngine(audio, result); } catch {}
      renderListening(result);
      easeFrame = result.settled ? 0 : frames.request(ease);
    });
  }

  function resetListening(recipe) {
    if (easeFrame) frames.cancel(easeFrame);
    easeFrame = 0;
    runtime.reset(recipe);
    runtime.snap();
    pushNow();
  }

  function setTarget(key, value) {
    if (runtime.setTarget(key, value)) scheduleEase();
  }

  // A beat or its delivery is heard at once, not eased.
  function setAtOnce(key, value) {
    runtime.setTarget(key, value);
    pushNow();
  }

  function showLens(index) {
    const offered = lenses.find((l) => l.index === index);
    const name = offered ? offered.name : LENSES[index]?.name;
    shownLens = index;
    view.lens(index, typeof name === 'string' && name ? `APERTURE · ${name}` : 'APERTURE');
  }

  function syncLens() {
    let index = null;
    try { index = activeLens(); } catch {}
    if (Number.isInteger(index)) showLens(index);
  }

  function chooseLens(index) {
    chosen = index;
    try { setLens?.(index); } catch {}
    showLens(index);
  }

  // After an apply: the listener's lens is drawn again, named and marked.
  function keepChoice() {
    if (chosen === null) { syncLens(); return; }
    let index = null;
    try { index = activeLens(); } catch {}
    // The same lens again would turn it to its other form: only a different one is set.
    if (index !== chosen) { try { setLens?.(chosen); } catch {} }
    showLens(chosen);
  }

  const duration = () => current?.presentation.duration ?? 0;
  const played = () => elapsedBase + (playing ? (now() - startedAt) / 1000 : 0);
  const renderClock = () => { view.clock(formatClock(played(), duration())); };

  function tick() {
    frame = 0;
    if (!playing) return;
    renderClock();
    if (!reducedMotion) {
      if (now() - startedAt < ARRIVING_MS) setFieldWord('arriving');
      else if (audio.amp > 0.06) setFieldWord('held');
      else if (audio.amp < 0.03) setFieldWord('settling');
    }
    frame = frames.request(tick);
  }

  function armEnd(seconds) {
    timers.clear(endTimer);
    endTimer = null;
    if (duration() > 0) endTimer = timers.set(() => standby({ ended: true }), Math.max(0, seconds) * 1000);
  }

  async function engage() {
    if (!current || playing) return;
    try {
      if (audio.ctx && audio.ctx.state === 'suspended') await audio.ctx.resume();
      if (!audio.engaged) await audio.engage();
      playing = true;
      startedAt = now();
      setStatus(''); // "Ready…" or "The session has completed." no longer holds
      view.playing(true);
      setFieldWord('arriving');
      timers.clear(settleTimer);
      if (reducedMotion) settleTimer = timers.set(() => { if (playing) setFieldWord('held'); }, ARRIVING_MS);
      if (!frame) frame = frames.request(tick);
      armEnd(duration() - elapsedBase);
    } catch {
      playing = false;
      view.playing(false);
      setStatus('The audio device could not be opened.', 'warn');
    }
  }

  function standby({ ended = false } = {}) {
    if (!playing) return;
    elapsedBase += (now() - startedAt) / 1000;
    playing = false;
    if (frame) frames.cancel(frame);
    frame = 0;
    timers.clear(endTimer);
    endTimer = null;
    try { audio.standby(); } catch {}
    view.playing(false);
    setFieldWord('dissolving');
    timers.clear(settleTimer);
    settleTimer = timers.set(() => { if (!playing) setFieldWord('standby'); }, STANDBY_AFTER_MS);
    if (ended) {
      elapsedBase = 0;
      setStatus('The session has completed.');
    }
    renderClock();
  }

  function present(edition) {
    setClimate(createClimateVisualContext(edition.climate));
    view.present(presentationText(edition.presentation));
    setStartable(true);
    setFieldWord('standby');
    renderClock();
  }

  function showFailure(error, filename) {
    // The STANDBY this open passed through must not bring "standby" back over the refusal.
    timers.clear(settleTimer);
    settleTimer = null;
    setClimate(createClimateVisualContext());
    view.refused(filename);
    setStartable(false);
    setFieldWord('');
    setStatus(failureText(error), 'warn');
    // Nothing is open: the clock no longer tells the last edition's time.
    elapsedBase = 0;
    renderClock();
  }

  // Text handed in (the received list, the built-in edition, a caller) is held to the cap here;
  // a file was held to it by its bytes before it was decoded.
  function openText(text, options = {}) {
    return openChecked(text, options, textOverCap(text));
  }

  async function openChecked(text, { filename = '', path = null } = {}, overCap = false) {
    standby();
    let edition;
    let recipe;
    try {
      if (overCap) throw TOO_LARGE_ERROR;
      if (text === null) throw new EditionError('corrupt', 'This file is not text in UTF-8 or UTF-16.');
      // Everything is read before anything is applied, so a refusal leaves the engine as it was;
      // while the apply runs, the edition shown until now can no longer be started.
      edition = parseEdition(text, { filename });
      ({ recipe } = openEdition(edition));
      authoredSnapshot(recipe);
      setStartable(false);
      await applyRecipe(recipe);
      keepChoice();
      resetListening(recipe);
    } catch (error) {
      current = null;
      keepChoice();
      showFailure(error, filename);
      return false;
    }
    current = edition;
    elapsedBase = 0;
    present(edition);
    setStatus(READY);
    try { library.remember(edition, { path }); } catch {}
    view.received();
    return true;
  }

  function refuse(error, filename) {
    standby();
    current = null;
    showFailure(error, filename);
    return false;
  }

  // Both read the file's bytes and decode them alike, so the desktop opens what a browser opens.
  async function openPath(path) {
    const filename = lastPathSegment(String(path));
    let bytes;
    try {
      // The host refuses a file over the cap before its bytes reach the page.
      bytes = await platform.readBinaryDocument(path, globalThis, { limit: MAX_EDITION_BYTES });
    } catch (error) {
      return refuse(error?.code === 'too-large' ? TOO_LARGE_ERROR : new EditionError('unreadable', readFailureText(error)), filename);
    }
    return openChecked(decodeEditionBytes(bytes), { filename, path }, bytes.byteLength > MAX_EDITION_BYTES);
  }

  async function openFile(file) {
    if (!file || typeof file.arrayBuffer !== 'function') return false;
    if (file.size > MAX_EDITION_BYTES) return refuse(TOO_LARGE_ERROR, file.name);
    let bytes;
    try {
      bytes = await file.arrayBuffer();
    } catch (error) {
      return refuse(new EditionError('unreadable', readFailureText(error)), file.name);
    }
    return openChecked(decodeEditionBytes(bytes), { filename: file.name }, bytes.byteLength > MAX_EDITION_BYTES);
  }

  async function restart() {
    if (!current) return;
    try {
      const { recipe } = openEdition(current);
      authoredSnapshot(recipe);
      await applyRecipe(recipe);
      keepChoice();
      resetListening(recipe);
    } catch (error) {
      showFailure(error, current.presentation.title);
      current = null;
      return;
    }
    elapsedBase = 0;
    startedAt = now();
    renderClock();
    if (!playing) await engage();
    else armEnd(duration());
  }

  function openReceived(entry) {
    standby();
    return openText(JSON.stringify(wrapperFromEntry(entry)), { filename: entry.title });
  }

  async function chooseFile() {
    let picks;
    try { picks = await platform.openFileDialog(EDITION_FILTERS, false); } catch { return; }
    const pick = Array.isArray(picks) ? picks[0] : null;
    if (!pick) return;
    if (typeof pick === 'string') await openPath(pick);
    else await openFile(pick);
  }

  function toggleEngage() {
    return playing ? standby() : engage();
  }

  function toggleDaylight() {
    daylight = !daylight;
    view.daylight(daylight);
    writeDaylight(store, daylight);
    return daylight;
  }

  async function arrive() {
    let opened = false;
    try {
      platform.listenForOpenDocument((path) => { openPath(path); });
      const launch = await platform.getLaunchDocument();
      if (launch) { await openPath(launch); return; }
      if (library.count() === 0) {
        try { opened = await openText(await loadBuiltIn(), { filename: BUILT_IN_NAME }); } catch { opened = false; }
      }
      if (!opened && !current) setStatus(BEGIN);
    } catch {
      if (!current) setStatus(BEGIN);
    }
  }

  // The first state shown, then the edition the page arrives with. Resolves once it is settled.
  function start() {
    const opening = lenses.find((l) => l.index === OPENING_LENS) ?? lenses[0];
    if (opening) {
      chosen = opening.index;
      showLens(opening.index);
      frames.request(keepChoice);
    } else view.lens(null, 'APERTURE');
    pushNow();
    setFieldWord('');
    return arrive();
  }

  function connect(hooks) {
    view = { ...NO_VIEW, ...hooks };
  }

  return {
    library,
    lenses,
    connect,
    start,
    openText,
    openPath,
    openFile,
    openReceived,
    chooseFile,
    restart,
    engage,
    standby,
    toggleEngage,
    chooseLens,
    setTarget,
    setAtOnce,
    toggleDaylight,
    played,
    get current() { return current; },
    get playing() { return playing; },
    get status() { return status; },
    get fieldWord() { return fieldWordValue; },
    get startable() { return startable; },
    get lens() { return shownLens; },
    get daylight() { return daylight; },
    get climateVisualContext() { return climate; },
    get runtimeState() { return runtime.snapshot(); },
    targetOf: (key) => runtime.snapshot().target[key],
  };
}
