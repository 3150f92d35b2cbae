// The bench's input section: outside sound into this field. It arms a line-in through the
// line-in controller, holds a three-second capture in memory, auditions it and places it as
// the played wave, a looping bed or the chamber; without a capture a placement opens a file.
// It also records the processed output to a WAV file through the controller.
import { setText } from './dom.js';
import { meterReading } from './bench-math.js';
import {
  CAPTURE, PLACEMENT, captureStateLine, heldBadgeLabel, HELD_CAPTURE_NOTE, POST_PLACEMENT_NOTE,
} from '../feedback-states.js';
import { CAPTURE_ENDED_ERROR } from '../../audio/input/line-in.js';
import { PlacementRefused, sizeRefusal } from '../../audio/material/placement.js';
import { placeRecording, copyOfBuffer } from '../../audio/material/intake.js';

export const INPUT_SECTION = 'INPUT · MATERIAL INTO THIS FIELD';
const CAPTURE_LABEL = '● CAPTURE INPUT · 3s';
const CAPTURE_SECONDS = 3;
const COUNTDOWN_MS = 100;
const METER_MS = 60;
const HELD_DELAY_MS = 350;
const REFUSED = 'CAPTURE REFUSED — no device or permission';
const UNREADABLE = 'UNREADABLE RECORDING';
// A capture whose input closed under it (DISARM, a removed device): what became of it.
const ENDED = 'CAPTURE ENDED';
const KEPT = 'THE EARLIER CAPTURE IS STILL HELD';
const NOTHING_HELD = 'NOTHING HELD';

// One meter timer for every build, so a rebuilt bench first stops the one it replaces.
const meterSlot = { stop: null };

// A device label or file name, shown as bounded plain text.
const plain = (v, max = 160) => Array.from(typeof v === 'string' ? v.slice(0, max) : '', (ch) => {
  const code = ch.charCodeAt(0);
  return code < 0x20 || code === 0x7f ? ' ' : ch;
}).join('');

// The rail that scrolls `node`, or null.
function scrollerOf(node) {
  const view = node.ownerDocument.defaultView;
  for (let n = node.parentElement; n; n = n.parentElement) {
    if (/(auto|scroll)/.test(view.getComputedStyle(n).overflowY) && n.scrollHeight > n.clientHeight) return n;
  }
  return null;
}

// Scrolls `line` up into its rail's view, never so far that `keep` goes under the rail's top
// (its sticky page tabs included).
function revealBelow(line, keep) {
  const rail = scrollerOf(line);
  if (!rail || !keep.isConnected) return;
  const view = rail.getBoundingClientRect();
  const tabs = rail.querySelector('.bench-pages');
  const top = tabs ? tabs.getBoundingClientRect().bottom : view.top;
  const below = line.getBoundingClientRect().bottom - view.bottom;
  const room = keep.getBoundingClientRect().top - top;
  const by = Math.min(below, room);
  if (by > 0) rail.scrollTop += Math.ceil(by);
}

