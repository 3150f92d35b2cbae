// The line-in: a device opened as a music signal (no echo cancellation, noise suppression or
// automatic gain), entering before the filter through inputGain, metered raw on a private
// analyser, and captured raw for the bench's placements.
import { openTap, closeTap, joinBlocks } from '../loop/taps.js';
import { LOOP_CAPTURE_MAX_SECONDS } from '../loop/looper.js';
import { toFinite } from '../param-guard.js';

const INPUT_CLOSED_MESSAGE = 'Input permission is required before listing devices.';
// The name of the error a capture ends with when the input closes under it (disarmed, removed).
export const CAPTURE_ENDED_ERROR = 'CaptureEndedError';

function mediaDevicesOf(engine) {
  const md = engine._mediaDevices !== undefined ? engine._mediaDevices : globalThis.navigator && globalThis.navigator.mediaDevices;
  if (!md || typeof md.getUserMedia !== 'function') throw new Error('Audio input is not available here.');
  return md;
}

function inputConstraints(deviceId) {
  const audio = { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 2 };
  if (deviceId) audio.deviceId = { exact: deviceId };
  return { audio, video: false };
}

function stopTracks(stream) {
  for (const t of stream.getTracks ? stream.getTracks() : []) { try { t.stop(); } catch {} }
}

export async function openInput(engine, deviceId) {
  const id = deviceId ? String(deviceId) : '';
  if (engine.inputOpen && engine._input && (!id || id === engine._input.deviceId)) return true;
  if (engine.inputOpen) closeInput(engine);
  const nodes = engine._build();
  const token = (engine._inputToken = (engine._inputToken || 0) + 1);
  const stream = await mediaDevicesOf(engine).getUserMedia(inputConstraints(id));
  if (engine._inputToken !== token) { // closed or reopened while the platform asked
    stopTracks(stream);
    throw new Error('The input was closed while it opened.');
  }
  const ctx = engine.ctx;
  const track = stream.getAudioTracks()[0];
  const settings = track && typeof track.getSettings === 'function' ? track.getSettings() : {};
  const source = ctx.createMediaStreamSource(stream);
  const analyser = ctx.createAnalyser();
  analyser.fftSize = 1024;
  source.connect(nodes.inputGain);
  source.connect(analyser);
  const input = { stream, source, analyser, deviceId: String((settings && settings.deviceId) || id || ''), data: new Float32Array(1024), captures: new Set() };
  const ended = () => {
    if (engine._input !== input) return;
    closeInput(engine);
    if (typeof engine.onInputLost === 'function') {
      try { engine.onInputLost(); } catch (e) { engine._warn('onInputLost', `input hook failed: ${e && e.message}`); }
    }
  };
  for (const t of stream.getTracks()) {
    if (typeof t.addEventListener === 'function') t.addEventListener('ended', ended);
  }
  engine._input = input;
  engine.inputOpen = true;
  engine.params.to(nodes.inputGain.gain, engine.inputLevel, ctx.currentTime, 0.3, 'inputLevel');
  return true;
}

export async function listInputDevices(engine) {
  if (!engine.inputOpen) throw new Error(INPUT_CLOSED_MESSAGE);
  const all = await mediaDevicesOf(engine).enumerateDevices();
  return all.filter((d) => d.kind === 'audioinput');
}

export function closeInput(engine) {
  engine._inputToken = (engine._inputToken || 0) + 1;
  engine.inputOpen = false;
  if (engine.nodes) engine.params.to(engine.nodes.inputGain.gain, 0, engine.ctx.currentTime, 0.2, 'inputLevel');
  const input = engine._input;
  if (!input) return;
  engine._input = null;
  for (const c of input.captures) c.fail(Object.assign(new Error('The input closed during the capture.'), { name: CAPTURE_ENDED_ERROR }));
  try { input.source.disconnect(); } catch {}
  stopTracks(input.stream);
}

export function inputMeter(engine) {
  const input = engine._input;
  if (!engine.inputOpen || !input) return 0;
  input.analyser.getFloatTimeDomainData(input.data);
  let sum = 0;
  for (const v of input.data) sum += v * v;
  const r = Math.sqrt(sum / input.data.length);
  return Number.isFinite(r) ? r : 0;
}

export async function captureInput(engine, seconds) {
  const s = toFinite(seconds);
  const wanted = s !== null && s > 0 ? Math.min(s, LOOP_CAPTURE_MAX_SECONDS) : 3;
  if (!engine.inputOpen) await openInput(engine);
  const input = engine._input;
  const ctx = engine.ctx;
  const need = Math.ceil(wanted * ctx.sampleRate);
  return new Promise((resolve, reject) => {
    const job = {};
    const finish = () => { input.captures.delete(job); closeTap(job.tap); };
    job.fail = (e) => { finish(); reject(e); };
    job.tap = openTap(ctx, input.source, (tap) => {
      if (tap.frames < need) return;
      finish();
      resolve(joinBlocks(ctx, tap));
    });
    input.captures.add(job);
  });
}
