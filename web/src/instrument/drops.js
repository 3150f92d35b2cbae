// Files dropped on the window: a session document opens through the document service; a
// recording (by its media type, or by its first bytes when it names none) becomes the bed and
// the field comes up. The Player takes no drops here.
import { PlacementRefused, sizeRefusal } from '../audio/material/placement.js';

// The bytes a recording's container opens with, for a file that names no media type.
const SNIFF_BYTES = 12;
const ascii = (b, at, text) => [...text].every((c, i) => b[at + i] === c.charCodeAt(0));

/** Whether the first bytes of a file are those of a recording the page can decode. */
export function looksLikeRecording(head) {
  const b = head instanceof Uint8Array ? head : new Uint8Array(head || 0);
  if (b.length < 4) return false;
  if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WAVE')) return true;
  if (ascii(b, 0, 'FORM') && (ascii(b, 8, 'AIFF') || ascii(b, 8, 'AIFC'))) return true;
  if (ascii(b, 0, 'OggS') || ascii(b, 0, 'fLaC') || ascii(b, 0, 'ID3')) return true;
  if (ascii(b, 4, 'ftyp')) return true;
  if (b[0] === 0x1a && b[1] === 0x45 && b[2] === 0xdf && b[3] === 0xa3) return true;
  // An MPEG audio or ADTS frame's sync word.
  return b[0] === 0xff && (b[1] & 0xe0) === 0xe0;
}

// A file with no media type, or the generic one, is asked by its contents.
const untyped = (file) => !file.type || file.type === 'application/octet-stream';

async function isRecording(file) {
  if (String(file.type).startsWith('audio')) return true;
  if (!untyped(file)) return false;
  try {
    return looksLikeRecording(new Uint8Array(await file.slice(0, SNIFF_BYTES).arrayBuffer()));
  } catch {
    return false;
  }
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
    if (!(await isRecording(file))) {
      // Typed as something else (an image) it is ignored; a file that names nothing is answered.
      if (untyped(file)) statusLine.showError(`NOT PLACED · NOT A RECORDING IT CAN PLACE · ${file.name}`);
      return;
    }
    // A recording that cannot serve is refused in words before anything of the field changes.
    const tooLarge = sizeRefusal(file.size);
    if (tooLarge) {
      statusLine.showError(`${tooLarge} · ${file.name}`);
      return;
    }
    try {
      const bytes = await file.arrayBuffer();
      await audio.loadBed(bytes, file.name);
      if (!audio.engaged) transport.toggleEngage();
      rebuildControls();
    } catch (error) {
      const refused = error instanceof PlacementRefused;
      statusLine.showError(refused ? `${error.message} · ${file.name}` : null, 'The dropped recording could not be read.');
    }
  });
}
