// The CHAIN page's TIMBRE section.
import { CHAMBERS } from '../../audio/chamber/chamber.js';
import { quietly } from './dom.js';
import { cutoffAt, cutoffPosition, cutoffText, echoLit } from './bench-math.js';

const ECHO_TIMES = Object.freeze([250, 375, 500]);

export function buildTimbre(c, body) {
  const { button, grid, lit, slider, note } = c.kit;
  const { audio } = c;
  const row = (label, min, max, value, send, show) => {
    const s = slider(label, { min, max, value, onInput: (v) => s.show(show(send(v))) });
    s.show(show(null));
    return s.row;
  };
  const fixed = (n, d) => Number(n).toFixed(d);
  const rows = [
    row('UNISON', 0, 20, Math.round(audio.detune), (v) => { audio.setDetune(v); return v; }, (v) => `${Math.round(v === null ? audio.detune : v)}¢`),
    row('DRIVE', 100, 250, Math.round(audio.drive * 100), (v) => c.send('chain', 'drive', v / 100), () => fixed(audio.drive, 2)),
    row('CUTOFF', 0, 100, Math.round(cutoffPosition(audio.cutoff)), (v) => c.send('chain', 'filterHz', cutoffAt(v)), () => cutoffText(audio.cutoff)),
    row('RES', 5, 100, Math.round(audio.resonance * 10), (v) => c.send('chain', 'q', v / 10), () => fixed(audio.resonance, 1)),
    row('CHAMBER', 0, 100, Math.round(audio.chamber * 100), (v) => c.send('chain', 'chamberWet', v / 100), () => fixed(audio.chamber, 2)),
    row('SHIMMER', 0, 100, Math.round(audio.shimmer * 100), (v) => { audio.setShimmer(v / 100); }, () => fixed(audio.shimmer, 2)),
  ];
  const rooms = CHAMBERS.map((room) => {
    const b = button(room.label);
    b.addEventListener('click', () => {
      quietly(() => audio.setChamberIR(room.id));
      for (const x of rooms) lit(x.b, x.id === room.id);
    });
    return { b, id: room.id };
  });
  for (const x of rooms) lit(x.b, x.id === audio.chamberIR);
  const echo = row('ECHO', 0, 60, Math.round(audio.echo * 100), (v) => c.send('chain', 'echo', v / 100), () => fixed(audio.echo, 2));
  const times = ECHO_TIMES.map((ms) => {
    const b = button(`${ms} MS`);
    b.addEventListener('click', () => {
      audio.setEchoTime(ms / 1000);
      for (const x of times) lit(x.b, x.ms === ms);
    });
    return { b, ms };
  });
  for (const x of times) lit(x.b, echoLit(audio.echoTime, x.ms));
  body.append(...rows, grid('bench-grid-3', rooms.map((x) => x.b)), echo, grid('bench-grid-3', times.map((x) => x.b)), note('the aperture follows breath — inhale opens it'));
}
