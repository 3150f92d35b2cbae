// Whether a failed camera open means there is no camera at all. WebKitGTK raises
// OverconstrainedError (not NotFoundError) when no video device exists, so a failure that is not
// a refusal is checked against the device list before it is blamed on another application.
const MISSING_NAMES = new Set(['NotFoundError', 'DevicesNotFoundError']);
const REFUSAL_NAMES = new Set(['NotAllowedError', 'PermissionDeniedError', 'SecurityError']);

// mediaDevices: the page's navigator.mediaDevices (or a stand-in with enumerateDevices).
export async function cameraMissing(error, mediaDevices) {
  const name = error && error.name;
  if (MISSING_NAMES.has(name)) return true;
  if (REFUSAL_NAMES.has(name)) return false;
  if (!mediaDevices || typeof mediaDevices.enumerateDevices !== 'function') return false;
  try {
    const devices = await mediaDevices.enumerateDevices();
    return !Array.from(devices || []).some((d) => d && d.kind === 'videoinput');
  } catch {
    return false;
  }
}
