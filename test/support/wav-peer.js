// Files we write, read back by real peers: Python's wave and zipfile, and unzip -t.
import { execFileSync } from 'node:child_process';

const WAVE_READER = `
import sys, wave, array, json
w = wave.open(sys.argv[1], 'rb')
n = w.getnframes()
frames = w.readframes(n)
a = array.array('h'); a.frombytes(frames)
ch = w.getnchannels()
left = a[0::ch]
step = int(sys.argv[2]) if len(sys.argv) > 2 else 1
print(json.dumps({'channels': ch, 'width': w.getsampwidth(), 'rate': w.getframerate(), 'frames': n,
                  'left': [x / 32768 for x in left[::step]] if step > 0 else []}))
`;

/** Python's wave reading of a file: its parameters and (every `step`-th of) the first channel. */
export function readWave(file, step = 1) {
  return JSON.parse(execFileSync('python3', ['-c', WAVE_READER, file, String(step)], { maxBuffer: 1 << 30 }).toString());
}

const ZIP_READER = `
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({'names': z.namelist(), 'bad': z.testzip(), 'stored': all(i.compress_type == 0 for i in z.infolist())}))
`;

/** Python's zipfile listing, and whether `unzip -t` accepts the archive. */
export function readZip(file) {
  const listing = JSON.parse(execFileSync('python3', ['-c', ZIP_READER, file]).toString());
  let unzipOk = true;
  try { execFileSync('unzip', ['-tq', file]); } catch { unzipOk = false; }
  return { ...listing, unzipOk };
}

/** One entry's bytes, as Python's zipfile extracts it. */
export function zipEntry(file, name) {
  return execFileSync('python3', ['-c', 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))', file, name], { maxBuffer: 1 << 30 });
}
