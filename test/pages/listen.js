// The listening bench: engages the live engine with buttons so a person can hear it.
import { AudioEngine } from '../../web/src/audio/audio.js';
import { mountPlayedField } from './listen-played.js';

const engine = new AudioEngine();
window.engine = engine;
const root = document.getElementById('controls');
const status = document.getElementById('status');

function group(title) {
  const fs = document.createElement('fieldset');
  const lg = document.createElement('legend');
  lg.textContent = title;
  fs.append(lg);
  root.append(fs);
  return fs;
}

function button(parent, text, onClick) {
  const b = document.createElement('button');
  b.textContent = text;
  b.addEventListener('click', () => onClick(b));
  parent.append(b);
  return b;
}

function slider(parent, text, { min, max, step, value }, onInput) {
  const label = document.createElement('label');
  const input = document.createElement('input');
  const out = document.createElement('span');
  Object.assign(input, { type: 'range', min, max, step, value });
  const show = () => { out.textContent = ` ${Number(input.value).toFixed(step < 1 ? 2 : 0)}`; };
  input.addEventListener('input', () => { onInput(Number(input.value)); show(); });
  label.append(`${text} `, input, out);
  show();
  parent.append(label);
  return input;
}

const transport = group('TRANSPORT');
button(transport, 'ENGAGE', () => { engine.engage(); status.textContent = 'PLAYING'; });
button(transport, 'STANDBY', () => { engine.standby(); status.textContent = 'STANDBY'; });
button(transport, 'BELL 196', () => engine.bell(196, 0, 0.12));
slider(transport, 'master', { min: 0, max: 1, step: 0.01, value: 1 }, (v) => engine.setMasterLevel(v));

const beat = group('BEAT');
for (const mode of ['binaural', 'monaural', 'isochronic']) button(beat, mode.toUpperCase(), () => engine.setBeatMode(mode));
slider(beat, 'beat Hz', { min: 0, max: 40, step: 0.5, value: 0 }, (v) => engine.setBeat(v));

const bank = group('BANK');
const WAVES = ['sine', 'triangle', 'sawtooth', 'square', 'harmonic', 'glass', 'vox', 'prophet', 'sculpt'];
engine.voices.forEach((v, i) => {
  const row = document.createElement('div');
  bank.append(row);
  const onBtn = button(row, `${v.id} ${v.on ? 'ON' : 'OFF'}`, (b) => {
    engine.setVoice(i, { on: !engine.voices[i].on });
    b.textContent = `${v.id} ${engine.voices[i].on ? 'ON' : 'OFF'}`;
    b.classList.toggle('on', engine.voices[i].on);
  });
  onBtn.classList.toggle('on', v.on);
  slider(row, 'Hz', { min: 40, max: 800, step: 0.05, value: v.freq }, (f) => engine.setVoice(i, { freq: f }));
  slider(row, 'level', { min: 0, max: 1, step: 0.01, value: v.level }, (l) => engine.setVoice(i, { level: l }));
  const sel = document.createElement('select');
  for (const w of WAVES) sel.append(new Option(w, w));
  sel.addEventListener('change', () => engine.setVoice(i, { wave: sel.value }));
  row.append(sel);
});
slider(bank, 'detune ct', { min: 0, max: 30, step: 1, value: 8 }, (v) => engine.setDetune(v));
slider(bank, 'transpose st', { min: -12, max: 12, step: 1, value: 0 }, (v) => engine.setMasterTune(v));

const chain = group('CHAIN');
slider(chain, 'cutoff', { min: 200, max: 8000, step: 10, value: 2600 }, (v) => engine.setCutoff(v));
slider(chain, 'resonance', { min: 0.5, max: 10, step: 0.1, value: 0.8 }, (v) => engine.setResonance(v));
slider(chain, 'drive', { min: 1, max: 2.5, step: 0.05, value: 1.15 }, (v) => engine.setDrive(v));
slider(chain, 'chamber', { min: 0, max: 1, step: 0.01, value: 0.32 }, (v) => engine.setChamber(v));
slider(chain, 'echo', { min: 0, max: 0.6, step: 0.01, value: 0.18 }, (v) => engine.setEcho(v));
slider(chain, 'echo time', { min: 0.05, max: 2, step: 0.005, value: 0.375 }, (v) => engine.setEchoTime(v));
slider(chain, 'shimmer', { min: 0, max: 1, step: 0.01, value: 0 }, (v) => engine.setShimmer(v));
button(chain, 'BLOOM SHIMMER', () => engine.bloomShimmer(0.6, 1, 4));

