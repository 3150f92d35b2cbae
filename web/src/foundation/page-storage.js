// The page's local storage, or null where the web view refuses access outright.
export function pageStorage(win = globalThis) {
  try {
    return win.localStorage ?? null;
  } catch {
    return null;
  }
}
