// Waits a probe shares: a pause, and a poll for a state that answers its value or fails by name.
export const sleep = (ms) => new Promise((r) => { setTimeout(r, ms); });

export async function until(test, ms, what) {
  const end = performance.now() + ms;
  for (;;) {
    const v = test();
    if (v) return v;
    if (performance.now() > end) throw new Error(`no ${what} within ${ms} ms`);
    await sleep(50);
  }
}
