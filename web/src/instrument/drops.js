// Files dropped on the window: a session document opens through the document service; a
// recording becomes the bed and the field comes up. The Player takes no drops here.
import { PlacementRefused, sizeRefusal } from '../audio/placement.js';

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
    if (!String(file.type).startsWith('audio')) return;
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
