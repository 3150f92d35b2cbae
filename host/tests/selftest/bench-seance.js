// Probe: the camera reading's per-sample cost inside the desktop window (on bench-blank.html).
import { finish, query } from './bench-report.js';
import { measureSamples } from './bench-seance-sample.js';

finish(() => measureSamples({ root: '', samples: Number(query.get('samples') || 300) }));
