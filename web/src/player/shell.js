// The Player: a listening surface mounted on the instrument page. It opens editions, plays them
// through the instrument's engine and apply path, and writes nothing but its received list and
// the day/night choice.
import * as nativePlatform from '../foundation/platform/platform.js';
import { pageStorage } from '../foundation/page-storage.js';
import { parseEdition, openEdition, EditionError } from './edition.js';
import { describeMismatch } from '../seal/moment.js';
import { createPlayerRuntimeState, pushToEngine, authoredSnapshot } from './runtime-state.js';
import { createClimateVisualContext, applyClimateVisualContext } from './climate-visual-context.js';
import { ReceivedLibrary, wrapperFromEntry } from './library.js';
import { buildFader, buildBeatSection } from './faders.js';
import { buildReceivedPanel } from './received-panel.js';
import { el } from '../util/element.js';
import { linkStyleSheet } from '../util/style-sheet.js';
import { formatClock, lastPathSegment, isEditionFileName, MAX_EDITION_BYTES, textOverCap, readFailureText } from './player-format.js';

export const DAYLIGHT_KEY = 'ulma.player.daylight.v1';
const EDITION_FILTERS = Object.freeze([{ name: 'KV-07 Edition', extensions: ['ulma'] }]);
const BUILT_IN = 'editions/Kestrine.ulma';
const LENS_CHOICES = [[0, 'FIELD'], [4, 'NEURAL'], [3, 'CYMATICS']];
const FAILURE_TEXT = {
  'studio-session': 'This is a ULMA Studio working session, not a published Edition. Ask its author to seal it.',
  'future-document': 'This Edition was made with a newer version of ULMA than this one.',
  'not-ulma': 'This file is not a ULMA Edition.',
  corrupt: 'This Edition could not be opened safely. The file may be damaged.',
};
const TOO_LARGE = 'This file is too large to be a ULMA Edition.';
const TOO_LARGE_ERROR = Object.freeze({ code: 'too-large' });

function button(className, text) {
  const b = el(document, 'button', { className }, text);
  b.type = 'button';
  return b;
}

function readDaylight(storage) {
  try { return storage?.getItem(DAYLIGHT_KEY) === '1'; } catch { return false; }
}

