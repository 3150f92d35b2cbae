// L·09 CONSOLE: a workbench over the engine: the spectrum sculptor, the APERTURE and SPACE
// fields, the voice mixer and the analyser of what actually sounds. Every value drawn is read
// back from the engine each frame; every drag calls the engine's setters at once.
import { PIG, LENS_FONT, wash, repaint, star } from './common.js';
import { cutoffText, panText } from './readouts.js';
import { clamp } from '../util/numbers.js';

const PARTIALS = 16;
const GROW = 6;
const LOG40 = Math.log(40);
const VOICE_PIGMENTS = [PIG.amber, PIG.copper, PIG.dust];
const rect = (x, y, w, h) => ({ x, y, w, h });

// The aperture's foot holds the page's caption, truth chips and stance switch: the zones and
// their text lanes end this far above the bottom.
const CONSOLE_FOOT = 80;
const LANE = 18;

/**
 * The five zones at an aperture size (x, y, width, height in CSS pixels). Widths follow the two
 * forms; heights keep the forms' proportions but shrink, never overlap, so every title, readout
 * and the foot line keeps a lane of its own above the aperture's foot.
 */
export function consoleLayout(w, h) {
  const m = 40;
  const narrow = w < 760;
  const half = (w - 3 * m) / 2;
  const colW = half;
  // Groups top to bottom: [zone height share, first lane above]; each has a lane below it too.
  const shares = narrow ? [0.24, 0.16, 0.12, 0.13] : [0.40, 0.14, 0.14];
  const first = narrow ? 18 : 24;
  const bottom = Math.max(m + first + 4 * LANE, h - CONSOLE_FOOT);
  const lanes = first + LANE + (shares.length - 1) * 2 * LANE;
  const room = Math.max(0, bottom - m - lanes);
  const want = shares.reduce((a, b) => a + b, 0) * h;
  const scale = Math.min(1, room / want);
  const gap = (room - want * scale) / shares.length;
  const hs = shares.map((f) => f * h * scale);
  const ys = [];
  let y = m + first;
  for (let i = 0; i < hs.length; i++) {
    ys.push(y);
    y += hs[i] + LANE + gap + LANE;
  }
  if (narrow) {
    return {
      sculptor: rect(m, ys[0], w - 2 * m, hs[0]),
      aperture: rect(m, ys[1], half, hs[1]),
      space: rect(2 * m + half, ys[1], half, hs[1]),
      mixer: rect(m, ys[2], w - 2 * m, hs[2]),
      analyser: rect(m, ys[3], w - 2 * m, hs[3]),
    };
  }
  return {
    sculptor: rect(m, ys[0], colW, hs[0]),
    aperture: rect(2 * m + colW, ys[0], 0.46 * colW, hs[0]),
    space: rect(2 * m + 1.54 * colW, ys[0], 0.46 * colW, hs[0]),
    mixer: rect(m, ys[1], w - 2 * m, hs[1]),
    analyser: rect(m, ys[2], w - 2 * m, hs[2]),
  };
}

const inside = (z, x, y, grow = GROW) => x >= z.x - grow && x <= z.x + z.w + grow && y >= z.y - grow && y <= z.y + z.h + grow;

/** The partial under a point of the sculptor and the value the point gives it. */
export function sculptAt(z, x, y) {
  return {
    i: clamp(Math.floor((x - z.x) / (z.w / PARTIALS)), 0, PARTIALS - 1),
    v: clamp(1 - (y - z.y) / z.h),
  };
}

/** The APERTURE field at a point: cutoff 200…8000 Hz across (logarithmic), drive 1…2.5 up. */
export function apertureAt(z, x, y) {
  const xv = clamp((x - z.x) / z.w);
  const yv = clamp(1 - (y - z.y) / z.h);
  return { cutoff: Math.round(200 * 40 ** xv), drive: 1 + 1.5 * yv };
}

/** Where the APERTURE cross sits for a cutoff and drive (0…1 each, y upward). */
export function apertureXY(cutoff, drive) {
  return { x: clamp(Math.log(cutoff / 200) / LOG40), y: clamp((drive - 1) / 1.5) };
}

/** The SPACE field at a point: chamber 0…1 across, echo 0…0.6 up. */
export function spaceAt(z, x, y) {
  return { chamber: clamp((x - z.x) / z.w), echo: 0.6 * clamp(1 - (y - z.y) / z.h) };
}

/** The mixer at a point: pan −1…1 across, level 0…1 up. */
export function mixerAt(z, x, y) {
  return { pan: clamp(2 * (x - z.x) / z.w - 1, -1, 1), level: clamp(1 - (y - z.y - 5) / (z.h - 10)) };
}

