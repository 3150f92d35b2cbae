import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadRoomImpulse, forgetRoomBytes } from '../../../../web/src/audio/chamber/chamber-rooms.js';
import { FakeAudioContext, FakeAudioBuffer } from '../../../support/fake-audio-context.js';

beforeEach(() => forgetRoomBytes());

function ctxDecoding(frames, { fails = false } = {}) {
  const ctx = new FakeAudioContext();
  ctx.seen = [];
  ctx.decodeAudioData = async (bytes) => {
    ctx.seen.push(bytes);
    if (fails) throw new Error('EncodingError');
    const b = new FakeAudioBuffer(1, frames, 48000);
    b.getChannelData(0).fill(0.25);
    return b;
  };
  return ctx;
}

test('a room is fetched once per page, decoded from a copy per context, and shaped', async () => {
  const asked = [];
  const original = new ArrayBuffer(16);
  const fetcher = async (url) => { asked.push(url); return { ok: true, status: 200, arrayBuffer: async () => original }; };
  const a = ctxDecoding(10 * 48000);
  const b = ctxDecoding(48000);
  const ia = await loadRoomImpulse(a, 'deep', { fetcher });
  const ib = await loadRoomImpulse(b, 'deep', { fetcher });
  assert.equal(asked.length, 1);
  assert.match(asked[0], /\/assets\/chambers\/deep\.mp3$/);
  assert.notEqual(a.seen[0], original); // a copy: decoding may detach its input
  assert.equal(a.seen[0].byteLength, 16);
  assert.equal(ia.length, 6 * 48000);
  assert.equal(ia.numberOfChannels, 2);
  assert.equal(ib.length, 48000);
});

test('a failure status gives the synthetic room and is asked again next time', async () => {
  let calls = 0;
  const fetcher = async () => { calls++; return { ok: false, status: 404 }; };
  const ctx = ctxDecoding(48000);
  const imp = await loadRoomImpulse(ctx, 'glass', { fetcher });
  assert.equal(imp.length, Math.floor(5.2 * 48000));
  await loadRoomImpulse(ctx, 'glass', { fetcher });
  assert.equal(calls, 2);
  assert.equal(ctx.seen.length, 0);
});

test('bytes that do not decode reject; an unknown id is the synthetic room', async () => {
  const fetcher = async () => ({ ok: true, status: 200, arrayBuffer: async () => new ArrayBuffer(4) });
  await assert.rejects(loadRoomImpulse(ctxDecoding(1, { fails: true }), 'grain', { fetcher }), /EncodingError/);
  const imp = await loadRoomImpulse(ctxDecoding(1), 'custom', { fetcher: () => assert.fail('no fetch') });
  assert.equal(imp.length, Math.floor(5.2 * 48000));
});
