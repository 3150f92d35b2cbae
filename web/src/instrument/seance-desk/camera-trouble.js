// What a failed or lost camera means for the operator: it went away while it was read, another
// program holds it, there is none, or it was refused. Each reads differently.
import { cameraMissing } from '../../util/camera-devices.js';

// NotReadableError is what a camera held by another program raises; TrackStartError its older name.
const BUSY_NAMES = new Set(['NotReadableError', 'TrackStartError']);

/** 'lost', 'busy', 'missing' or 'refused'. */
export async function cameraTrouble(error, mediaDevices) {
  const name = error && error.name;
  if (name === 'CameraLostError') return 'lost';
  if (BUSY_NAMES.has(name)) return 'busy';
  return (await cameraMissing(error, mediaDevices)) ? 'missing' : 'refused';
}
