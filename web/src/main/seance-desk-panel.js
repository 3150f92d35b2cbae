// The séance desk's own controls in the control rail: protocol, duration, READ ROOM, BEGIN or
// END SÉANCE, the reading line and the running séance's readout, and the STATE ENGINE row
// with ADAPTIVE when the page has no other place for it. Built with textContent only.
import { PROTOCOLS } from '../engine/seance.js';
import { SEANCE_MINUTES } from './recipe.js';

export const READ_TIP = 'the camera measures the operator and the room — the séance is seeded by it';

/** Builds the controls into `root`; returns {sync(), tick()}. */
export function mountSeancePanel(root, ctl, doc = root.ownerDocument) {
  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button = (text, cls, onClick) => {
    const b = el('button', cls, text);
    b.type = 'button';
    b.addEventListener('click', onClick);
    return b;
  };
  root.replaceChildren();
  root.classList.add('seance-desk');
  const head = el('div', 'sd-head', 'SÉANCE');
  const protocols = el('div', 'sd-row sd-protocols');
  const protocolButtons = PROTOCOLS.map((p) => {
    const b = button(p.name, 'sd-btn', () => ctl.setProtocol(p.id));
    b.title = p.note;
    b.dataset.protocol = p.id;
    protocols.append(b);
    return b;
  });
  const note = el('div', 'sd-note');
  const durations = el('div', 'sd-row sd-minutes');
  const minuteButtons = SEANCE_MINUTES.map((m) => {
    const b = button(`${m} MIN`, 'sd-btn', () => ctl.setMinutes(m));
    b.dataset.minutes = String(m);
    durations.append(b);
    return b;
  });
  const actions = el('div', 'sd-row sd-actions');
  const read = button('READ ROOM', 'sd-btn', () => { ctl.takeReading(); });
  read.id = 'seance-read';
  read.title = READ_TIP;
  const begin = button('BEGIN', 'sd-btn sd-begin', () => ctl.toggle());
  begin.id = 'seance-toggle';
  actions.append(read, begin);
  const line = el('div', 'sd-line');
  line.id = 'seance-reading';
  const readout = el('div', 'sd-readout', '—');
  readout.id = 'seance-status';
  root.append(head, protocols, note, durations, actions, line, readout);

  if (!doc.getElementById('adaptive')) {
    const row = el('div', 'sd-row sd-state');
    row.append(el('span', 'sd-key', 'STATE ENGINE'));
    const adaptive = el('button', 'sd-btn', 'ADAPTIVE · OFF');
    adaptive.type = 'button';
    adaptive.id = 'adaptive';
    adaptive.title = 'the state engine reads the camera and the field — adaptive steers the room, research only observes';
    row.append(adaptive);
    root.append(row);
  }

  // A recipe, a catalogue séance or the bench may change the desk: the tick notices.
  let shown = null;
  let seen = null;
  function tick() {
    const text = ctl.engine.status() ?? '—';
    const { protocolId, minutes, vector } = ctl.state;
    if (text === shown && seen && seen[0] === protocolId && seen[1] === minutes && seen[2] === vector) return;
    sync();
  }

  function sync() {
    const { protocolId, minutes } = ctl.state;
    for (const b of protocolButtons) b.classList.toggle('active', b.dataset.protocol === protocolId);
    for (const b of minuteButtons) b.classList.toggle('active', Number(b.dataset.minutes) === minutes);
    const p = PROTOCOLS.find((x) => x.id === protocolId) || PROTOCOLS[0];
    note.textContent = p.note;
    const running = ctl.engine.active;
    begin.textContent = running ? 'END SÉANCE' : 'BEGIN';
    begin.classList.toggle('running', running);
    line.textContent = ctl.readingLine();
    seen = [protocolId, minutes, ctl.state.vector];
    const status = ctl.engine.status() ?? '—';
    if (status !== shown) {
      shown = status;
      readout.textContent = status;
    }
  }

  sync();
  return { sync, tick };
}
