// The line-in controller: the device choice, the armed, monitoring and recording states and
// their status words. Recording files the processed output of the whole instrument (the
// engine's tape) as a 16-bit WAV in Recordings; at standby the field comes up first, and a
// take of pure silence is not filed. Device labels stay plain text.
import { encodeWav } from '../../util/wav.js';
import { isSilentTake } from '../loop/tape.js';
import { deliver as platformDeliver } from '../../foundation/platform/platform.js';
import { pageStorage } from '../../foundation/page-storage.js';

export const INPUT_DEVICE_KEY = 'rararevi.input.device.v1';

export const INPUT_STATUS = Object.freeze({
  IDLE: 'INPUT IDLE',
  REQUESTING: 'REQUESTING INPUT…',
  ARMED: 'ARMED · MONITOR OFF · HEADPHONES BEFORE MONITOR',
  MONITOR_ON: 'MONITOR ON · USE HEADPHONES — FEEDBACK RISK',
  MONITOR_OFF: 'ARMED · MONITOR OFF',
  RECORDING: 'RECORDING · PROCESSED ULMA OUTPUT · LOSSLESS PCM',
  ENCODING: 'ENCODING LOSSLESS WAV…',
  DENIED: 'MICROPHONE PERMISSION DENIED',
  OPEN_FAILED: 'INPUT COULD NOT OPEN',
  REFRESH_FAILED: 'INPUT DEVICE REFRESH FAILED',
  ACTIVE_REMOVED: 'ACTIVE INPUT REMOVED',
  SELECTED_REMOVED: 'SELECTED INPUT REMOVED',
  DELIVERY_FAILED: 'RECORDING DELIVERY FAILED',
  SILENT: 'THE TAKE WAS SILENT · NOTHING FILED',
  DISARMED: 'INPUT DISARMED · TRACKS RELEASED',
  FELL_BACK: 'CHOSEN INPUT DID NOT OPEN · ARMED ON THE SYSTEM DEFAULT · MONITOR OFF',
});

// The engine's tape head names who started a take: the bench's field recording.
const INPUT_TAPE_OWNER = 'bench';

const S = INPUT_STATUS;

function readChoice(storage) {
  try {
    const v = storage ? storage.getItem(INPUT_DEVICE_KEY) : null;
    return typeof v === 'string' ? v.slice(0, 512) : '';
  } catch {
    return '';
  }
}

// A device record reduced to plain, bounded text fields.
function cleanDevice(d) {
  const text = (v) => (typeof v === 'string' ? v.slice(0, 512) : '');
  return { deviceId: text(d && d.deviceId), label: text(d && d.label), groupId: text(d && d.groupId), kind: 'audioinput' };
}

export function recordingName(date) {
  const stamp = date.toISOString().replace(/[:.]/g, '-').slice(0, 19);
  return `rararevi-input-${stamp}.wav`;
}

const isPermissionError = (e) => !!e && (e.name === 'NotAllowedError' || e.name === 'PermissionDeniedError' || e.name === 'SecurityError');

export class AudioInputController {
  // `engage()` brings the field up when a recording starts at standby: the page's own ENGAGE,
  // so its transport follows (default the engine's).
  constructor(audio, {
    storage = pageStorage(),
    mediaDevices = globalThis.navigator && globalThis.navigator.mediaDevices,
    deliver = (bytes, name) => platformDeliver(bytes, name, 'audio/wav', 'recordings'),
    now = () => new Date(),
    engage = () => audio.engage(),
  } = {}) {
    this.audio = audio;
    this.engage = engage;
    this.storage = storage;
    this.mediaDevices = mediaDevices || null;
    this.deliver = deliver;
    this.now = now;
    this.devices = [];
    this.selectedDeviceId = readChoice(storage);
    this.armed = false;
    this.monitoring = false;
    this.recording = false;
    this.busy = false;
    this.status = S.IDLE;
    this.error = null;
    this.monitorLevel = Math.max(0.45, Number.isFinite(audio && audio.inputLevel) ? audio.inputLevel : 0);
    this.listener = null;
    this._onDeviceChange = () => { this.refreshDevices(true).catch(() => {}); };
    if (this.mediaDevices && typeof this.mediaDevices.addEventListener === 'function') {
      this.mediaDevices.addEventListener('devicechange', this._onDeviceChange);
    }
    // A tape that reaches its cap stops by itself: file the take and say why. A hook set
    // before ours (the TAPE button's) is still called.
    if (audio) {
      const earlier = typeof audio.onTapeFull === 'function' ? audio.onTapeFull : null;
      this._tapeHook = (notice) => {
        this._tapeFull(notice);
        if (earlier) earlier(notice);
      };
      this._earlierTapeHook = earlier;
      audio.onTapeFull = this._tapeHook;
      // A stream that ends (the device vanished) closes the input in the engine: file the take.
      this._inputHook = () => { this._lost(S.ACTIVE_REMOVED, 'input-device-removed'); };
      audio.onInputLost = this._inputHook;
    }
  }

