// L·12 SPATIAL: every sounding voice placed around the listener's head: azimuth from its pan,
// nearness from its loudness, the room and the echo around it. Dragging a bank voice sets its
// pan; dragging an outer suite tone sets the suite's spread.
import { PIG, LENS_FONT, wash, dissolve, star, breathOf, footNotes } from './common.js';
import { hzText, panText } from './readouts.js';
import { clamp } from '../util/numbers.js';

const GRAB_PX = 26;
const SIXTY = Math.PI / 3;
const round2 = (v) => Math.round(v * 100) / 100;

/** A source's place around the head: azimuth ±60° from the pan, louder is nearer. */
export function headPlacement(cx, cy, R, pan, level) {
  const az = clamp(Number.isFinite(pan) ? pan : 0, -1, 1) * SIXTY;
  const d = R * (0.18 + 0.82 * (1 - Math.min(1, 1.5 * Math.max(0, level || 0))) ** 0.8);
  return { x: cx + Math.sin(az) * d, y: cy - Math.cos(az) * d, d };
}

/** The pan a drag to x gives a spot at distance d from the head (inverse of the placement). */
export function panFromDrag(cx, x, d) {
  const u = clamp((x - cx) / Math.max(40, d), -1, 1);
  return round2(clamp(Math.asin(u) / SIXTY, -1, 1));
}

/** The suite's spread a pan of chord tone i asks for; null for the middle tone. */
export function spreadFromPan(i, pan) {
  const c = (2 * i) / 4 - 1;
  if (Math.abs(c) <= 0.1) return null;
  return round2(clamp(pan / c, 0, 1));
}

/** The sources of a frame: bank voices that are on, suite chord tones, then played notes. */
export function spatialSources(audio, state) {
  const t = Number.isFinite(state.t) ? state.t : 0;
  const voices = Array.isArray(state.voices) ? state.voices : [];
  const duck = audio.suiteActive ? 0.3 : 1;
  const out = [];
  audio.voices.forEach((v, i) => {
    if (!v.on) return;
    const drift = i > 0 ? 0.14 * Math.sin(2 * Math.PI * t * (0.27 + 0.037 * i)) : 0;
    out.push({ kind: 'bank', index: i, key: `bank:${i}`, freq: v.freq, level: v.level * duck, pan: v.pan + drift, setPan: v.pan, color: i === 0 ? PIG.amber : PIG.copper });
  });
  const bankOn = out.length;
  const suite = Array.isArray(audio.suiteFreqs) ? audio.suiteFreqs : [];
  suite.forEach((freq, i) => {
    const sv = voices[bankOn + i];
    out.push({ kind: 'suite', index: i, key: `suite:${i}`, freq, level: sv && Number.isFinite(sv.level) ? sv.level : 0.2, pan: audio.suiteSpread * ((2 * i) / 4 - 1), color: PIG.dust });
  });
  for (let p = bankOn + suite.length; p < voices.length; p++) {
    const v = voices[p];
    if (!v || !Number.isFinite(v.freq)) continue;
    out.push({ kind: 'note', index: p, key: `note:${p}`, freq: v.freq, level: Number.isFinite(v.level) ? v.level : 0.3, pan: 0, color: PIG.sage });
  }
  return out;
}