/** Where voice k's star sits in the mixer. */
export function mixerStar(z, voice) {
  return { x: z.x + (voice.pan + 1) / 2 * z.w, y: z.y + (1 - voice.level) * (z.h - 10) + 5 };
}

export const voiceReadout = (v) => `${v.id} ${v.on ? '' : '·muted '}${panText(v.pan)} ${v.level.toFixed(2)}`;

function frame(ctx, z, a) {
  ctx.strokeStyle = wash(PIG.ash, a);
  ctx.lineWidth = 1;
  ctx.strokeRect(z.x, z.y, z.w, z.h);
}

export function createConsoleLens() {
  let audio = null;
  let onVoicesChanged = null;
  let zones = null;
  let grab = null;
  let last = null;

  function drawSculptor(ctx, z) {
    ctx.fillStyle = wash(PIG.ivoryDim, 0.7);
    ctx.fillText('SPECTRUM SCULPTOR · SCP', z.x, z.y - 10);
    frame(ctx, z, 0.25);
    const bw = z.w / PARTIALS;
    const sculpt = Array.isArray(audio.sculpt) ? audio.sculpt : [];
    for (let i = 0; i < PARTIALS; i++) {
      const v = clamp(Number.isFinite(sculpt[i]) ? sculpt[i] : 0);
      const hgt = v * (z.h - 8);
      const bottom = z.y + z.h - 4;
      const left = z.x + i * bw;
      ctx.fillStyle = wash(PIG.amber, 0.16 + 0.4 * v);
      ctx.fillRect(left + 0.32 * bw, bottom - hgt, 0.36 * bw, hgt);
      ctx.strokeStyle = wash(PIG.ivory, 0.5 + 0.3 * v);
      ctx.beginPath();
      ctx.moveTo(left + 0.25 * bw, bottom - hgt);
      ctx.lineTo(left + 0.75 * bw, bottom - hgt);
      ctx.stroke();
      ctx.fillStyle = wash(PIG.ash, i % 4 === 0 ? 0.55 : 0.25);
      ctx.fillText(String(i + 1), left + 0.5 * bw - 3, z.y + z.h + 12);
    }
  }

  function drawField(ctx, z, title, xv, yv, readout) {
    ctx.fillStyle = wash(PIG.ivoryDim, 0.7);
    ctx.fillText(title, z.x, z.y - 10);
    frame(ctx, z, 0.25);
    ctx.strokeStyle = wash(PIG.ash, 0.10);
    ctx.beginPath();
    for (const q of [0.25, 0.5, 0.75]) {
      ctx.moveTo(z.x + q * z.w, z.y);
      ctx.lineTo(z.x + q * z.w, z.y + z.h);
      ctx.moveTo(z.x, z.y + q * z.h);
      ctx.lineTo(z.x + z.w, z.y + q * z.h);
    }
    ctx.stroke();
    const px = z.x + clamp(xv) * z.w;
    const py = z.y + (1 - clamp(yv)) * z.h;
    ctx.strokeStyle = wash(PIG.dust, 0.8);
    ctx.beginPath();
    ctx.moveTo(px - 6, py);
    ctx.lineTo(px + 6, py);
    ctx.moveTo(px, py - 6);
    ctx.lineTo(px, py + 6);
    ctx.stroke();
    ctx.fillStyle = wash(PIG.ivory, 0.55);
    ctx.fillText(readout, z.x, z.y + z.h + 14);
  }

  function drawMixer(ctx, z) {
    ctx.fillStyle = wash(PIG.ivoryDim, 0.7);
    ctx.fillText('MIX · THE VOICES IN THE FIELD · pan ↔ · level ↕', z.x, z.y - 8);
    frame(ctx, z, 0.25);
    ctx.strokeStyle = wash(PIG.ash, 0.12);
    ctx.beginPath();
    ctx.moveTo(z.x + z.w / 2, z.y);
    ctx.lineTo(z.x + z.w / 2, z.y + z.h);
    ctx.stroke();
    ctx.fillStyle = wash(PIG.ash, 0.4);
    ctx.fillText('L', z.x + 4, z.y + z.h - 4);
    ctx.fillText('R', z.x + z.w - 10, z.y + z.h - 4);
    audio.voices.forEach((v, k) => {
      const p = mixerStar(z, v);
      star(ctx, p.x, p.y, 4, VOICE_PIGMENTS[k % 3], v.on ? 0.45 + 0.4 * v.level : 0.12);
      ctx.fillStyle = v.on ? wash(PIG.ivory, 0.6) : wash(PIG.ash, 0.3);
      ctx.fillText(v.id, p.x + 7, p.y + 3);
    });
    ctx.fillStyle = wash(PIG.ivory, 0.45);
    ctx.fillText(audio.voices.map(voiceReadout).join('   ·   '), z.x, z.y + z.h + 14);
  }

  function drawAnalyser(ctx, z) {
    ctx.fillStyle = wash(PIG.ivoryDim, 0.7);
    ctx.fillText('ANALYSER · WHAT ACTUALLY SOUNDS', z.x, z.y - 8);
    frame(ctx, z, 0.2);
    const spectrum = typeof audio.getSpectrum === 'function' ? audio.getSpectrum() : null;
    if (!spectrum || spectrum.length < 2) {
      ctx.fillStyle = wash(PIG.ash, 0.5);
      ctx.fillText('STANDBY — ENGAGE to measure', z.x + 10, z.y + z.h / 2);
      return;
    }
    const n = Math.min(320, spectrum.length);
    ctx.strokeStyle = wash(PIG.copper, 0.75);
    ctx.beginPath();
    for (let i = 0; i < n; i++) {
      const x = z.x + (i / 319) * z.w;
      const y = z.y + z.h - (spectrum[i] / 255) * (z.h - 4) - 2;
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    }
    ctx.stroke();
  }

  // A drag across the sculptor sets every column it passes, not only the ones it lands on.
  function applySculpt(z, x, y) {
    const { i, v } = sculptAt(z, x, y);
    const partials = Array.from({ length: PARTIALS }, (_, k) => (Number.isFinite(audio.sculpt?.[k]) ? audio.sculpt[k] : 0));
    if (last && last.i !== i) {
      const step = i > last.i ? 1 : -1;
      for (let k = last.i + step; k !== i; k += step) partials[k] = last.v + (v - last.v) * ((k - last.i) / (i - last.i));
    }
    partials[i] = v;
    last = { i, v };
    audio.setSculpt(partials);
  }

  function apply(x, y) {
    const z = zones[grab.zone];
    if (grab.zone === 'sculptor') applySculpt(z, x, y);
    else if (grab.zone === 'aperture') {
      const { cutoff, drive } = apertureAt(z, x, y);
      audio.setCutoff(cutoff);
      audio.setDrive(drive);
    } else if (grab.zone === 'space') {
      const { chamber, echo } = spaceAt(z, x, y);
      audio.setChamber(chamber);
      audio.setEcho(echo);
    } else {
      audio.setVoice(grab.voice, mixerAt(z, x, y));
      if (onVoicesChanged) onVoicesChanged();
    }
  }

  return {
    id: 'L·09',
    name: 'CONSOLE',
    measure: 'shaping the field directly',
    provenance: 'physics',
    get grab() { return grab; },
    bind(engine, voicesChanged) {
      audio = engine || null;
      onVoicesChanged = typeof voicesChanged === 'function' ? voicesChanged : null;
    },
    init() {},
    render(ctx, w, h) {
      repaint(ctx, w, h);
      if (!audio) return;
      zones = consoleLayout(w, h);
      ctx.font = LENS_FONT;
      drawSculptor(ctx, zones.sculptor);
      const a = apertureXY(audio.cutoff, audio.drive);
      drawField(ctx, zones.aperture, 'APERTURE · cutoff ↔ · drive ↕', a.x, a.y, `${cutoffText(audio.cutoff)} Hz · ${audio.drive.toFixed(2)}`);
      drawField(ctx, zones.space, 'SPACE · chamber ↔ · echo ↕', audio.chamber, audio.echo / 0.6,
        `CH ${audio.chamber.toFixed(2)} · EC ${audio.echo.toFixed(2)}`);
      drawMixer(ctx, zones.mixer);
      drawAnalyser(ctx, zones.analyser);
      ctx.fillStyle = wash(PIG.ash, 0.5);
      ctx.fillText('draw with the hand · select SCP as a VOICE or OSC waveform to hear it', zones.sculptor.x, zones.analyser.y + zones.analyser.h + 14);
    },
    onPointer(type, x, y, w, h) {
      if (!audio) return false;
      if (!zones) zones = consoleLayout(w, h);
      if (type === 'up') {
        grab = null;
        last = null;
        return true;
      }
      if (type === 'down') {
        grab = null;
        last = null;
        for (const zone of ['sculptor', 'aperture', 'space']) {
          if (inside(zones[zone], x, y)) {
            grab = { zone };
            break;
          }
        }
        if (!grab && inside(zones.mixer, x, y)) {
          let best = -1;
          let bestD = Infinity;
          audio.voices.forEach((v, k) => {
            const p = mixerStar(zones.mixer, v);
            const d = Math.hypot(p.x - x, p.y - y);
            if (d < bestD) {
              bestD = d;
              best = k;
            }
          });
          if (best >= 0) grab = { zone: 'mixer', voice: best };
        }
        if (!grab) return false;
      }
      if (!grab) return false;
      apply(x, y);
      return true;
    },
  };
}

export const CONSOLE = createConsoleLens();
