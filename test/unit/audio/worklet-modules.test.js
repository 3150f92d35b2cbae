import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addWorkletModule } from '../../../web/src/audio/worklet-modules.js';

const context = (addModule, state = 'running') => ({ state, audioWorklet: { addModule } });
const domError = (name, message) => Object.assign(new Error(message), { name });

// A failed load says what failed, from a second fetch of the module, whatever the platform's own
// message blames; a load cut short by a closed context or an abort is no failure at all.
test('a worklet module that fails says its true cause; one cut short is marked cancelled', async () => {
  const cors = () => Promise.reject(domError('Error', 'blocked by CORS policy'));
  const cases = [
    ['a missing file', cors, async () => ({ ok: false, status: 404 }), 'the module could not be fetched (HTTP 404)', false],
    ['a file that does not run', () => Promise.reject(new SyntaxError('Unexpected token')), async () => ({ ok: true, status: 200 }), 'the module was fetched but did not run: Unexpected token', false],
    ['a server gone', cors, async () => { throw new TypeError('Failed to fetch'); }, 'the module could not be fetched: Failed to fetch', false],
    ['an import cancelled', () => Promise.reject(domError('AbortError', 'Importing a module script is canceled.')), async () => assert.fail('no fetch'), null, true],
  ];
  for (const [name, addModule, fetcher, cause, cancelled] of cases) {
    const e = await addWorkletModule(context(addModule), '/m.js', { fetcher }).then(() => null, (err) => err);
    assert.ok(e, `${name}: rejects`);
    assert.equal(e.cancelled, cancelled, `${name}: cancelled`);
    if (cause) assert.equal(e.message, cause, name);
  }
  const closed = context(() => Promise.reject(new Error('Unable to load a worklet module')), 'running');
  const loading = addWorkletModule(closed, '/m.js', { fetcher: async () => assert.fail('no fetch') });
  closed.state = 'closed';
  assert.equal((await loading.catch((e) => e)).cancelled, true, 'a context closed meanwhile');
  assert.equal(await addWorkletModule(context(() => Promise.resolve()), '/m.js'), undefined, 'a module that loads');
});
