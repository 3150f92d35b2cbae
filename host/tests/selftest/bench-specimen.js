// Probe: SPECIMEN's decoded frames inside the desktop window (on bench-blank.html). Each step
// is reported as a line, and the driver samples the window's memory when it sees it.
import { finish, report } from './bench-report.js';
import { SPECIMEN_STEPS, specimenStep } from './bench-specimen-memory.js';

finish(async () => {
  const out = [];
  for (const step of SPECIMEN_STEPS) {
    const bytes = await specimenStep('', step);
    await report(`bench: step ${step}`);
    await new Promise((r) => setTimeout(r, 300));
    out.push({ step, bytes });
  }
  return out;
});