// A small progression over the carrier, as a suite would give it (just ratios).
const CHORDS = [[1, 1.5, 2, 2.5, 3], [1, 1.25, 1.5, 2, 3], [0.75, 1.125, 1.5, 2.25, 3], [0.889, 1.333, 1.778, 2.222]];
const suite = group('SUITE POOL');
let figureOn = false;
let clickOn = false;
let chordIndex = -1;
const chordAt = (k) => CHORDS[k].map((r) => Math.round(engine.voices[0].freq * r * 100) / 100);
button(suite, 'SUITE ON', () => { engine.setSuiteActive(true); nextChord(false); });
button(suite, 'SUITE OFF', () => { engine.setSuiteActive(false); engine.setBassNote(null); });
button(suite, 'NEXT CHORD', () => nextChord(false));
button(suite, 'NEXT CHORD · BLOOM', () => nextChord(true));
button(suite, 'FIGURE', (b) => { figureOn = !figureOn; b.classList.toggle('on', figureOn); });
button(suite, 'CLICK', (b) => { clickOn = !clickOn; b.classList.toggle('on', clickOn); });
for (const w of ['harmonic', 'glass', 'vox', 'prophet', 'sine', 'triangle']) button(suite, w, () => engine.setSuiteWave(w));
function nextChord(bloom) {
  chordIndex = (chordIndex + 1) % CHORDS.length;
  const chord = chordAt(chordIndex);
  engine.setSuiteChord(chord, 1.8, bloom);
  engine.setBassNote(chord[0] / 2);
}

const cycle = group('CYCLE STEP');
button(cycle, 'DIP', () => engine.applyPerf({ gateDip: 0.9, cutoffMul: 0.6, echoAdd: 0.2, chamberAdd: 0.2, driveDelta: 0.4, shimmerAdd: 0.2 }, 0.4));
button(cycle, 'RELEASE', () => engine.applyPerf(null));

mountPlayedField(engine, { group, button, slider });

// The frame loop: a 4 s in / 6 s out breath, amplitude follower, scope, figure and click.
const scope = document.getElementById('scope');
const g = scope.getContext('2d');
const readout = document.getElementById('readout');
const t0 = performance.now();
let step = 0;
let lastStep = 0;
function breathAt(t) {
  const c = t % 10;
  const raw = c < 4 ? c / 4 : 1 - (c - 4) / 6;
  return raw * raw * (3 - 2 * raw);
}
function frame(now) {
  const t = (now - t0) / 1000;
  engine.setBreath(breathAt(t));
  engine.update();
  if (t - lastStep > 0.3) {
    lastStep = t;
    step++;
    if (figureOn && chordIndex >= 0) {
      const chord = chordAt(chordIndex);
      engine.figureNote(chord[step % chord.length] * 2, 0.5, step % 4 === 0 ? 1 : 0.72);
    }
    if (clickOn) engine.clickTick(step % 4 === 0);
  }
  const wave = engine.getWaveform();
  g.fillStyle = '#050606';
  g.fillRect(0, 0, scope.width, scope.height);
  if (wave) {
    g.strokeStyle = '#d8b46a';
    g.beginPath();
    for (let i = 0; i < wave.length; i += 2) {
      const x = (i / wave.length) * scope.width;
      const y = scope.height / 2 - wave[i] * scope.height * 0.45;
      if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
    }
    g.stroke();
  }
  const c = engine.coherence();
  readout.textContent = `amp ${engine.amp.toFixed(3)} · coherence ${c.ratio ?? '—'} ${c.coherence === null ? '' : c.coherence.toFixed(2)} · breath ${breathAt(t).toFixed(2)} · suite ${engine.suiteFreqs.join(' ')}`;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
