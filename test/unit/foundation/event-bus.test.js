import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EventBus, TOPICS, WRITERS, isDevelopmentLocation } from '../../../web/src/foundation/event-bus.js';

function quietConsole() {
  const lines = { warn: [], error: [] };
  return { lines, console: { warn: (...a) => lines.warn.push(a), error: (...a) => lines.error.push(a) } };
}

test('eleven topics with their writer rights', () => {
  assert.equal(Object.keys(TOPICS).length, 11);
  assert.deepEqual(TOPICS['intent/param'], ['*']);
  assert.deepEqual(TOPICS['audio/mic-spectrum'], ['B']);
});

// [topic, writer, allowed, reason when refused]
const RIGHTS = [
  ['field/updated', 'A', true],
  ['field/updated', 'shell', false, 'writer "shell" may not publish "field/updated" (allowed: A)'],
  ['intent/param', 'shell', true],
  ['intent/param', 'B', true],
  ['intent/lens', 'anyone', true],
  ['gesture/frame', 'B', true],
  ['gesture/recognized', 'A', false, 'writer "A" may not publish "gesture/recognized" (allowed: B)'],
  ['audio/spectrum', 'A', true],
  ['audio/mic-spectrum', 'A', false, 'writer "A" may not publish "audio/mic-spectrum" (allowed: B)'],
  ['breath/phase', 'A', true],
  ['session/mark', 'A', true],
  ['session/sealed', 'B', false, 'writer "B" may not publish "session/sealed" (allowed: A)'],
  ['arrival/sternum', 'A', true],
  ['arrival/sternum', 'B', false, 'writer "B" may not publish "arrival/sternum" (allowed: A)'],
  ['nonsense', 'A', false, 'unknown topic "nonsense"'],
  ['field/other', 'A', false, 'unknown topic "field/other"'],
  ['/updated', 'A', false, 'unknown topic "/updated"'],
  ['intent/param', '', false, 'publish to "intent/param" with no writer identity'],
  ['intent/param', undefined, false, 'publish to "intent/param" with no writer identity'],
];

test('rights table: development throws, production warns and answers false, nothing delivered', () => {
  for (const [topic, writer, allowed, reason] of RIGHTS) {
    for (const dev of [true, false]) {
      const { lines, console } = quietConsole();
      const b = new EventBus({ dev, console });
      let delivered = 0;
      b.subscribe(topic, () => { delivered += 1; });
      b.subscribe('arrival/*', () => { delivered += 1; });
      const text = `[bus] writer-rights violation: ${reason}`;
      if (allowed) {
        assert.equal(b.publish(topic, {}, writer), true, topic);
        assert.ok(delivered >= 1, topic);
      } else if (dev) {
        assert.throws(() => b.publish(topic, {}, writer), { message: text });
        assert.equal(delivered, 0);
      } else {
        assert.equal(b.publish(topic, {}, writer), false);
        assert.deepEqual(lines.warn, [[text]]);
        assert.equal(delivered, 0);
      }
    }
  }
});

test('family subscribers receive every member topic after the exact ones', () => {
  const b = new EventBus({ dev: true });
  const seen = [];
  b.subscribe('arrival/*', (p, t) => seen.push(['family', t, p]));
  b.subscribe('arrival/sternum', (p, t) => seen.push(['exact', t, p]));
  b.publish('arrival/sternum', 1, WRITERS.A);
  assert.deepEqual(seen, [['exact', 'arrival/sternum', 1], ['family', 'arrival/sternum', 1]]);
});

test('a throwing subscriber is logged and the next one still runs', () => {
  const { lines, console } = quietConsole();
  const b = new EventBus({ dev: true, console });
  const seen = [];
  const boom = new Error('boom');
  b.subscribe('intent/param', () => { throw boom; });
  b.subscribe('intent/param', (p) => seen.push(p));
  assert.equal(b.publish('intent/param', 'x', 'shell'), true);
  assert.deepEqual(seen, ['x']);
  assert.deepEqual(lines.error, [['[bus] subscriber of "intent/param" threw', boom]]);
});

test('subscriptions are sets and removal is idempotent', () => {
  const b = new EventBus({ dev: true });
  let n = 0;
  const fn = () => { n += 1; };
  const off = b.subscribe('intent/lens', fn);
  b.subscribe('intent/lens', fn);
  b.publish('intent/lens', null, 'shell');
  assert.equal(n, 1);
  off();
  off();
  b.publish('intent/lens', null, 'shell');
  assert.equal(n, 1);
});

test('unsubscribing removes that subscriber only, from its topic and never from the family', () => {
  const b = new EventBus({ dev: true });
  const seen = [];
  const on = (topic, name) => b.subscribe(topic, () => seen.push(name));
  const offFirst = on('arrival/sternum', 'first');
  on('arrival/sternum', 'second');
  const offFamily = on('arrival/*', 'family');
  on('arrival/*', 'family too');
  offFirst();
  b.publish('arrival/sternum', null, WRITERS.A);
  assert.deepEqual(seen.splice(0), ['second', 'family', 'family too']);
  offFamily();
  b.publish('arrival/sternum', null, WRITERS.A);
  assert.deepEqual(seen.splice(0), ['second', 'family too']);
  // One that leaves while the topic is being delivered does not cut the others' turn.
  let offSelf = null;
  offSelf = b.subscribe('arrival/sternum', () => { seen.push('once'); offSelf(); });
  on('arrival/sternum', 'after');
  b.publish('arrival/sternum', null, WRITERS.A);
  b.publish('arrival/sternum', null, WRITERS.A);
  assert.deepEqual(seen, ['second', 'once', 'after', 'family too', 'second', 'after', 'family too']);
});

test('development detection', () => {
  const cases = [
    [undefined, true], [null, true],
    [{ protocol: 'http:', hostname: 'localhost' }, true],
    [{ protocol: 'http:', hostname: '127.0.0.1' }, true],
    [{ protocol: 'ulma:', hostname: 'localhost' }, true],
    [{ protocol: 'file:', hostname: 'example.org' }, true],
    [{ protocol: 'https:', hostname: '' }, true],
    [{ protocol: 'https:', hostname: 'ulma.example' }, false],
    [{ protocol: 'http:', hostname: '127.0.0.2' }, false],
  ];
  for (const [loc, dev] of cases) assert.equal(isDevelopmentLocation(loc), dev, JSON.stringify(loc));
});