  snapshot() {
    return {
      devices: this.devices.map((d) => ({ ...d })),
      selectedDeviceId: this.selectedDeviceId,
      armed: this.armed,
      monitoring: this.monitoring,
      recording: this.recording,
      busy: this.busy,
      status: this.status,
      error: this.error,
    };
  }

  _notify() {
    if (typeof this.listener !== 'function') return;
    try { this.listener(this.snapshot()); } catch {}
  }

  setListener(fn) {
    this.listener = typeof fn === 'function' ? fn : null;
    this._notify();
  }

  setStatus(status, error = null) {
    this.status = String(status);
    this.error = error;
    this._notify();
  }

  _storeChoice(id) {
    try {
      if (!this.storage) return;
      if (id) this.storage.setItem(INPUT_DEVICE_KEY, id);
      else this.storage.removeItem(INPUT_DEVICE_KEY);
    } catch {}
  }

  async _readDevices() {
    const list = await this.audio.listInputDevices();
    this.devices = (Array.isArray(list) ? list : []).map(cleanDevice);
    return this.devices;
  }

  async refreshDevices(fromChange = false) {
    try {
      if (!this.armed) return this.devices;
      if (fromChange && !this.audio.inputOpen) {
        await this._lost(S.ACTIVE_REMOVED, 'input-device-removed');
        return this.devices;
      }
      const devices = await this._readDevices();
      const chosen = this.selectedDeviceId;
      if (fromChange && chosen && !devices.some((d) => d.deviceId === chosen)) {
        await this._lost(S.SELECTED_REMOVED, 'selected-device-removed');
        return this.devices;
      }
      this._notify();
      return devices;
    } catch (e) {
      this.setStatus(S.REFRESH_FAILED, (e && e.message) || 'device-refresh-failed');
      return this.devices;
    }
  }

  async arm() {
    if (this.armed || this.busy) return this.snapshot();
    this.busy = true;
    this.setStatus(S.REQUESTING);
    const audio = this.audio;
    let fellBack = false;
    try {
      audio.setInputLevel(0);
      try {
        await audio.openInput(this.selectedDeviceId || undefined);
      } catch (e) {
        if (!this.selectedDeviceId || isPermissionError(e)) throw e;
        this.selectedDeviceId = '';
        this._storeChoice('');
        await audio.openInput();
        fellBack = true;
      }
      this.armed = true;
      this.monitoring = false;
      audio.inputLevel = this.monitorLevel; // kept for monitoring; the gain stays at 0
      try { await this._readDevices(); } catch { this.devices = []; }
      if (fellBack) this.setStatus(S.FELL_BACK, 'selected-device-unavailable');
      else this.setStatus(S.ARMED);
      return this.snapshot();
    } catch (e) {
      try { audio.closeInput(); } catch {}
      this.armed = false;
      this.setStatus(isPermissionError(e) ? S.DENIED : S.OPEN_FAILED, (e && e.name) || 'input-open-failed');
      throw e;
    } finally {
      this.busy = false;
      this._notify();
    }
  }

  async selectDevice(deviceId) {
    const id = typeof deviceId === 'string' ? deviceId.slice(0, 512) : '';
    this.selectedDeviceId = id;
    this._storeChoice(id);
    if (!this.armed) {
      this._notify();
      return;
    }
    if (this.recording) throw new Error('Stop the recording before disarming.');
    this.audio.closeInput();
    this.armed = false;
    this.monitoring = false;
    await this.arm();
  }

