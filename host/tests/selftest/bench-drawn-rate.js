// Probe: the instrument page engaged inside the desktop window, each lens in turn: how many
// animation frames the page got and how many it drew its lens in. Each lens's span is framed by
// "bench: start <name>" and "bench: end <name>" lines, so the driver reads the window's CPU
// around it.
import { finish, query, report } from './bench-report.js';
import { DRAWN_RATE_LENSES, measureDrawnRate } from './bench-drawn-rate-page.js';

const SECONDS = Number(query.get('seconds') || 10);

finish(async () => measureDrawnRate(window, { seconds: SECONDS, lenses: DRAWN_RATE_LENSES, mark: report }));
