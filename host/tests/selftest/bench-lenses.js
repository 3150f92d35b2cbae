// Probe: the per-lens frame measurement inside the desktop window (on bench-blank.html).
import { finish, query } from './bench-report.js';
import { measureLenses, timerTick } from './bench-lens-frames.js';

finish(async () => ({ tick: timerTick(), rows: await measureLenses({ root: '', frames: Number(query.get('frames') || 300) }) }));
