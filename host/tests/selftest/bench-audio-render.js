// Probe: the offline render speed of the live graph inside the desktop window (on bench-blank.html).
import { finish, query } from './bench-report.js';
import { measureAudioRender } from './bench-audio-graphs.js';

finish(() => measureAudioRender({ root: '', seconds: Number(query.get('seconds') || 60) }));
