import { test } from 'node:test';
import assert from 'node:assert/strict';
import { initMidi } from '../../../../web/src/audio/input/midi.js';
import { FakeAccess } from '../../../support/fake-midi.js';

function engine({ engaged = true, built = true } = {}) {
  return {
    calls: [], engaged, nodes: built ? {} : null,
    midiNoteOn(n, v) { this.calls.push(['on', n, v]); },
    midiNoteOff(n) { this.calls.push(['off', n]); },
  };
}

test('no Web MIDI, or access refused: unsupported, no error', async () => {
  assert.deepEqual(await initMidi(engine(), { requestAccess: null }), { supported: false, access: null });
  assert.deepEqual(await initMidi(engine(), { requestAccess: async () => { throw new Error('SecurityError'); } }), { supported: false, access: null });
});

test('note on, note off, velocity 0 as a note off, other messages ignored; handlers get the channel', async () => {
  const access = new FakeAccess(1);
  const log = [];
  const res = await initMidi(engine(), {
    requestAccess: async () => access,
    onNoteOn: (n, v, ch) => log.push(['on', n, v, ch]),
    onNoteOff: (n, ch) => log.push(['off', n, ch]),
    onNote: (n, v) => log.push(['note', n, v]),
  });
  assert.equal(res.supported, true);
  const input = access.inputs.get('in0');
  input.send([0x93, 60, 127]);
  input.send([0x83, 60, 0]);
  input.send([0x92, 62, 0]);
  input.send([0xb0, 7, 100]);
  input.send([0xf8]);
  assert.deepEqual(log, [['on', 60, 1, 3], ['note', 60, 1], ['off', 60, 3], ['off', 62, 2]]);
});

test('without handlers the engine sounds the legacy voice; a note at standby engages first, and is dropped without a graph', async () => {
  const access = new FakeAccess(1);
  const a = engine({ engaged: false, built: false });
  let engaged = 0;
  await initMidi(a, { requestAccess: async () => access, onEngage: () => { engaged++; } });
  const input = access.inputs.get('in0');
  input.send([0x90, 64, 64]);
  assert.equal(engaged, 1);
  assert.deepEqual(a.calls, [], 'no graph: dropped');
  a.nodes = {};
  input.send([0x90, 64, 127]);
  input.send([0x80, 64, 0]);
  assert.deepEqual(a.calls, [['on', 64, 1], ['off', 64]]);
});

test('a reconnect reports the inputs and never doubles the handler on an input', async () => {
  const access = new FakeAccess(2);
  const states = [];
  const a = engine();
  await initMidi(a, { requestAccess: async () => access, onState: (n) => states.push(n) });
  access.connect('in2');
  access.dispatchEvent(new Event('statechange'));
  assert.deepEqual(states, [2, 3, 3]);
  access.inputs.get('in0').send([0x90, 60, 100]);
  access.inputs.get('in2').send([0x90, 61, 100]);
  assert.deepEqual(a.calls.map((c) => c[1]), [60, 61], 'each note sounds once');
});

test('an input unplugged while it holds notes releases them; notes another input holds stay', async () => {
  const CASES = [
    ['gone from the list', { keepListed: false }],
    ['listed as disconnected', { keepListed: true }],
  ];
  for (const [label, how] of CASES) {
    const access = new FakeAccess(2);
    const log = [];
    const states = [];
    await initMidi(engine(), {
      requestAccess: async () => access,
      onNoteOn: (n, v, ch) => log.push(['on', n, ch]),
      onNoteOff: (n, ch) => log.push(['off', n, ch]),
      onState: (n) => states.push(n),
    });
    const [a, b] = [access.inputs.get('in0'), access.inputs.get('in1')];
    a.send([0x90, 60, 100]);
    a.send([0x91, 64, 100]);
    a.send([0x90, 67, 100]);
    a.send([0x80, 67, 0]); // already released: not released again
    b.send([0x91, 64, 90]); // the same note held on the other input
    log.length = 0;
    access.unplug('in0', how);
    assert.deepEqual(log, [['off', 60, 0]], `${label}: only the unplugged input's own notes`);
    assert.deepEqual(states, [2, 1], label);
    access.unplug('in1', how);
    assert.deepEqual(log, [['off', 60, 0], ['off', 64, 1]], label);
  }
});
