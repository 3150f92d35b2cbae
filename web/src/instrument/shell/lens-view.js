// The lens view: which lens shows, the cross-fade to the next one, the lens rail, the caption
// and truth footer, and the pokes that pointer, chords and keys leave on the aperture.
import { LENS_SLOTS, HIDDEN_LENS, ORBITAL_INDEX } from './lens-registry.js';
import { initialView, switchView, stepFade, fading } from './crossfade.js';
import { provenanceTier } from '../../catalogue/provenance.js';
import { el } from '../../util/element.js';

const POKE_LIFE = 2.5;

const frac = (x) => x - Math.floor(x);

/** Where a chord's poke lands: spread over the middle of the aperture, a fixed place per chord index. */
export function chordPokeAt(index, { W, H }) {
  return { x: W * (0.30 + 0.40 * frac(index * 0.37 + 0.13)), y: H * (0.30 + 0.40 * frac(index * 0.61 + 0.29)) };
}

// parts: the page's late parts ({footer, depthRows}), read when needed.
export function createLensView({ doc, lenses, aperture, parts, guard }) {
  const $ = (id) => doc.getElementById(id);
  let view = initialView();
  const pokes = [];

  // The truth footer sits clear of the caption, however many lines a long measure takes.
  function clearFooter() {
    const caption = $('lens-caption');
    if (!parts.footer || !caption) return;
    const frame = $('aperture-frame').getBoundingClientRect();
    const top = caption.getBoundingClientRect().top;
    const needed = frame.bottom - top + 3;
    parts.footer.el.style.bottom = needed > 52 ? `${Math.round(needed)}px` : '';
  }

  function showCaption(lens) {
    $('lens-caption-id').textContent = lens.id;
    $('lens-caption-name').textContent = lens.name;
    const tier = provenanceTier(lens.provenance);
    $('lens-caption-measure').textContent = tier ? `${lens.measure} · ${tier.tag}` : lens.measure;
    $('lens-caption-observed').hidden = typeof lens.onPointer === 'function';
    clearFooter();
  }

  function lightRail() {
    for (const b of doc.querySelectorAll('#lens-list .lens-item')) {
      const on = Number(b.dataset.index) === view.active;
      b.classList.toggle('active', on);
      // What assistive technology is told follows the class: the current lens of the rail.
      if (on) b.setAttribute('aria-current', 'true'); else b.removeAttribute('aria-current');
    }
  }

  /** Switches the active lens (0 to 12); the same lens again shows its alternate form. */
  function setLens(index) {
    const lens = lenses[index];
    if (!lens) return;
    if (index === view.active) {
      if (typeof lens.alternate === 'function') guard('lens alternate', () => lens.alternate());
      return;
    }
    const old = lenses[view.active];
    if (old && typeof old.deactivate === 'function') guard('lens deactivate', () => old.deactivate());
    view = switchView(view, index);
    lightRail();
    showCaption(lens);
    if (parts.footer) parts.footer.set(lens.id);
    const polarity = $('polarity-panel');
    if (polarity) polarity.hidden = index !== ORBITAL_INDEX;
    if (parts.depthRows && parts.depthRows.setContext) guard('depth rows', () => parts.depthRows.setContext(lens, lens.instrumentContext));
  }

  function buildRail() {
    const list = $('lens-list');
    if (!list) return;
    LENS_SLOTS.forEach((slot, index) => {
      const lens = lenses[index];
      if (!lens || !slot.rail || index === HIDDEN_LENS) return;
      const b = el(doc, 'button', {
        type: 'button', className: slot.railClass ? `lens-item ${slot.railClass}` : 'lens-item', 'data-index': String(index),
      });
      b.append(el(doc, 'span', { className: 'li-id' }, lens.id), el(doc, 'span', { className: 'li-name' }, lens.name));
      b.addEventListener('click', () => setLens(index));
      list.appendChild(b);
    });
    lightRail();
  }

  // The caption and footer of the lens the page opens on.
  function showOpening() {
    const lens = lenses[view.active];
    if (lens) {
      showCaption(lens);
      parts.footer.set(lens.id);
    }
  }

  function step(dt) {
    for (let i = pokes.length - 1; i >= 0; i--) {
      pokes[i].age += dt;
      if (pokes[i].age > POKE_LIFE) pokes.splice(i, 1);
    }
    view.fade = stepFade(view.fade, dt);
  }

  // The lens (and the one fading out) drawn and composited into the aperture.
  function render(state) {
    aperture.render(view.active, lenses[view.active], state);
    if (fading(view)) aperture.render(view.previous, lenses[view.previous], state);
    aperture.composite(view.active, view.previous, view.fade);
    if (fading(view)) aperture.labels(view.previous, lenses[view.previous], 1 - view.fade);
    aperture.labels(view.active, lenses[view.active], view.fade);
    aperture.keepOnly(view.active, fading(view) ? view.previous : -1);
  }

  return {
    get active() { return view.active; },
    get lens() { return lenses[view.active]; },
    pokes,
    addPoke: (x, y) => pokes.push({ x, y, age: 0 }),
    addChordPoke(index) {
      const { x, y } = chordPokeAt(index, aperture.geo);
      pokes.push({ x, y, age: 0 });
    },
    setLens, showCaption, clearFooter, buildRail, showOpening, step, render,
  };
}
