// The page's event bus: named topics, each with the writer families allowed to publish on it.
// A rights violation is a programming fault: loud (thrown) while developing, a warning in public.

export const WRITERS = Object.freeze({ A: 'A', B: 'B', SHELL: 'shell', ANY: '*' });

const { A, B, ANY } = WRITERS;

export const TOPICS = Object.freeze({
  'field/updated': Object.freeze([A]),
  'intent/param': Object.freeze([ANY]),
  'intent/lens': Object.freeze([ANY]),
  'gesture/frame': Object.freeze([B]),
  'gesture/recognized': Object.freeze([B]),
  'audio/spectrum': Object.freeze([A]),
  'audio/mic-spectrum': Object.freeze([B]),
  'breath/phase': Object.freeze([A]),
  'session/mark': Object.freeze([A]),
  'session/sealed': Object.freeze([A]),
  'arrival/*': Object.freeze([A]),
});

const DEV_HOSTS = new Set(['localhost', '127.0.0.1', '']);

/** Loopback, empty host, a file page or no page location at all count as development. */
export function isDevelopmentLocation(location) {
  if (!location || typeof location !== 'object') return true;
  if (location.protocol === 'file:') return true;
  return DEV_HOSTS.has(String(location.hostname ?? ''));
}

/** "arrival/sternum" → "arrival/*"; null for a topic without "/" after its first character. */
function familyOf(topic) {
  const slash = topic.indexOf('/');
  return slash >= 1 ? `${topic.slice(0, slash)}/*` : null;
}

function rightsFor(topic) {
  if (Object.hasOwn(TOPICS, topic)) return TOPICS[topic];
  const family = familyOf(topic);
  return family && Object.hasOwn(TOPICS, family) ? TOPICS[family] : null;
}

const quote = (text) => `"${text}"`;

export class EventBus {
  constructor({ dev = isDevelopmentLocation(globalThis.location), console: log = globalThis.console } = {}) {
    this.dev = Boolean(dev);
    this.log = log;
    this.subscribers = new Map();
  }

  /** `topic` is exact or a family "prefix/*". Answers the function that removes `fn`. */
  subscribe(topic, fn) {
    const key = String(topic);
    let set = this.subscribers.get(key);
    if (!set) {
      set = new Set();
      this.subscribers.set(key, set);
    }
    set.add(fn);
    return () => { set.delete(fn); };
  }

  publish(topic, payload, writer) {
    const name = String(topic);
    const rights = rightsFor(name);
    let reason = null;
    if (!rights) reason = `unknown topic ${quote(name)}`;
    else if (writer === undefined || writer === null || writer === '') {
      reason = `publish to ${quote(name)} with no writer identity`;
    } else if (!rights.includes(ANY) && !rights.includes(writer)) {
      reason = `writer ${quote(writer)} may not publish ${quote(name)} (allowed: ${rights.join(', ')})`;
    }
    if (reason) return this.violation(reason);
    this.deliver(name, name, payload);
    const family = familyOf(name);
    if (family && family !== name) this.deliver(family, name, payload);
    return true;
  }

  deliver(key, topic, payload) {
    const set = this.subscribers.get(key);
    if (!set) return;
    // A copy: a subscriber may subscribe or unsubscribe while we walk the list.
    for (const fn of [...set]) {
      try {
        fn(payload, topic);
      } catch (error) {
        this.log?.error?.(`[bus] subscriber of ${quote(topic)} threw`, error);
      }
    }
  }

  violation(reason) {
    const text = `[bus] writer-rights violation: ${reason}`;
    if (this.dev) throw new Error(text);
    this.log?.warn?.(text);
    return false;
  }
}

/** The page's one bus. */
export const bus = new EventBus();
