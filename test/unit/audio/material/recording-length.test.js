import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import fc from 'fast-check';
import { readRecordingLength } from '../../../../web/src/audio/material/recording-length.js';
import * as make from '../../../support/recording-bytes.js';

const read = (b) => {
  const r = readRecordingLength(b);
  return r && [r.container, r.rate, r.channels, r.frames, r.exact];
};

test("each container's own header gives its rate, channels and length", () => {
  const mp3Frames = 100;
  const cases = [
    ['WAV 16-bit stereo', make.wav({ rate: 48000, channels: 2, frames: 48000 }), ['wav', 48000, 2, 48000, true]],
    ['WAV data cut short: the bytes present', make.wav({ rate: 44100, channels: 1, frames: 10, dataSize: 1e6 }), ['wav', 44100, 1, 10, true]],
    ['WAV streamed, no size', make.wav({ rate: 44100, channels: 2, frames: 8, dataSize: 0 }), ['wav', 44100, 2, 8, true]],
    ['WAV header with no data', make.wav({ frames: 0 }), ['wav', 48000, 2, 0, true]],
    ['WAV of a codec with no fact chunk', make.wav({ tag: 2, frames: 4 }), null],
    ['AIFF', make.aiff({ rate: 44100, channels: 2, frames: 123456 }), ['aiff', 44100, 2, 123456, true]],
    ['FLAC of 40 minutes', make.flac({ rate: 48000, channels: 1, total: 48000 * 2400 }), ['flac', 48000, 1, 48000 * 2400, true]],
    ['FLAC past 2^32 samples', make.flac({ rate: 96000, channels: 2, total: 2 ** 33 + 5 }), ['flac', 96000, 2, 2 ** 33 + 5, true]],
    ['FLAC that names no total', make.flac({ total: 0 }), null],
    ['Ogg Vorbis', make.ogg({ rate: 44100, channels: 2, granule: 44100 * 90 }), ['ogg', 44100, 2, 44100 * 90, true]],
    ['Ogg Opus, less its pre-skip', make.ogg({ codec: 'opus', rate: 44100, channels: 1, granule: 48000 + 312 }), ['ogg', 48000, 1, 48000, true]],
    ['MP3 with an Info frame count', make.mp3({ frames: mp3Frames, xing: true }), ['mp3', 44100, 2, mp3Frames * 1152, true]],
    ['MP3 mono with an Info frame count behind an ID3 tag', make.mp3({ frames: 7, xing: true, mono: true, id3: true }), ['mp3', 44100, 1, 7 * 1152, true]],
    ['MP3 without one: estimated from its bit rate', make.mp3({ frames: mp3Frames }), ['mp3', 44100, 2, mp3Frames * 1152, false]],
    ['ADTS AAC', make.adts({ frames: 30, channels: 2 }), ['aac', 48000, 2, 30 * 1024, false]],
    ['M4A', make.mp4({ scale: 44100, duration: 44100 * 60, channels: 1 }), ['mp4', 44100, 1, 44100 * 60, true]],
    ['WebM with a duration', make.webm({ seconds: 12.5, rate: 48000, channels: 2 }), ['webm', 48000, 2, 600000, true]],
    ['WebM as a live recorder writes it, with no duration', make.webm({ rate: 48000 }), null],
    ['text', new TextEncoder().encode('plain words, no sound'), null],
    ['empty', new Uint8Array(0), null],
  ];
  for (const [name, bytes, want] of cases) assert.deepEqual(read(bytes), want, name);
  assert.deepEqual(read(make.flac({ rate: 48000, channels: 1, total: 480000 }).buffer), ['flac', 48000, 1, 480000, true], 'an ArrayBuffer too');
});

test('any WAV header reads back exactly, and no bytes at all make the reader throw', () => {
  fc.assert(fc.property(
    fc.integer({ min: 1000, max: 384000 }), fc.integer({ min: 1, max: 8 }), fc.constantFrom(8, 16, 24, 32), fc.integer({ min: 0, max: 16 }),
    (rate, channels, bits, frames) => {
      assert.deepEqual(read(make.wav({ rate, channels, bits, frames })), ['wav', rate, channels, frames, true]);
    },
  ));
  const heads = [make.wav({ frames: 4 }), make.aiff({ frames: 9 }), make.flac({ total: 9 }), make.ogg({ granule: 9 }), make.mp3({ frames: 3 }), make.mp4({ duration: 9 }), make.webm({ seconds: 1 })];
  fc.assert(fc.property(fc.constantFrom(...heads), fc.uint8Array({ maxLength: 200 }), fc.nat(), (head, noise, cut) => {
    // A real header cut anywhere or followed by noise, or noise alone: an answer or null.
    for (const b of [head.slice(0, cut % (head.length + 1)), Uint8Array.from([...head.slice(0, cut % (head.length + 1)), ...noise]), noise]) {
      const r = readRecordingLength(b);
      assert.ok(r === null || (r.rate > 0 && r.channels > 0 && Number.isInteger(r.frames) && r.frames >= 0), JSON.stringify(r));
    }
  }), { numRuns: 300 });
});

// Files a real encoder wrote: sox's WAV, AIFF, FLAC and Ogg Vorbis of 1.5 s at 44.1 kHz.
test("real encoders' files read as the length they hold", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-lengths-'));
  try {
    for (const ext of ['wav', 'aiff', 'flac', 'ogg']) {
      const file = path.join(dir, `tone.${ext}`);
      execFileSync('sox', ['-n', '-r', '44100', '-c', '2', file, 'synth', '1.5', 'sine', '440']);
      const r = readRecordingLength(fs.readFileSync(file));
      assert.deepEqual([r.rate, r.channels, r.frames], [44100, 2, 66150], ext);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
