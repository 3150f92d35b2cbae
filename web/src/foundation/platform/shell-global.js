// The name of the window global the desktop shell injects at document start, the one host
// event, and how a runtime object maps to its window. Kept apart so tests and the fake host
// name the same global as the real shell.
export const BRIDGE_GLOBAL = '__ULMA_HOST__';
export const OPEN_DOCUMENT_EVENT = 'ulma://open-document';

/** The window a runtime object stands for: its `window` member, else the object itself. */
export function windowOf(runtime = globalThis) {
  if (runtime && typeof runtime === 'object' && runtime.window) return runtime.window;
  return runtime;
}
