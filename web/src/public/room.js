// The Listening Room: one row per excerpt with a glyph seeded from its id; one excerpt sounds at
// a time. No page places it today.
import { fnv1a32, mulberry32 } from '../util/seeded.js';
import { LISTENING } from './content.js';
import { el } from '../util/element.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

/** Bar heights (0..1) of an excerpt's glyph, fixed by its id. */
export function glyphBars(id, count = 16) {
  const draw = mulberry32(fnv1a32(String(id)));
  return Array.from({ length: count }, () => 0.2 + 0.8 * draw());
}

function glyph(doc, id) {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 32 12');
  svg.setAttribute('width', '64');
  svg.setAttribute('height', '24');
  svg.setAttribute('aria-hidden', 'true');
  glyphBars(id).forEach((h, i) => {
    const bar = doc.createElementNS(SVG_NS, 'rect');
    bar.setAttribute('x', String(i * 2));
    bar.setAttribute('y', (12 - h * 12).toFixed(2));
    bar.setAttribute('width', '1.2');
    bar.setAttribute('height', (h * 12).toFixed(2));
    bar.setAttribute('fill', 'currentColor');
    svg.append(bar);
  });
  return svg;
}

/** One sounding excerpt at a time: starting one stops the other. */
export class ListeningRoom {
  constructor({ makeAudio, onListening = null } = {}) {
    this.makeAudio = makeAudio;
    this.onListening = typeof onListening === 'function' ? onListening : null;
    this.current = null;
    this.audio = null;
  }

  toggle(excerpt) {
    if (this.current === excerpt.id) return this.stop();
    this.stop();
    this.audio = this.makeAudio(excerpt);
    this.current = excerpt.id;
    const played = this.audio.play?.();
    if (played && typeof played.catch === 'function') played.catch(() => this.stop());
    this.onListening?.(excerpt.id);
    return excerpt.id;
  }

  stop() {
    if (this.audio) {
      this.audio.pause?.();
      this.audio = null;
    }
    const was = this.current;
    this.current = null;
    if (was) this.onListening?.(null);
    return null;
  }
}

export function renderListeningRoom(doc, { onListening = null, excerpts = LISTENING.excerpts } = {}) {
  const section = el(doc, 'div', { className: 'listening' });
  section.append(el(doc, 'p', { className: 'eyebrow' }, LISTENING.heading), el(doc, 'p', { className: 'body' }, LISTENING.line));
  const room = new ListeningRoom({
    onListening,
    makeAudio(excerpt) {
      const audio = doc.createElement('audio');
      const ogg = audio.canPlayType?.('audio/ogg') ? `${excerpt.src}.ogg` : `${excerpt.src}.mp3`;
      audio.src = ogg;
      return audio;
    },
  });
  const buttons = [];
  for (const excerpt of excerpts) {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'listening-row';
    button.setAttribute('aria-pressed', 'false');
    const title = doc.createElement('span');
    title.textContent = excerpt.title;
    const origin = doc.createElement('span');
    origin.className = 'note';
    origin.textContent = LISTENING.origin;
    button.append(glyph(doc, excerpt.id), title, origin);
    button.addEventListener('click', () => {
      const playing = room.toggle(excerpt);
      for (const b of buttons) b.setAttribute('aria-pressed', String(b === button && playing === excerpt.id));
    });
    buttons.push(button);
    section.append(button);
  }
  return section;
}
