// The Player: a listening surface mounted on the instrument page. It opens editions, plays them
// through the instrument's engine and apply path, and writes nothing but its received list and
// the day/night choice. This module is its view; what it decides lives in shell-state.
import { applyClimateVisualContext } from './climate-visual-context.js';
import { buildFader, buildBeatSection } from './faders.js';
import { buildReceivedPanel } from './received-panel.js';
import { createPlayerShellState } from './shell-state.js';
import { el } from '../util/element.js';
import { linkStyleSheet } from '../util/style-sheet.js';
import { isEditionFileName } from './player-format.js';


// A long title is set smaller, so that with the description it leaves the transport in view.
function titleLength(text) {
  const n = [...text].length;
  return n > 48 ? 'longer' : n > 20 ? 'long' : 'short';
}

function button(className, text) {
  const b = el(document, 'button', { className }, text);
  b.type = 'button';
  return b;
}

export function mountPlayerShell({
  applyRecipe, audio, setLens, LENSES = [], activeLens = () => null, platform, storage, now, fetchText,
} = {}) {
  const reducedMotion = !!globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
  const state = createPlayerShellState({
    applyRecipe, audio, setLens, LENSES, activeLens, platform, storage, now, fetchText, reducedMotion,
  });

  linkStyleSheet(document, 'player-style', new URL('./player.css', import.meta.url));
  const root = el(document, 'div', { className: 'pl-proposition-b' });
  root.id = 'player-shell';
  document.body.append(root);
  applyClimateVisualContext(root, state.climateVisualContext);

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
  // Only the lenses the page has registered get a button; once a module is there, its button is too.
  const lensButtons = state.lenses.map(({ index, name }) => {
    const b = button('pl-lens', name);
    b.setAttribute('aria-pressed', 'false');
    b.addEventListener('click', () => state.chooseLens(index));
    lensRow.append(b);
    return [index, b];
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
    onTarget: (k, v) => state.setTarget(k, v),
    currentTarget: (k) => state.targetOf(k),
  }));
  const beatSection = buildBeatSection({
    onBeat: (beat) => state.setAtOnce('beat', beat),
    onMode: (mode) => state.setAtOnce('beatMode', mode),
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

  const received = buildReceivedPanel({ library: state.library, onOpen: (entry) => state.openReceived(entry), onChooseFile: () => state.chooseFile() });
  openButton.addEventListener('click', () => state.chooseFile());
  root.append(head, stage, received.root);

  // Remeasure the moved canvas whenever the observation area changes size.
  const remeasure = () => requestAnimationFrame(() => requestAnimationFrame(() => window.dispatchEvent(new Event('resize'))));
  if (typeof ResizeObserver === 'function') new ResizeObserver(remeasure).observe(visual);
  remeasure();

  const renderDay = (day) => {
    document.body.classList.toggle('daylight', day);
    dayButton.textContent = day ? 'NIGHT' : 'DAY';
    dayButton.setAttribute('aria-pressed', String(day));
  };

  state.connect({
    climate: (context) => { applyClimateVisualContext(root, context); },
    status: (text, tone) => {
      status.textContent = text;
      status.dataset.tone = tone;
    },
    fieldWord: (word) => {
      fieldWord.textContent = word;
      fieldWord.dataset.word = word;
    },
    listening: (values) => {
      for (const f of faders) f.render(values);
      beatSection.render(values);
    },
    lens: (index, label) => {
      lensLabel.textContent = label;
      for (const [i, b] of lensButtons) {
        b.classList.toggle('chosen', i === index);
        b.setAttribute('aria-pressed', String(i === index));
      }
    },
    clock: (text) => { clock.textContent = text; },
    playing: (on) => {
      engageButton.textContent = on ? 'STANDBY' : 'ENGAGE';
      visual.classList.toggle('lit', on);
    },
    startable: (on) => {
      engageButton.disabled = !on;
      restartButton.disabled = !on;
    },
    present: (p) => {
      title.textContent = p.title;
      delete title.dataset.kind;
      title.dataset.length = titleLength(p.title);
      title.removeAttribute('title');
      author.textContent = p.author;
      credit.textContent = p.credit;
      eyebrow.textContent = p.series;
      eyebrow.hidden = !p.series;
      description.textContent = p.description;
      description.hidden = !p.description;
      description.scrollTop = 0;
      // A description that scrolls can be reached and scrolled from the keyboard too.
      requestAnimationFrame(() => {
        if (description.scrollHeight > description.clientHeight + 1) description.tabIndex = 0;
        else description.removeAttribute('tabindex');
      });
      artwork.hidden = !p.artwork;
      if (p.artwork) artwork.src = p.artwork; else artwork.removeAttribute('src');
      provenance.textContent = p.provenance;
      openButton.hidden = true;
    },
    refused: (filename) => {
      credit.textContent = 'No Edition open';
      // A file name is no title: set smaller, on one line, whole in the tooltip.
      title.textContent = filename || 'Could not open';
      title.dataset.kind = filename ? 'file' : 'none';
      delete title.dataset.length;
      title.title = filename || '';
      author.textContent = '';
      provenance.textContent = '';
      eyebrow.hidden = true;
      description.hidden = true;
      artwork.hidden = true;
      openButton.hidden = false;
      visual.classList.remove('lit');
    },
    received: () => received.render(),
    daylight: renderDay,
  });

  engageButton.addEventListener('click', () => state.toggleEngage());
  restartButton.addEventListener('click', () => state.restart());

  // Drops: only editions open; the platform's own handling never runs.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    const file = e.dataTransfer?.files?.[0];
    if (file && isEditionFileName(file.name)) state.openFile(file);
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
  renderDay(state.daylight);
  dayButton.addEventListener('click', () => state.toggleDaylight());

  // Start.
  received.render();
  state.start();

  return {
    openText: state.openText,
    openPath: state.openPath,
    restart: state.restart,
    get current() { return state.current; },
    get climateVisualContext() { return state.climateVisualContext; },
    get runtimeState() { return state.runtimeState; },
  };
}