  toggleMonitor() {
    if (!this.armed) throw new Error('Arm an input before monitoring.');
    this.monitoring = !this.monitoring;
    this.audio.setInputLevel(this.monitoring ? this.monitorLevel : 0);
    this.audio.inputLevel = this.monitorLevel;
    this.setStatus(this.monitoring ? S.MONITOR_ON : S.MONITOR_OFF);
    return this.monitoring;
  }

  // The bench's INPUT slider and the recipe: applied at once while monitoring.
  setMonitorLevel(v) {
    const n = Number(v);
    if (!Number.isFinite(n)) return this.monitorLevel;
    this.monitorLevel = Math.min(1.5, Math.max(0, n));
    if (this.monitoring) this.audio.setInputLevel(this.monitorLevel);
    else this.audio.inputLevel = this.monitorLevel;
    return this.monitorLevel;
  }

  record() {
    if (!this.armed) throw new Error('Arm an input before recording.');
    if (this.recording || this.audio.taping) throw new Error('The tape head is already in use.');
    // The take is of the field: at standby it comes up first, as the console's TAPE does.
    if (!this.audio.engaged || !this.audio.nodes) this.engage();
    if (!this.audio.startTape(INPUT_TAPE_OWNER)) throw new Error('The processed recorder could not start.');
    this.recording = true;
    this.setStatus(S.RECORDING);
  }

  async stop() {
    if (!this.recording) return null;
    this.recording = false;
    this.busy = true;
    this.setStatus(S.ENCODING);
    try {
      const buf = await this.audio.endTape();
      if (!buf) throw new Error('The recorder captured no audio.');
      if (isSilentTake(buf)) {
        this.setStatus(S.SILENT, 'silent-take');
        return null;
      }
      const name = recordingName(this.now());
      const bytes = encodeWav(buf);
      const saved = await this.deliver(bytes, name);
      const result = { path: saved && saved.path, name: (saved && saved.name) || name, renamed: !!(saved && saved.renamed) };
      this.setStatus(result.renamed ? `FILED AS ${result.name}` : `FILED · ${result.name}`);
      return result;
    } catch (e) {
      this.setStatus(S.DELIVERY_FAILED, (e && e.message) || 'recording-failed');
      throw e;
    } finally {
      this.busy = false;
      this._notify();
    }
  }

  // Files the running take as STOP WAV would, the status line saying why first.
  async _fileWith(notice, error = null) {
    try {
      await this.stop();
      this.setStatus(`${notice} · ${this.status}`, error);
    } catch {
      this.setStatus(`${notice} · ${this.status}`, this.error);
    }
  }

  async _tapeFull(notice) {
    if (this.recording) await this._fileWith(notice);
  }

  // The input went away: the take is the instrument's own output, so what was caught is filed
  // and the tape head freed; then the controller is idle.
  async _lost(status, error) {
    if (!this.armed) return;
    const recording = this.recording;
    this.armed = false;
    this.monitoring = false;
    this.devices = [];
    try { this.audio.closeInput(); } catch {}
    if (recording) await this._fileWith(status, error);
    else this.setStatus(status, error);
  }

  _endTake() {
    if (!this.recording) return;
    this.recording = false;
    try { this.audio.stopTape(); } catch {}
  }

  disarm() {
    if (this.recording) throw new Error('Stop the recording before disarming.');
    this._close();
    this.setStatus(S.DISARMED);
  }

  _close() {
    try { this.audio.setInputLevel(0); } catch {}
    try { this.audio.closeInput(); } catch {}
    this.audio.inputLevel = this.monitorLevel;
    this.armed = false;
    this.monitoring = false;
    this.devices = [];
  }

  teardown() {
    this._endTake();
    this._close();
    if (this.mediaDevices && typeof this.mediaDevices.removeEventListener === 'function') {
      this.mediaDevices.removeEventListener('devicechange', this._onDeviceChange);
    }
    if (this.audio && this.audio.onTapeFull === this._tapeHook) this.audio.onTapeFull = this._earlierTapeHook;
    if (this.audio && this.audio.onInputLost === this._inputHook) this.audio.onInputLost = null;
    this.listener = null;
  }
}
