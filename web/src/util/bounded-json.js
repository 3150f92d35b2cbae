// Bounds for JSON that comes from outside. Parsing has no depth limit, but copying and printing
// recurse, so a value nested thousands deep must be refused or cut before either touches it.

/** The deepest nesting any document, token or stored recipe may have. */
const MAX_JSON_DEPTH = 64;

/** Whether `value` nests objects and lists at most `max` deep; walks without recursion. */
export function withinDepth(value, max = MAX_JSON_DEPTH) {
  if (value === null || typeof value !== 'object') return true;
  const stack = [[value, 1]];
  while (stack.length) {
    const [node, depth] = stack.pop();
    if (depth > max) return false;
    for (const key in node) {
      if (!Object.prototype.hasOwnProperty.call(node, key)) continue;
      const child = node[key];
      if (child !== null && typeof child === 'object') stack.push([child, depth + 1]);
    }
  }
  return true;
}

/**
 * A short text of any JSON value for messages: strings as they are, everything else as JSON,
 * nested at most four deep and cut to `limit` code units. Never calls into the value.
 */
export function boundedText(value, limit = 64) {
  if (typeof value === 'string') return value.slice(0, limit);
  let out = '';
  const full = () => out.length >= limit;
  const walk = (v, depth) => {
    if (v === null || typeof v !== 'object') {
      out += typeof v === 'string' ? JSON.stringify(v.slice(0, limit)) : typeof v === 'function' ? 'function' : String(v);
      return;
    }
    if (depth >= 4) { out += '…'; return; }
    const list = Array.isArray(v);
    out += list ? '[' : '{';
    let first = true;
    for (const key in v) {
      if (!Object.prototype.hasOwnProperty.call(v, key)) continue;
      if (!first) out += ',';
      first = false;
      if (!list) out += `${JSON.stringify(key.slice(0, limit))}:`;
      walk(v[key], depth + 1);
      if (full()) return;
    }
    out += list ? ']' : '}';
  };
  walk(value, 0);
  return out.slice(0, limit);
}
