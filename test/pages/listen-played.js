// The listening bench's played field: freeze looper, tape, played instruments and MIDI, and
// the line-in. Not shipped; every label a device gives is set as text.
import { PLAYED, PLAY_MODES, PlayController, readoutFor } from '../../web/src/audio/input/played.js';
import { initMidi } from '../../web/src/audio/input/midi.js';
import { AudioInputController } from '../../web/src/audio/input/audio-input.js';
import { encodeWav } from '../../web/src/util/wav.js';

const BAR = 2; // 120 BPM, four beats a bar
const KEYS = 'awsedftgyhujk'; // one octave from C4 on the home row

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export function mountPlayedField(engine, { group, button, slider }) {
  const line = (parent) => {
    const p = document.createElement('div');
    p.className = 'line';
    parent.append(p);
    return p;
  };

  // Freeze looper.
  const fz = group('FREEZE');
  const fzLine = line(fz);
  const showLooper = () => {
    const layers = engine.looperLayers().map((l) => `${l.duration.toFixed(2)}s@${l.phase.toFixed(2)}`).join(' ');
    const state = engine.freezeArmed ? 'ARMED' : engine.freezePendingStop ? 'CLOSING' : engine.looperRecording ? 'CAPTURING' : 'IDLE';
    fzLine.textContent = `${state} · ${engine.freezeMode.toUpperCase()} · ${engine.freezeMonitor.toUpperCase()} · layers ${engine.looperCount} · cycle bars ${engine.freezeCycleBars ?? '—'} · ${layers} ${engine.looperNotice || ''}`;
  };
  engine.onLooperChange = showLooper;
  button(fz, 'FREEZE', () => engine.looperArm(BAR));
  button(fz, 'FREE', () => { engine.setFreezeMode('free', BAR); showLooper(); });
  button(fz, 'LOCK', () => { engine.setFreezeMode('lock', BAR); showLooper(); });
  button(fz, 'MONITOR OVER', () => { engine.setFreezeMonitor('over'); showLooper(); });
  button(fz, 'MONITOR FROZEN', () => { engine.setFreezeMonitor('frozen'); showLooper(); });
  button(fz, 'ROOM IN', () => engine.setFreezeRoom('include'));
  button(fz, 'ROOM OUT', () => engine.setFreezeRoom('exclude'));
  button(fz, 'LOOP PLAYED 4', () => engine.looperArmPlayed(BAR, 4));
  button(fz, 'LOOP PLAYED 8', () => engine.looperArmPlayed(BAR, 8));
  button(fz, 'UNDO', () => engine.looperUndo());
  button(fz, 'CLEAR', () => engine.looperClear());
  slider(fz, 'freeze level', { min: 0, max: 1.5, step: 0.01, value: 1 }, (v) => engine.setFreezeLevel(v));
  slider(fz, 'tape pitch st', { min: -12, max: 12, step: 1, value: 0 }, (v) => {
    const r = engine.setFreezeTapeSemitones(v);
    if (!r.ok) fzLine.textContent = r.reason;
  });

  // Tape.
  const tp = group('TAPE');
  const tpLine = line(tp);
  engine.onTapeFull = (notice) => { tpLine.textContent = notice; };
  button(tp, 'TAPE START', () => { tpLine.textContent = engine.startTape() ? 'TAPING' : 'TAPE HEAD IN USE'; });
  button(tp, 'TAPE STOP · WAV', () => {
    const buf = engine.stopTape();
    if (!buf) { tpLine.textContent = 'NOTHING ON TAPE'; return; }
    download(encodeWav(buf), 'tape.wav');
    tpLine.textContent = `${buf.duration.toFixed(2)} s at ${buf.sampleRate} Hz`;
  });

  // Played instruments, keys and MIDI.
  const pl = group('PLAYED');
  const plLine = line(pl);
  const chord = [0, 4, 7, 11];
  const pc = new PlayController(engine, { chordOffsets: () => chord, armPlayedLoop: (bars) => ({ ok: engine.looperArmPlayed(BAR, bars), bars, reason: null }) });
  const showPlayed = (extra = '') => { plLine.textContent = `${readoutFor(pc.current(), pc.mode())} · keys ${KEYS} · ${extra}`; };
  for (const inst of PLAYED) button(pl, inst.label, () => { pc.setInstrument(inst.id); showPlayed(); });
  for (const mode of Object.values(PLAY_MODES)) button(pl, mode.toUpperCase(), () => { pc.setMode(mode); showPlayed(); });
  slider(pl, 'played level', { min: 0, max: 1.5, step: 0.01, value: 1 }, (v) => engine.setPlayLevel(v));
  document.addEventListener('keydown', (e) => {
    const k = KEYS.indexOf(e.key);
    if (k < 0 || e.repeat || e.target instanceof HTMLInputElement) return;
    if (!engine.nodes) engine.engage();
    pc.noteOn(`kbd:${e.key}`, 60 + k, 0.7);
  });
  document.addEventListener('keyup', (e) => { if (KEYS.includes(e.key)) pc.noteOff(`kbd:${e.key}`); });
  let midiWord = '…';
  initMidi(engine, {
    onEngage: () => engine.engage(),
    onNoteOn: (note, v, ch) => pc.noteOn(`midi:${ch}:${note}`, note, v),
    onNoteOff: (note, ch) => pc.noteOff(`midi:${ch}:${note}`),
    onState: (n) => { midiWord = n ? `${n} IN` : '—'; showPlayed(`MIDI ${midiWord}`); },
  }).then((r) => { if (!r.supported) showPlayed('MIDI N/A'); });
  showPlayed();

  // Line-in.
  const li = group('LINE-IN');
  const liLine = line(li);
  const meter = line(li);
  const ctl = new AudioInputController(engine, {
    deliver: async (bytes, name) => { download(bytes, name); return { path: name, name, renamed: false }; },
  });
  const select = document.createElement('select');
  select.addEventListener('change', () => ctl.selectDevice(select.value).catch(() => {}));
  li.append(select);
  ctl.setListener((s) => {
    liLine.textContent = `${s.status}${s.error ? ` (${s.error})` : ''}`;
    select.replaceChildren(new Option('system default', ''));
    s.devices.forEach((d, i) => select.append(new Option(d.label || `input ${i + 1}`, d.deviceId)));
    select.value = s.selectedDeviceId;
  });
  const safely = (fn) => async () => { try { await fn(); } catch (e) { liLine.textContent = `${ctl.status} · ${e.message}`; } };
  let held = null;
  button(li, 'ARM', safely(() => ctl.arm()));
  button(li, 'MONITOR', safely(() => ctl.toggleMonitor()));
  button(li, 'RECORD', safely(() => ctl.record()));
  button(li, 'STOP · FILE', safely(() => ctl.stop()));
  button(li, 'DISARM', safely(() => ctl.disarm()));
  button(li, 'CAPTURE 3 S', safely(async () => { held = await engine.captureInput(3); liLine.textContent = `HELD ${held.duration.toFixed(3)} s`; }));
  button(li, 'PREVIEW', () => engine.previewCapture(held));
  button(li, 'AS BED', () => held && engine.bedFromBuffer(held, 'capture'));
  button(li, 'AS CHAMBER', () => held && engine.chamberFromBuffer(held));
  button(li, 'AS WAVE', () => { if (held) liLine.textContent = engine.waveFromBuffer(held) ? 'WAVE SET' : 'NO STABLE PITCH'; });
  button(li, 'STOP BED', () => engine.stopBed());
  const tick = () => {
    meter.textContent = `input meter ${engine.inputMeter().toFixed(4)} · device ${engine.inputDeviceId ?? '—'} · tape ${engine.taping ? 'ON' : 'off'}`;
    if (engine.looperRecording || engine.looperCount) showLooper();
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  addEventListener('pagehide', () => ctl.teardown());
}