export function buildInput(c, body) {
  const { el, button, lit, slider, note } = c.kit;
  const { audio, timers } = c;
  const ctl = c.input || null;
  let held = null;
  let lineSeq = 0;
  const running = { capture: false, preview: false, place: false, record: false };
  let last = ctl && typeof ctl.snapshot === 'function' ? ctl.snapshot() : null;

  if (meterSlot.stop) meterSlot.stop();

  const strip = el('div', 'bench-flow');
  for (const step of ['1 · SELECT INPUT', '2 · ARM', '3 · MONITOR (OPTIONAL)', '4 · CAPTURE', '5 · PLACE']) strip.append(el('span', 'bench-flow-step', step));
  const device = el('select', 'bench-select');
  device.setAttribute('aria-label', 'Audio input device');
  const source = el('div', 'bench-source');
  const arm = button('ARM', { title: 'arm the chosen input through the whole ULMA chain' });
  const monitor = button('MONITOR · OFF', { title: 'headphones required — live monitoring can feed back' });
  const capture = button(CAPTURE_LABEL, { title: 'Hold three seconds of the selected live input in memory, ready to preview or place in this field.', cls: 'bench-capture' });
  const meter = el('div', 'bench-input-meter');
  const bar = el('div', 'bench-input-bar');
  const db = el('span', 'bench-input-db', '—');
  meter.append(bar);
  const badge = el('div', 'bench-held');
  const record = button('RECORD FIELD WAV', { title: 'Optional: record the processed ULMA output to a WAV file. This is separate from the live placement capture.' });
  const stop = button('STOP WAV');
  const inputLevel = slider('INPUT', {
    min: 0, max: 150, value: Math.round(audio.inputLevel * 100),
    onInput: (v) => {
      if (ctl) ctl.setMonitorLevel(v / 100);
      else audio.inputLevel = v / 100;
      inputLevel.show((v / 100).toFixed(2));
    },
  });
  inputLevel.show(Number(audio.inputLevel).toFixed(2));
  const bed = slider('BED', {
    min: 0, max: 100, value: Math.round(audio.bedLevel * 100),
    onInput: (v) => { audio.setBedLevel(v / 100); bed.show((v / 100).toFixed(2)); },
  });
  bed.show(Number(audio.bedLevel).toFixed(2));
  const preview = button('► PREVIEW CAPTURE', { title: 'Audition the held capture through the existing output. Engage OUTPUT to hear it. This does not place anything.' });
  const asInstrument = button(PLACEMENT.INSTRUMENT.label, { title: `${PLACEMENT.INSTRUMENT.hint} Capture ONE held, dry note (no reverb).` });
  const asLayer = button(PLACEMENT.LAYER.label, { title: PLACEMENT.LAYER.hint });
  const asSpace = button(PLACEMENT.SPACE.label, { title: PLACEMENT.SPACE.hint });
  const advanced = el('details', 'bench-advanced');
  advanced.append(el('summary', null, 'ADVANCED · EXPERIMENTAL PLACEMENT'), asSpace, note(PLACEMENT.SPACE.hint));
  const guide = el('div', 'bench-guide');
  for (const key of ['INSTRUMENT', 'LAYER', 'SPACE']) guide.append(el('div', null, `${key} · ${PLACEMENT[key].hint}`));
  const status = el('div', 'bench-status bench-input-status');
  status.setAttribute('role', 'status');
  const chooser = el('input', 'bench-file');
  chooser.type = 'file';
  chooser.accept = 'audio/*';
  chooser.hidden = true;

  const outRow = el('div', 'bench-output');
  outRow.append(el('div', 'bench-label', 'FIELD OUTPUT · WAV EXPORT (SEPARATE FROM LIVE CAPTURE)'), record, stop);
  const buttons = el('div', 'bench-grid bench-grid-3');
  buttons.append(arm, monitor, capture);
  const places = el('div', 'bench-grid bench-grid-2');
  places.append(asInstrument, asLayer);
  const meterRow = el('div', 'bench-row');
  meterRow.append(meter, db);
  body.append(
    strip, device, source, buttons, meterRow, badge, outRow, inputLevel.row, bed.row, preview, places,
    advanced, guide, status, note(HELD_CAPTURE_NOTE), note(POST_PLACEMENT_NOTE), chooser,
  );

  // The line sits in the section's flow, never over a control. The lines a press in the
  // section writes are scrolled into the rail's view as far as the pressed control stays in
  // it, so they are read where the press was, until the operator scrolls the rail themself.
  let pressed = null;
  body.addEventListener('click', (e) => { pressed = e.target && typeof e.target.closest === 'function' ? e.target.closest('button, summary, select, input') : null; }, true);
  for (const kind of ['wheel', 'touchmove']) body.addEventListener(kind, () => { pressed = null; }, { passive: true });
  const write = (text) => {
    lineSeq += 1;
    setText(status, text);
    if (pressed && text) revealBelow(status, pressed);
  };

  // --- the meter ---
  let meterTimer = null;
  function startMeter() {
    if (meterTimer !== null) return;
    meterTimer = timers.setInterval(() => {
      let rms = 0;
      try { rms = audio.inputMeter(); } catch {}
      const m = meterReading(rms);
      bar.style.width = `${m.width}%`;
      bar.classList.toggle('hot', m.hot);
      setText(db, m.text);
    }, METER_MS);
  }
  function stopMeter() {
    if (meterTimer !== null) timers.clearInterval(meterTimer);
    meterTimer = null;
    bar.style.width = '0%';
    bar.classList.remove('hot');
    setText(db, '—');
  }
  meterSlot.stop = stopMeter;

  // --- following the controller ---
  function refreshControls(s) {
    const snap = s || { devices: [], selectedDeviceId: '', armed: false, monitoring: false, recording: false, busy: false };
    const devices = Array.isArray(snap.devices) ? snap.devices : [];
    const options = [];
    const first = el('option', null, devices.length ? 'SYSTEM DEFAULT INPUT' : 'ARM TO READ INPUT DEVICES');
    first.value = '';
    options.push(first);
    devices.forEach((d, i) => {
      const o = el('option', null, plain(d.label) || `INPUT ${i + 1}`);
      o.value = plain(d.deviceId, 512);
      options.push(o);
    });
    device.replaceChildren(...options);
    const chosen = devices.find((d) => d.deviceId && d.deviceId === snap.selectedDeviceId) || null;
    device.value = chosen ? plain(chosen.deviceId, 512) : '';
    device.disabled = !ctl || snap.busy || snap.recording || running.capture;
    setText(source, `INPUT SOURCE · ${(chosen && plain(chosen.label)) || 'SYSTEM DEFAULT'} · ${snap.armed ? 'ARMED' : 'NOT ARMED'}`);
    setText(arm, snap.armed ? 'DISARM' : 'ARM');
    lit(arm, snap.armed);
    arm.disabled = !ctl || snap.busy || snap.recording;
    setText(monitor, snap.monitoring ? 'MONITOR · ON' : 'MONITOR · OFF');
    lit(monitor, snap.monitoring);
    monitor.disabled = !ctl || !snap.armed || snap.recording || snap.busy;
    setText(record, snap.recording ? 'RECORDING FIELD WAV' : 'RECORD FIELD WAV');
    record.classList.toggle('taping', Boolean(snap.recording));
    record.disabled = !ctl || !snap.armed || snap.recording || snap.busy || running.record;
    stop.disabled = !ctl || !snap.recording || snap.busy;
    capture.disabled = snap.busy || snap.recording || running.capture;
    if (snap.armed || running.capture) startMeter();
    else stopMeter();
  }
  function refreshHeld() {
    setText(badge, heldBadgeLabel(Boolean(held)));
    badge.classList.toggle('held', Boolean(held));
    preview.disabled = !held;
  }

  device.addEventListener('change', () => {
    if (!ctl) return;
    Promise.resolve().then(() => ctl.selectDevice(device.value)).catch(() => write('INPUT DEVICE COULD NOT OPEN'));
  });
  arm.addEventListener('click', () => {
    if (!ctl) return;
    if (ctl.armed) {
      try { ctl.disarm(); } catch {}
    } else Promise.resolve().then(() => ctl.arm()).catch(() => {});
  });
  monitor.addEventListener('click', () => {
    if (!ctl) return;
    try { ctl.toggleMonitor(); } catch (e) { write(String((e && e.message) || e)); }
  });
  record.addEventListener('click', () => {
    if (!ctl || running.record) return;
    running.record = true;
    try { ctl.record(); } catch (e) { write(String((e && e.message) || e)); } finally { running.record = false; }
    refreshControls(ctl.snapshot());
  });
  stop.addEventListener('click', () => {
    if (!ctl) return;
    Promise.resolve().then(() => ctl.stop()).catch(() => write('WAV DELIVERY FAILED'));
  });

  // --- the capture ---
  capture.addEventListener('click', async () => {
    if (running.capture) return;
    running.capture = true;
    refreshControls(ctl ? ctl.snapshot() : null);
    let countdown = null;
    try {
      if (ctl && !ctl.armed) await ctl.arm();
      try { audio.stopPreview(); } catch {}
      startMeter();
      let remaining = CAPTURE_SECONDS;
      const show = () => {
        write(captureStateLine(CAPTURE.RECORDING, remaining));
        setText(capture, `● ${remaining.toFixed(1)}s`);
      };
      show();
      countdown = timers.setInterval(() => {
        remaining = Math.max(0, Math.round((remaining - 0.1) * 10) / 10);
        show();
      }, COUNTDOWN_MS);
      const buf = await audio.captureInput(CAPTURE_SECONDS);
      timers.clearInterval(countdown);
      countdown = null;
      if (!buf) throw new Error('nothing captured');
      held = buf;
      write(captureStateLine(CAPTURE.COMPLETE));
      const seq = lineSeq;
      timers.setTimeout(() => {
        if (held === buf && lineSeq === seq && c.current()) write(captureStateLine(CAPTURE.HELD));
      }, HELD_DELAY_MS);
    } catch (e) {
      // Closed under the capture: the controller's line says why, and the earlier capture stays.
      if (e && e.name === CAPTURE_ENDED_ERROR) write(`${(ctl && ctl.status) || 'INPUT CLOSED'} · ${ENDED} · ${held ? KEPT : NOTHING_HELD}`);
      else write(REFUSED);
    } finally {
      if (countdown !== null) timers.clearInterval(countdown);
      running.capture = false;
      setText(capture, CAPTURE_LABEL);
      refreshHeld();
      refreshControls(ctl ? ctl.snapshot() : null);
    }
  });

  // --- the preview ---
  preview.addEventListener('click', () => {
    if (!held || running.preview) return;
    running.preview = true;
    try {
      const ok = audio.previewCapture(held);
      if (ok === false) write('NOTHING TO PREVIEW');
      else write(audio.engaged ? 'PREVIEWING HELD CAPTURE · NOT YET PLACED' : 'PREVIEW READY · ENGAGE OUTPUT TO HEAR IT');
    } catch {
      write('NOTHING TO PREVIEW');
    } finally {
      running.preview = false;
    }
  });

  // --- the placements ---
  // A file is decoded once, bounded in size, length and time, then placed as a buffer.
  const fromFile = (kind, bytes, name) => placeRecording(audio, kind, bytes, name, { timers });
  const PLACE = {
    INSTRUMENT: {
      async buffer(buf) {
        const fp = audio.waveFromBuffer(buf);
        return fp ? `${captureStateLine(CAPTURE.PLACED_INSTRUMENT)} · fundamental ${fp.freq} Hz` : 'NO STABLE PITCH — capture ONE held note, dry (no reverb)';
      },
      async file(bytes, name) {
        const fp = await fromFile('wave', bytes, name);
        return fp ? `${captureStateLine(CAPTURE.PLACED_INSTRUMENT)} · ${name} · fundamental ${fp.freq} Hz` : 'NO STABLE PITCH FOUND — hold one note when recording';
      },
    },
    LAYER: {
      async buffer(buf) {
        // The bed writes its seam fade into what it loops: the held capture stays as it was.
        await audio.bedFromBuffer(copyOfBuffer(audio, buf), 'capture');
        return captureStateLine(CAPTURE.PLACED_LAYER);
      },
      async file(bytes, name) {
        await fromFile('bed', bytes, name);
        return `${captureStateLine(CAPTURE.PLACED_LAYER)} · ${name}`;
      },
    },
    SPACE: {
      async buffer(buf) {
        await audio.chamberFromBuffer(buf);
        return captureStateLine(CAPTURE.PLACED_SPACE);
      },
      async file(bytes, name) {
        await fromFile('chamber', bytes, name);
        return `${captureStateLine(CAPTURE.PLACED_SPACE)} · ${name}`;
      },
    },
  };
  let chosenKind = null;
  // A file empty, too small or over the size limit is refused before its bytes are read; one
  // too long or too short by its header before it is decoded, and one too short (or silent) to
  // serve once decoded, before anything changes. A decode past its time limit fails with a
  // line, so the section is never left placing.
  async function place(kind, file) {
    if (running.place) return;
    running.place = true;
    const name = file ? plain(file.name) || 'recording' : null;
    const named = (line) => (name ? `${line} · ${name}` : line);
    try {
      if (file) {
        const tooLarge = sizeRefusal(file.size);
        if (tooLarge) {
          write(named(tooLarge));
          return;
        }
        const bytes = await file.arrayBuffer();
        write(await PLACE[kind].file(bytes, name));
      } else {
        try { audio.stopPreview(); } catch {}
        write(await PLACE[kind].buffer(held));
      }
    } catch (e) {
      write(e instanceof PlacementRefused ? named(e.message) : UNREADABLE);
    } finally {
      running.place = false;
    }
  }
  const offer = (kind) => {
    if (running.place) return;
    if (held) {
      place(kind, null);
      return;
    }
    chosenKind = kind;
    chooser.value = '';
    chooser.click();
  };
  chooser.addEventListener('change', () => {
    const file = chooser.files && chooser.files[0];
    const kind = chosenKind;
    chosenKind = null;
    if (file && kind) place(kind, file);
  });
  asInstrument.addEventListener('click', () => offer('INSTRUMENT'));
  asLayer.addEventListener('click', () => offer('LAYER'));
  asSpace.addEventListener('click', () => offer('SPACE'));

  refreshHeld();
  refreshControls(last);
  if (ctl && typeof ctl.setListener === 'function') {
    ctl.setListener((snap) => {
      if (!c.current()) return;
      last = snap;
      refreshControls(snap);
      if (!running.capture && snap && typeof snap.status === 'string') write(snap.status);
    });
  }
  if (!audio.inputOpen) write(audio.bedActive ? 'LAYER ACTIVE · a capture is looping in this field' : captureStateLine(CAPTURE.READY));
  return { held: () => held };
}
