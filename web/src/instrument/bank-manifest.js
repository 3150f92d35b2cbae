// The sound bank's manifest, read once for the file names a recipe's field-library layer may
// name. Until it arrives, and when it cannot be read, a layer is held to the form of its address
// alone; a failure says so on the status line and on the console.
export const BANK_MANIFEST_URL = 'assets/bank/manifest.json';
export const BANK_MANIFEST_FAILURE = "The sound bank's manifest could not be loaded: layers are checked by name only.";

/**
 * {files() → the manifest's file names as a Set, or null; load() → a promise that settles once
 * the one fetch has, and never rejects}. deps: status {showError}, fetcher(url), log.
 */
export function createBankManifest({ status, fetcher = (url) => globalThis.fetch(url), log = globalThis.console } = {}) {
  let files = null;
  let loading = null;

  function fetchFiles() {
    return new Promise((resolve) => { resolve(fetcher(BANK_MANIFEST_URL)); })
      .then((response) => {
        if (!response || !response.ok) throw new Error(`the server answered ${response ? response.status : 'nothing'}`);
        return response.json();
      })
      .then((manifest) => {
        if (!manifest || !Array.isArray(manifest.layers)) throw new Error('the manifest lists no layers');
        files = new Set(manifest.layers.map((layer) => String(layer.file)));
      })
      .catch((error) => {
        if (log && typeof log.error === 'function') log.error('ULMA: the bank manifest could not be loaded:', error);
        if (status && typeof status.showError === 'function') status.showError(null, BANK_MANIFEST_FAILURE);
      });
  }

  return {
    files: () => files,
    load() {
      if (!loading) loading = fetchFiles();
      return loading;
    },
  };
}
