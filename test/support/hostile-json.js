// Structural mutations of valid JSON samples for the property tests of untrusted parsers: one
// to three members of a sample, anywhere in its tree, are replaced by something hostile (an
// object where a number belongs, nesting 100,000 deep, a huge string, a number that parses as
// an infinity). The result is text, since some of these cannot pass through JSON.stringify.
import fc from 'fast-check';

const DEEP = 100_000;

/** Hostile JSON texts, each standing in for one member. */
export const HOSTILE_TEXTS = Object.freeze([
  '{"valueOf":0,"toString":0}',
  '{"toString":{"valueOf":0}}',
  `${'['.repeat(DEEP)}${']'.repeat(DEEP)}`,
  `${'{"a":'.repeat(DEEP)}0${'}'.repeat(DEEP)}`,
  `"${'x'.repeat(1 << 20)}"`,
  '1e999',
  '-1e999',
  '-0',
  '1.7976931348623157e308',
  '[]',
  '{}',
  'null',
  '"__proto__"',
  '{"__proto__":{"polluted":1}}',
]);

// Every path in a JSON tree, the root's own members first.
function paths(value, prefix = [], out = []) {
  if (value === null || typeof value !== 'object') return out;
  for (const key of Object.keys(value)) {
    const path = [...prefix, key];
    out.push(path);
    paths(value[key], path, out);
  }
  return out;
}

const marker = (i) => `\u0001hostile-${i}\u0001`;

/** The text of `sample` with the members at `picks` ({path, hostile}) replaced. */
export function mutatedText(sample, picks) {
  const copy = JSON.parse(JSON.stringify(sample));
  const all = paths(copy);
  const used = [];
  picks.forEach(({ at, hostile }, i) => {
    if (all.length === 0) return;
    const path = all[at % all.length];
    let node = copy;
    for (const key of path.slice(0, -1)) {
      node = node?.[key];
      if (node === null || typeof node !== 'object') return;
    }
    node[path.at(-1)] = marker(i);
    used.push([i, HOSTILE_TEXTS[hostile % HOSTILE_TEXTS.length]]);
  });
  let text = JSON.stringify(copy);
  for (const [i, hostile] of used) text = text.replace(JSON.stringify(marker(i)), () => hostile);
  return text;
}

/** An arbitrary of one to three mutation picks. */
export const picksArbitrary = fc.array(
  fc.record({ at: fc.nat(), hostile: fc.nat(HOSTILE_TEXTS.length - 1) }),
  { minLength: 1, maxLength: 3 },
);

/** An arbitrary of mutated texts of `sample`. */
export function hostileText(sample) {
  return picksArbitrary.map((picks) => mutatedText(sample, picks));
}

/** UTF-8 JSON text as a token (URL-safe Base64 without padding). */
export function tokenOfText(text) {
  return Buffer.from(text, 'utf8').toString('base64url');
}
