import { test } from 'node:test';
import assert from 'node:assert/strict';
import { audioFallbackUrl, createCompatibleAudioDecoder } from '../../../../web/src/audio/material/audio-asset.js';

test('audioFallbackUrl swaps only a real .ogg extension', () => {
  const cases = [
    ['assets/bank/loon.ogg', 'assets/bank/loon.wav'],
    ['assets/bank/LOON.OGG', 'assets/bank/LOON.wav'],
    ['a.ogg?v=2', 'a.wav?v=2'],
    ['a.ogg#t=1', 'a.wav#t=1'],
    ['a.oggx', 'a.oggx'],
    ['a.mp3', 'a.mp3'],
    ['ogg/a.wav', 'ogg/a.wav'],
  ];
  for (const [url, want] of cases) assert.equal(audioFallbackUrl(url), want, url);
});

// A fake fetch over a table of url → {status, bytes}; it records what was asked.
function fakeFetch(table) {
  const asked = [];
  const fetcher = async (url) => {
    asked.push(url);
    const e = table[url];
    if (!e) return { ok: false, status: 404 };
    return { ok: e.status === undefined || e.status < 400, status: e.status ?? 200, arrayBuffer: async () => e.bytes };
  };
  return { fetcher, asked };
}

// Decodes bytes tagged "wav", "ogg" (only when oggWorks) or anything else as damage.
function fakeCtx({ oggWorks }) {
  return {
    decodeAudioData: async (bytes) => {
      if (bytes === 'wav' || (bytes === 'ogg' && oggWorks)) return { decoded: bytes };
      throw new Error('EncodingError');
    },
  };
}

test('an Ogg that fails on a fresh page is fetched again as WAV; later Oggs go straight to WAV', async () => {
  const { fetcher, asked } = fakeFetch({ 'a.ogg': { bytes: 'ogg' }, 'a.wav': { bytes: 'wav' }, 'b.ogg': { bytes: 'ogg' }, 'b.wav': { bytes: 'wav' } });
  const d = createCompatibleAudioDecoder({ fetcher });
  const ctx = fakeCtx({ oggWorks: false });
  assert.deepEqual(await d.decode(ctx, 'a.ogg'), { decoded: 'wav' });
  assert.equal(d.oggState, 'failed');
  assert.deepEqual(await d.decode(ctx, 'b.ogg'), { decoded: 'wav' });
  assert.deepEqual(asked, ['a.ogg', 'a.wav', 'b.wav']);
});

test('once Ogg is proven, a damaged Ogg throws instead of trying its twin', async () => {
  const { fetcher, asked } = fakeFetch({ 'a.ogg': { bytes: 'ogg' }, 'bad.ogg': { bytes: 'junk' }, 'bad.wav': { bytes: 'wav' } });
  const d = createCompatibleAudioDecoder({ fetcher });
  const ctx = fakeCtx({ oggWorks: true });
  await d.decode(ctx, 'a.ogg');
  assert.equal(d.oggState, 'proven');
  await assert.rejects(d.decode(ctx, 'bad.ogg'), /EncodingError/);
  assert.deepEqual(asked, ['a.ogg', 'bad.ogg']);
});

test('a failure status names the URL and status and tries no twin', async () => {
  const { fetcher, asked } = fakeFetch({ 'gone.wav': { bytes: 'wav' } });
  const d = createCompatibleAudioDecoder({ fetcher });
  await assert.rejects(d.decode(fakeCtx({ oggWorks: true }), 'gone.ogg'), { message: 'Could not open audio asset: gone.ogg (404)' });
  assert.deepEqual(asked, ['gone.ogg']);
  assert.equal(d.oggState, 'unproven');
  const noStatus = createCompatibleAudioDecoder({ fetcher: async () => ({ ok: false }) });
  await assert.rejects(noStatus.decode(fakeCtx({ oggWorks: true }), 'x.mp3'), { message: 'Could not open audio asset: x.mp3' });
});

test('a context without decodeAudioData is a type error; non-Ogg URLs decode directly', async () => {
  const { fetcher } = fakeFetch({ 'r.mp3': { bytes: 'wav' } });
  const d = createCompatibleAudioDecoder({ fetcher });
  await assert.rejects(d.decode({}, 'r.mp3'), { name: 'TypeError', message: 'An AudioContext with decodeAudioData is required.' });
  assert.deepEqual(await d.decode(fakeCtx({ oggWorks: false }), 'r.mp3'), { decoded: 'wav' });
  assert.equal(d.oggState, 'unproven');
});

test('the callback form of decodeAudioData is honoured', async () => {
  const { fetcher } = fakeFetch({ 'a.wav': { bytes: 'wav' } });
  const d = createCompatibleAudioDecoder({ fetcher });
  const ctx = { decodeAudioData(bytes, ok) { setTimeout(() => ok({ cb: bytes }), 0); } };
  assert.deepEqual(await d.decode(ctx, 'a.wav'), { cb: 'wav' });
});
