// Files dropped on the window: a session document opens through the document service; a
// recording (known by its first bytes, whatever media type it claims) becomes the bed and the
// field comes up. Every other file, and every recording that is not placed, is answered with
// a line. The Player takes no drops here.
import { PlacementRefused, sizeRefusal } from '../audio/material/placement.js';
import { placeRecording } from '../audio/material/intake.js';
import { recordingContainer } from '../audio/material/recording-length.js';

// The bytes a recording's container opens with.
const SNIFF_BYTES = 12;
const NOT_A_RECORDING = 'NOT PLACED · NOT A RECORDING IT CAN PLACE';

/** Whether the first bytes of a file are those of a recording the page can decode. */
export const looksLikeRecording = (head) => recordingContainer(head) !== null;

// What a dropped file is to the page: "recording" by its bytes; "audio" when its bytes are
// none the page knows but its type says sound (the platform may decode more kinds than these,
// and the decode is bounded in time); otherwise "other".
export async function dropKind(file) {
  let head = null;
  try {
    head = new Uint8Array(await file.slice(0, SNIFF_BYTES).arrayBuffer());
  } catch {}
  if (head && looksLikeRecording(head)) return 'recording';
  return String(file.type).startsWith('audio') ? 'audio' : 'other';
}

export function wireDrops({ win, audio, playerSurface, transport, rebuildControls, documents, statusLine }) {
  // A dropped session document is opened by the document service from its own contents.
  async function openDroppedDocument(file) {
    try {
      const service = documents();
      if (!service) throw new Error('');
      const opened = await service.loadSource(file);
      statusLine.show(`OPENED · ${opened.title}`, 'ok');
    } catch (error) {
      statusLine.showError(error, 'The dropped ULMA document could not be opened.');
    }
  }
  win.addEventListener('dragover', (e) => e.preventDefault());
  win.addEventListener('drop', async (e) => {
    e.preventDefault();
    if (playerSurface) return;
    const file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (!file) return;
    if (/\.ulma$/i.test(file.name)) {
      await openDroppedDocument(file);
      return;
    }
    const name = String(file.name);
    if ((await dropKind(file)) === 'other') {
      statusLine.showError(`${NOT_A_RECORDING} · ${name}`);
      return;
    }
    // A recording that cannot serve is refused in words before anything of the field changes,
    // one of the wrong size before its bytes are read.
    const badSize = sizeRefusal(file.size);
    if (badSize) {
      statusLine.showError(`${badSize} · ${name}`);
      return;
    }
    try {
      const bytes = await file.arrayBuffer();
      await placeRecording(audio, 'bed', bytes, file.name, { timers: win });
      if (!audio.engaged) transport.toggleEngage();
      rebuildControls();
    } catch (error) {
      const refused = error instanceof PlacementRefused;
      statusLine.showError(refused ? `${error.message} · ${name}` : `${NOT_A_RECORDING} · ${name}`);
    }
  });
}
