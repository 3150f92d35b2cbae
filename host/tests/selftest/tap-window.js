// Probe: the block tap on a starved page inside the desktop window (on bench-blank.html), opened
// with its worklet loaded and while it loads.
import { finish } from './bench-report.js';
import { starvedTake } from './tap-starve.js';

finish(async () => [await starvedTake({ opened: 'loaded' }), await starvedTake({ opened: 'loading' })]);
