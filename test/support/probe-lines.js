// The lines a window's probe module reports on a child's stdout, and waits on them: each line is
// "<what> <value>", sent whenever that state changes, so the latest line of a kind is its state.
import { eachLine } from './lines.js';

// Adds to `child`: `lines`, `stderrText` (its tail) and `waitFor(what, value, ms)`, which
// resolves once the latest report of `what` reads `value` (or is `what` alone, without one).
export function probeLines(child, defaultWait = 60000) {
  child.lines = [];
  child.stderrText = '';
  const waiters = new Set();
  eachLine(child.stdout, (line) => {
    child.lines.push(line);
    for (const w of [...waiters]) w.look();
  });
  if (child.stderr) child.stderr.on('data', (d) => { child.stderrText = (child.stderrText + d).slice(-4000); });
  const latest = (what) => child.lines.findLast((l) => l === what || l.startsWith(`${what} `));
  child.waitFor = (what, value, ms = defaultWait) => new Promise((resolve, reject) => {
    const want = value === undefined ? what : `${what} ${value}`;
    const w = {
      look() {
        if (latest(what) !== want) return;
        waiters.delete(w);
        clearTimeout(w.timer);
        resolve();
      },
    };
    w.timer = setTimeout(() => {
      waiters.delete(w);
      reject(new Error(`no "${want}" within ${ms} ms (last: ${latest(what)}); the probe said:\n${child.lines.join('\n')}\n${child.stderrText}`));
    }, ms);
    waiters.add(w);
    w.look();
  });
  return child;
}
