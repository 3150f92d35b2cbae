// Feature flags: a named boolean per optional feature. A page global may override a flag with a
// boolean; nothing in the front end writes that global.
import { windowOf } from './platform/shell-global.js';

const FEATURE_DEFAULTS = Object.freeze({ mood: false });
const FEATURES_GLOBAL = '__ULMA_FEATURES__';

export function featureEnabled(name, runtime = globalThis) {
  const overrides = windowOf(runtime)?.[FEATURES_GLOBAL];
  if (overrides && typeof overrides === 'object' && Object.hasOwn(overrides, name) && typeof overrides[name] === 'boolean') {
    return overrides[name];
  }
  return Object.hasOwn(FEATURE_DEFAULTS, name) && FEATURE_DEFAULTS[name] === true;
}

/** Shows every `data-feature` element whose feature is on and hides the others. */
export function mountFeatureLinks(doc, runtime = globalThis) {
  if (!doc || typeof doc.querySelectorAll !== 'function') return;
  for (const el of doc.querySelectorAll('[data-feature]')) {
    const on = featureEnabled(el.getAttribute('data-feature'), runtime);
    el.hidden = !on;
    el.setAttribute('aria-hidden', on ? 'false' : 'true');
  }
}
