// Probe: the control bench's build and tick inside the desktop window.
import { finish } from './bench-report.js';
import { measureBench } from './bench-controls-build.js';

finish(() => measureBench());