export function mountPlayerShell({
  applyRecipe, audio, setLens, LENSES = [], activeLens = () => null,
  platform = nativePlatform, storage, now = () => Date.now(), fetchText,
} = {}) {
  const store = storage === undefined ? pageStorage() : storage;
  const library = new ReceivedLibrary({ storage: store, now });
  const runtime = createPlayerRuntimeState();
  const reducedMotion = !!globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
  const loadBuiltIn = fetchText ?? (async () => {
    const res = await fetch(new URL(`../../${BUILT_IN}`, import.meta.url));
    if (!res.ok) throw new Error(`built-in edition: HTTP ${res.status}`);
    return res.text();
  });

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

  linkStyleSheet(document, 'player-style', new URL('./player.css', import.meta.url));
  const root = el(document, 'div', { className: 'pl-proposition-b' });
  root.id = 'player-shell';
  document.body.append(root);
  climate = applyClimateVisualContext(root, climate);

  // Head.
  const head = el(document, 'header', { className: 'pl-head' });
  const dayButton = button('pl-day');
  head.append(el(document, 'span', { className: 'pl-mark' }, 'KV · 07 — VASK · A VESSEL FOR FIELDS'), el(document, 'span', { className: 'pl-head-right' }));
  head.lastChild.append(dayButton, el(document, 'span', { className: 'pl-tag' }, 'PLAYER'));

  // Observation column.
  const stage = el(document, 'section', { className: 'pl-stage' });
  const visual = el(document, 'div', { className: 'pl-visual' });
  const canvas = document.getElementById('aperture');
  if (canvas) visual.append(canvas); else visual.append(el(document, 'div', { className: 'pl-no-canvas' }, '◇'));
  const scope = document.getElementById('scope');
  if (scope) visual.append(scope);
  const veil = el(document, 'div', { className: 'pl-bloom-veil' });
  const lensLabel = el(document, 'div', { className: 'pl-lens-label' }, 'APERTURE · CYMATICS');
  const lensRow = el(document, 'div', { className: 'pl-lens-buttons' });
  const fullButton = button('pl-full', '↗ FULLSCREEN');
  const exitButton = button('pl-exit', '× EXIT');
  const credit = el(document, 'div', { className: 'pl-credit' }, 'No Edition open');
  visual.append(veil, lensLabel, lensRow, fullButton, exitButton, credit);
  for (const corner of ['tl', 'tr', 'bl', 'br']) visual.append(el(document, 'i', { className: `pl-corner pl-corner-${corner}` }));
  // A lens the page has not registered gets no button: choosing it would only relabel the
  // lens that keeps drawing. Once its module is there, its button is too.
  const lensButtons = LENS_CHOICES.filter(([index]) => LENSES[index]).map(([index, fallback]) => {
    const name = LENSES[index].name || fallback;
    const b = button('pl-lens', name);
    b.addEventListener('click', () => chooseLens(index));
    lensRow.append(b);
    return [index, name, b];
  });

  // Identity column.
  const identity = el(document, 'div', { className: 'pl-identity' });
  const artwork = el(document, 'img', { className: 'pl-artwork' });
  artwork.alt = '';
  artwork.hidden = true;
  // Artwork that passes the text check but is no image shows nothing, not a broken-image chip.
  artwork.addEventListener('error', () => { artwork.hidden = true; });
  const eyebrow = el(document, 'p', { className: 'pl-eyebrow' });
  const title = el(document, 'h1', { className: 'pl-title' }, 'No Edition open');
  const author = el(document, 'p', { className: 'pl-author' });
  const description = el(document, 'p', { className: 'pl-description' });
  const transport = el(document, 'div', { className: 'pl-transport' });
  const openButton = button('pl-open', 'OPEN AN EDITION…');
  const engageButton = button('pl-engage', 'ENGAGE');
  const restartButton = button('pl-restart', 'RESTART');
  const clock = el(document, 'span', { className: 'pl-clock' }, '00:00');
  transport.append(openButton, engageButton, restartButton, clock);
  const fieldWord = el(document, 'p', { className: 'pl-field-word' });
  const faders = ['level', 'veil', 'room'].map((key) => buildFader(key, {
    onTarget: (k, v) => { if (runtime.setTarget(k, v)) scheduleEase(); },
    currentTarget: (k) => runtime.snapshot().target[k],
  }));
  const beatSection = buildBeatSection({
    onBeat: (beat) => { runtime.setTarget('beat', beat); pushNow(); },
    onMode: (mode) => { runtime.setTarget('beatMode', mode); pushNow(); },
  });
  const provenance = el(document, 'p', { className: 'pl-provenance' });
  const status = el(document, 'p', { className: 'pl-status' });
  status.setAttribute('role', 'status');
  status.setAttribute('aria-live', 'polite');
  identity.append(artwork, eyebrow, title, author, description, el(document, 'hr', { className: 'pl-rule' }), transport, fieldWord,
    ...faders.map((f) => f.root), beatSection.root, provenance, status,
    el(document, 'p', { className: 'pl-local' }, 'Playing on this machine · nothing is sent anywhere'));
  engageButton.disabled = true;
  restartButton.disabled = true;
  stage.append(identity, visual);

  const received = buildReceivedPanel({ library, onOpen: (entry) => openReceived(entry), onChooseFile: () => chooseFile() });
  openButton.addEventListener('click', () => chooseFile());
  root.append(head, stage, received.root);

  // Remeasure the moved canvas whenever the observation area changes size.
  const remeasure = () => requestAnimationFrame(() => requestAnimationFrame(() => window.dispatchEvent(new Event('resize'))));
  if (typeof ResizeObserver === 'function') new ResizeObserver(remeasure).observe(visual);
  remeasure();

  function setStatus(text, tone = 'info') {
    status.textContent = text;
    status.dataset.tone = tone;
  }

  function setFieldWord(word) {
    if (word === fieldWordValue) return;
    fieldWordValue = word;
    fieldWord.textContent = word;
    fieldWord.dataset.word = word;
  }

  function renderListening(values = runtime.values()) {
    for (const f of faders) f.render(values);
    beatSection.render(values);
  }

  function pushNow() {
    try { pushToEngine(audio, runtime.values()); } catch {}
    renderListening();
  }

  function scheduleEase() {
    if (reducedMotion) { runtime.snap(); pushNow(); return; }
    if (easeFrame) return;
    easeFrame = requestAnimationFrame(function ease() {
      const result = runtime.step();
      try { pushToEngine(audio, result); } catch {}
      renderListening(result);
      easeFrame = result.settled ? 0 : requestAnimationFrame(ease);
    });
  }

  function resetListening(recipe) {
    if (easeFrame) cancelAnimationFrame(easeFrame);
    easeFrame = 0;
    runtime.reset(recipe);
    runtime.snap();
    pushNow();
  }

  // The listener's lens: an edition's recipe may name another (a shaping lens with labels of
  // its own under the Player's buttons), but the Player draws the one its listener chose.
  let chosen = null;

  function showLens(index) {
    const offered = lensButtons.find(([i]) => i === index);
    const name = offered ? offered[1] : LENSES[index]?.name;
    lensLabel.textContent = typeof name === 'string' && name ? `APERTURE · ${name}` : 'APERTURE';
    for (const [i, , b] of lensButtons) b.classList.toggle('chosen', i === index);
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
  const renderClock = () => { clock.textContent = formatClock(played(), duration()); };

  function tick() {
    frame = 0;
    if (!playing) return;
    renderClock();
    if (!reducedMotion) {
      if (now() - startedAt < 1800) setFieldWord('arriving');
      else if (audio.amp > 0.06) setFieldWord('held');
      else if (audio.amp < 0.03) setFieldWord('settling');
    }
    frame = requestAnimationFrame(tick);
  }

  function armEnd(seconds) {
    clearTimeout(endTimer);
    endTimer = null;
    if (duration() > 0) endTimer = setTimeout(() => standby({ ended: true }), Math.max(0, seconds) * 1000);
  }

  async function engage() {
    if (!current || playing) return;
    try {
      if (audio.ctx && audio.ctx.state === 'suspended') await audio.ctx.resume();
      if (!audio.engaged) await audio.engage();
      playing = true;
      startedAt = now();
      setStatus(''); // "Ready…" or "The session has completed." no longer holds
      engageButton.textContent = 'STANDBY';
      visual.classList.add('lit');
      setFieldWord('arriving');
      clearTimeout(settleTimer);
      if (reducedMotion) settleTimer = setTimeout(() => { if (playing) setFieldWord('held'); }, 1800);
      if (!frame) frame = requestAnimationFrame(tick);
      armEnd(duration() - elapsedBase);
    } catch {
      playing = false;
      engageButton.textContent = 'ENGAGE';
      setStatus('The audio device could not be opened.', 'warn');
    }
  }

  function standby({ ended = false } = {}) {
    if (!playing) return;
    elapsedBase += (now() - startedAt) / 1000;
    playing = false;
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    clearTimeout(endTimer);
    endTimer = null;
    engageButton.textContent = 'ENGAGE';
    try { audio.standby(); } catch {}
    visual.classList.remove('lit');
    setFieldWord('dissolving');
    clearTimeout(settleTimer);
    settleTimer = setTimeout(() => { if (!playing) setFieldWord('standby'); }, 2400);
    if (ended) {
      elapsedBase = 0;
      setStatus('The session has completed.');
    }
    renderClock();
  }

  function present(edition) {
    const p = edition.presentation;
    climate = applyClimateVisualContext(root, createClimateVisualContext(edition.climate));
    title.textContent = p.title;
    delete title.dataset.kind;
    title.removeAttribute('title');
    author.textContent = p.author ? `by ${p.author}` : 'author not named';
    credit.textContent = p.author ? `${p.title} — ${p.author}` : p.title;
    const series = p.edition ? `${p.edition}${Number.isInteger(p.sequence) ? ` · ${p.sequence}` : ''}` : p.practice || '';
    eyebrow.textContent = series;
    eyebrow.hidden = !series;
    description.textContent = p.description || '';
    description.hidden = !p.description;
    artwork.hidden = !p.artwork;
    if (p.artwork) artwork.src = p.artwork; else artwork.removeAttribute('src');
    provenance.textContent = 'unsigned Edition';
    openButton.hidden = true;
    engageButton.disabled = false;
    restartButton.disabled = false;
    setFieldWord('standby');
    renderClock();
  }

  function showFailure(error, filename) {
    // The STANDBY this open passed through must not bring "standby" back over the refusal.
    clearTimeout(settleTimer);
    settleTimer = null;
    climate = applyClimateVisualContext(root, createClimateVisualContext());
    credit.textContent = 'No Edition open';
    // A file name is no title: set smaller, on one line, whole in the tooltip.
    title.textContent = filename || 'Could not open';
    title.dataset.kind = filename ? 'file' : 'none';
    title.title = filename || '';
    author.textContent = '';
    provenance.textContent = '';
    eyebrow.hidden = true;
    description.hidden = true;
    artwork.hidden = true;
    openButton.hidden = false;
    engageButton.disabled = true;
    restartButton.disabled = true;
    visual.classList.remove('lit');
    setFieldWord('');
    const code = error instanceof EditionError ? error.code : 'corrupt';
    // An incompatible Edition says what really differs; only a newer seal is helped by updating.
    const message = error?.code === 'too-large' ? TOO_LARGE
      : code === 'incompatible' ? describeMismatch(error.detail, 'This Edition').text
        : code === 'unreadable' ? error.message
          : FAILURE_TEXT[code] ?? FAILURE_TEXT.corrupt;
    setStatus(message, 'warn');
  }

  async function openText(text, { filename = '', path = null } = {}) {
    standby();
    let edition;
    let recipe;
    try {
      if (textOverCap(text)) throw TOO_LARGE_ERROR;
      // Everything is read before anything is applied, so a refusal leaves the engine as it was;
      // while the apply runs, the edition shown until now can no longer be started.
      edition = parseEdition(text, { filename });
      ({ recipe } = openEdition(edition));
      authoredSnapshot(recipe);
      engageButton.disabled = true;
      restartButton.disabled = true;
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
    setStatus('Ready. Press ENGAGE when you are.');
    try { library.remember(edition, { path }); } catch {}
    received.render();
    return true;
  }

  async function openPath(path) {
    const filename = lastPathSegment(String(path));
    let text;
    try {
      // The host refuses a file over the cap before its bytes reach the page.
      text = await platform.readTextDocument(path, globalThis, { limit: MAX_EDITION_BYTES });
    } catch (error) {
      standby();
      current = null;
      showFailure(error?.code === 'too-large' ? TOO_LARGE_ERROR : new EditionError('unreadable', readFailureText(error)), filename);
      return false;
    }
    return openText(text, { filename, path });
  }

  async function openFile(file) {
    if (!file || typeof file.text !== 'function') return false;
    if (file.size > MAX_EDITION_BYTES) {
      standby();
      current = null;
      showFailure(TOO_LARGE_ERROR, file.name);
      return false;
    }
    let text;
    try {
      text = await file.text();
    } catch (error) {
      standby();
      current = null;
      showFailure(new EditionError('unreadable', readFailureText(error)), file.name);
      return false;
    }
    return openText(text, { filename: file.name });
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

  engageButton.addEventListener('click', () => (playing ? standby() : engage()));
  restartButton.addEventListener('click', () => restart());

  // Drops: only editions open; the platform's own handling never runs.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    const file = e.dataTransfer?.files?.[0];
    if (file && isEditionFileName(file.name)) openFile(file);
  }, true);

  // Full screen.
  const setProjection = (on) => { root.classList.toggle('pl-fullscreen', on); remeasure(); };
  fullButton.addEventListener('click', () => {
    setProjection(true);
    try { document.documentElement.requestFullscreen?.()?.catch?.(() => {}); } catch {}
  });
  exitButton.addEventListener('click', () => {
    setProjection(false);
    try { if (document.fullscreenElement) document.exitFullscreen()?.catch?.(() => {}); } catch {}
  });
  document.addEventListener('fullscreenchange', () => { if (!document.fullscreenElement) setProjection(false); });

  // Day and night.
  const renderDay = (day) => {
    document.body.classList.toggle('daylight', day);
    dayButton.textContent = day ? 'NIGHT' : 'DAY';
    dayButton.setAttribute('aria-pressed', String(day));
  };
  renderDay(readDaylight(store));
  dayButton.addEventListener('click', () => {
    const day = !document.body.classList.contains('daylight');
    renderDay(day);
    try { store?.setItem(DAYLIGHT_KEY, day ? '1' : '0'); } catch {}
  });

  // Start.
  const opening = lensButtons.find(([index]) => index === 3) ?? lensButtons[0];
  if (opening) {
    chosen = opening[0];
    showLens(opening[0]);
    requestAnimationFrame(keepChoice);
  } else lensLabel.textContent = 'APERTURE';
  received.render();
  pushNow();
  setFieldWord('');

  (async function arrive() {
    let opened = false;
    try {
      platform.listenForOpenDocument((path) => { openPath(path); });
      const launch = await platform.getLaunchDocument();
      if (launch) { await openPath(launch); return; }
      if (library.count() === 0) {
        try { opened = await openText(await loadBuiltIn(), { filename: 'Kestrine.ulma' }); } catch { opened = false; }
      }
      if (!opened && !current) setStatus('Open an Edition to begin.');
    } catch {
      if (!current) setStatus('Open an Edition to begin.');
    }
  })();

  return {
    openText,
    openPath,
    restart,
    get current() { return current; },
    get climateVisualContext() { return climate; },
    get runtimeState() { return runtime.snapshot(); },
  };
}
