import { test } from 'node:test';
import assert from 'node:assert/strict';
import { looksLikeRecording } from '../../../web/src/instrument/drops.js';

const bytes = (...parts) => Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)));

test("a file's first bytes tell a recording the page can decode from anything else", () => {
  const cases = [
    ['WAV', bytes('RIFF', [0, 0, 0, 0], 'WAVE'), true],
    ['AIFF', bytes('FORM', [0, 0, 0, 0], 'AIFF'), true],
    ['AIFF-C', bytes('FORM', [0, 0, 0, 0], 'AIFC'), true],
    ['Ogg', bytes('OggS', [0, 2, 0, 0]), true],
    ['FLAC', bytes('fLaC', [0, 0, 0, 34]), true],
    ['MP3 with a tag', bytes('ID3', [4, 0, 0]), true],
    ['MP3 frame', bytes([0xff, 0xfb, 0x90, 0x64]), true],
    ['M4A', bytes([0, 0, 0, 32], 'ftypM4A '), true],
    ['WebM', bytes([0x1a, 0x45, 0xdf, 0xa3]), true],
    ['RIFF of another kind (AVI)', bytes('RIFF', [0, 0, 0, 0], 'AVI '), false],
    ['PNG', bytes([0x89], 'PNG', [13, 10, 26, 10]), false],
    ['text', bytes('{"format":"x"}'), false],
    ['too short', bytes('RIF'), false],
    ['empty', new Uint8Array(0), false],
  ];
  for (const [name, head, is] of cases) assert.equal(looksLikeRecording(head), is, name);
  assert.equal(looksLikeRecording(bytes('RIFF', [0, 0, 0, 0], 'WAVE').buffer), true, 'an ArrayBuffer too');
});
