import test from 'node:test';
import assert from 'node:assert/strict';
import { cameraMissing } from '../../../web/src/util/camera-devices.js';

const devices = (...kinds) => ({ enumerateDevices: async () => kinds.map((kind) => ({ kind, deviceId: '', label: '' })) });
const named = (name) => Object.assign(new Error(name), { name });

test('a failed camera open is put down to a missing camera only when none is listed', async () => {
  const cases = [
    ['NotFoundError', devices('videoinput'), true],
    ['DevicesNotFoundError', undefined, true],
    ['OverconstrainedError', devices('audioinput', 'audiooutput'), true],
    ['OverconstrainedError', devices('videoinput'), false],
    ['NotReadableError', devices(), true],
    ['NotAllowedError', devices(), false],
    ['OverconstrainedError', { enumerateDevices: async () => { throw new Error('no list'); } }, false],
    ['OverconstrainedError', undefined, false],
  ];
  for (const [name, media, want] of cases) {
    assert.equal(await cameraMissing(named(name), media), want, `${name}`);
  }
});
