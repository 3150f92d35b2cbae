// Probe: SPECIMEN and NEURAL drawn inside the desktop window (on bench-blank.html), to be
// compared with the same drawing in Chromium.
import { finish } from './bench-report.js';
import { shootLens } from './lens-shot-frames.js';

finish(async () => [await shootLens({ root: '', file: 'specimen', name: 'SPECIMEN' }), await shootLens({ root: '', file: 'neural', name: 'NEURAL' })]);