export function createSpatialLens() {
  let audio = null;
  const smoothed = new Map();
  let geo = null;
  let spots = [];
  let grabbed = null;
  // The texts of the last frame. The page draws them over the composite (`drawLabels`): drawn
  // into the dissolving layer, a number that moves or changes would leave a stack of ghosts.
  let labels = [];
  let size = null;
  const label = (text, x, y, color, align = 'left') => labels.push({ text, x, y, color, align });

  function room(ctx, w, h) {
    const chamber = audio.chamber;
    if (!(chamber > 0.01)) return;
    const ink = 0.04 + 0.22 * chamber;
    const rw = w - 32;
    const rh = h - 52;
    ctx.lineWidth = 1;
    ctx.strokeStyle = wash(PIG.smoke, ink);
    ctx.strokeRect(16, 16, rw, rh);
    const color = wash(PIG.smoke, Math.min(0.6, ink + 0.18));
    const ir = typeof audio.chamberIR === 'string' && audio.chamberIR ? audio.chamberIR.toUpperCase() : 'SYNTH';
    const top = `${ir} ROOM · WET ${chamber.toFixed(2)}`;
    if (ctx.measureText(top).width < rw - 20) label(top, 16 + rw - 10, 16 + 14, color, 'right');
    if (audio.echo > 0.01) {
      const echo = `ECHO ${audio.echo.toFixed(2)} · ${Math.round(audio.echoTime * 1000)} MS`;
      if (ctx.measureText(echo).width < rw - 20) label(echo, 16 + rw - 10, 16 + rh - 8, color, 'right');
    }
  }

  function head(ctx, cx, cy, R, breath) {
    ctx.lineWidth = 1;
    [0.08, 0.06, 0.04].forEach((a, k) => {
      ctx.strokeStyle = wash(PIG.ash, a);
      ctx.beginPath();
      ctx.arc(cx, cy, Math.max(0, R * (k + 1) / 3 + 2.5 * breath), 0, 2 * Math.PI);
      ctx.stroke();
    });
    ctx.strokeStyle = wash(PIG.ash, 0.22);
    ctx.beginPath();
    ctx.moveTo(cx - R, cy);
    ctx.lineTo(cx + R, cy);
    ctx.stroke();
    label('L', cx - R - 8, cy + 3, wash(PIG.ash, 0.55), 'right');
    label('R', cx + R + 8, cy + 3, wash(PIG.ash, 0.55));
    label('FRONT', cx, cy - R - 2.5 * breath - 10, wash(PIG.ash, 0.3), 'center');
    ctx.strokeStyle = wash(PIG.ivory, 0.25);
    ctx.beginPath();
    ctx.arc(cx, cy, 9, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.strokeStyle = wash(PIG.ivory, 0.35);
    ctx.beginPath();
    ctx.moveTo(cx, cy - 9);
    ctx.lineTo(cx, cy - 14);
    ctx.moveTo(cx - 12, cy - 3);
    ctx.lineTo(cx - 12, cy + 3);
    ctx.moveTo(cx + 12, cy - 3);
    ctx.lineTo(cx + 12, cy + 3);
    ctx.stroke();
  }

  return {
    id: 'L·12',
    name: 'SPATIAL',
    measure: 'where each voice sits around the head',
    provenance: 'physics',
    get spots() { return spots; },
    get grabbed() { return grabbed; },
    bind(engine) {
      audio = engine || null;
    },
    init() {},
    render(ctx, w, h, state) {
      labels = [];
      size = null;
      if (!audio) return;
      size = { w, h };
      dissolve(ctx, w, h, 0.13);
      const amp = Number.isFinite(state.amp) ? state.amp : 0;
      const t = Number.isFinite(state.t) ? state.t : 0;
      const breath = breathOf(state);
      const cx = w / 2;
      const cy = 0.60 * h;
      const R = Math.min(0.44 * w, 0.46 * h);
      const glow = Math.min(1, 2.8 * amp);
      geo = { cx, cy, R };
      ctx.font = LENS_FONT;
      room(ctx, w, h);
      head(ctx, cx, cy, R, breath);
      const sources = spatialSources(audio, state);
      const labelled = sources.length <= 8;
      const echoOn = audio.echo > 0.01;
      spots = [];
      for (const s of sources) {
        const target = headPlacement(cx, cy, R, s.pan, s.level);
        let pos = smoothed.get(s.key);
        if (!pos) {
          pos = { x: target.x, y: target.y };
          smoothed.set(s.key, pos);
        }
        pos.x += (target.x - pos.x) * 0.12;
        pos.y += (target.y - pos.y) * 0.12;
        const y = pos.y + 1.2 * Math.sin(2 * Math.PI * t * (0.4 + (s.freq / 136.10) * 0.6));
        const near = Math.min(1, 1.5 * s.level);
        ctx.lineWidth = 1;
        ctx.strokeStyle = wash(s.color, 0.05 + 0.10 * near * glow);
        ctx.beginPath();
        ctx.moveTo(cx, cy);
        ctx.lineTo(pos.x, y);
        ctx.stroke();
        ctx.strokeStyle = wash(s.color, 0.30);
        ctx.beginPath();
        ctx.arc(pos.x, y, 4.5, 0, 2 * Math.PI);
        ctx.stroke();
        const size = 2.5 + 2.5 * clamp((420 - s.freq) / 380, 0, 1);
        star(ctx, pos.x, y, size, s.color, (0.25 + 0.75 * Math.min(1, 1.6 * s.level)) * glow);
        if (echoOn && s.level > 0.02) {
          const dx = pos.x - cx;
          const dy = y - cy;
          const len = Math.hypot(dx, dy) || 1;
          const step = 26 * audio.echoTime / 0.375;
          for (let k = 1; k <= 2; k++) {
            const b = (0.2 + 0.6 * near) * glow * (audio.echo / 0.6) ** 0.7 * 0.55 ** (k - 1) * 0.5;
            star(ctx, pos.x + (dx / len) * step * k, y + (dy / len) * step * k, 0.7 * size, s.color, b);
          }
        }
        if (labelled && (s.kind !== 'suite' || audio.suiteActive)) {
          const pan = s.kind === 'bank' ? s.setPan : s.pan;
          label(`${hzText(s.freq)} · ${panText(pan, 0.05, { leadingZero: false })}`, pos.x + 10, y - 8, wash(s.color, 0.35 + 0.3 * glow));
        }
        if (s.kind !== 'note') spots.push({ x: pos.x, y: pos.y, kind: s.kind, index: s.index, d: target.d });
      }
      if (audio.beat > 0 && audio.beatMode === 'binaural') {
        star(ctx, cx - R, cy, 2.5, PIG.amber, 0.35 + 0.45 * glow);
        star(ctx, cx + R, cy, 2.5, PIG.amber, 0.35 + 0.45 * glow);
        label(`Δ ${round2(audio.beat)} Hz between the ears`, cx, cy + 16, wash(PIG.amber, 0.5), 'center');
      }
      if (audio.suiteActive) label(`SPREAD ${audio.suiteSpread.toFixed(2)}`, cx, cy + 0.5 * R + 26, wash(PIG.dust, 0.55), 'center');
    },
    /** The last frame's texts, on the page's composite of this lens (its opacity already set). */
    drawLabels(ctx) {
      if (!size) return;
      ctx.font = LENS_FONT;
      for (const l of labels) {
        ctx.fillStyle = l.color;
        ctx.textAlign = l.align;
        ctx.fillText(l.text, l.x, l.y);
      }
      ctx.fillStyle = wash(PIG.ash, 0.5);
      footNotes(ctx, ['drag a voice to place it · pan and spread live in the recipe'], size.w, size.h);
      ctx.textAlign = 'left';
    },
    onPointer(type, x, y) {
      if (!audio) return false;
      if (type === 'up') {
        const had = grabbed !== null;
        grabbed = null;
        return had;
      }
      if (type === 'down') {
        grabbed = null;
        const near = (s) => Math.hypot(s.x - x, s.y - y) <= GRAB_PX;
        grabbed = spots.find((s) => s.kind === 'bank' && near(s)) || spots.find((s) => s.kind === 'suite' && near(s)) || null;
      }
      if (!grabbed || !geo) return false;
      const pan = panFromDrag(geo.cx, x, grabbed.d);
      if (grabbed.kind === 'bank') audio.setVoice(grabbed.index, { pan });
      else {
        const spread = spreadFromPan(grabbed.index, pan);
        if (spread !== null) audio.setSuiteSpread(spread);
      }
      return true;
    },
  };
}

export const SPATIAL = createSpatialLens();
