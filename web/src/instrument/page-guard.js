// One step of the page run under a guard: a failure is logged once per kind (frame steps
// repeat) and the page goes on. `arg` is handed to the step, so frame steps are made once
// instead of once a frame.
export function createGuard(log = console) {
  const reported = new Set();
  return (what, fn, arg) => {
    try {
      return fn(arg);
    } catch (error) {
      const key = `${what}:${error && error.message}`;
      if (!reported.has(key)) {
        reported.add(key);
        log.error(`ULMA: ${what} failed:`, error);
      }
      return undefined;
    }
  };
}
