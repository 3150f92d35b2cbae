// How a bench probe talks to the bench driver: one line each through the test build's host.
// The driver reads "bench: result <json>" as the run's figures and "bench: failed <text>" as its end.
const host = window.__ULMA_HOST__;

export const report = (line) => host.invoke('selftest_report', { line });

// `keepOnFailure(error)`: true leaves the window as the failure found it, for the driver to look
// at (the driver then ends it).
export async function finish(work, { keepOnFailure = () => false } = {}) {
  try {
    const result = await work();
    await report(`bench: result ${JSON.stringify(result)}`);
  } catch (e) {
    await report(`bench: failed ${(e && e.message) || String(e)}`);
    if (keepOnFailure(e)) return;
  }
  await host.invoke('selftest_close', {});
}

export const query = new URLSearchParams(location.search);
