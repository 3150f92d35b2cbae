// The played field's cost: offline render speed (× real time) of the live graph with 24 played
// voices sounding and 4 freeze layers looping, beside the bare field in the same run; and the
// memory a 10-minute tape holds (caught blocks, the joined buffer, its WAV). Chromium headless.
import { openRenderPage } from '../test/support/offline-render.js';

const SECONDS = Number(process.env.ULMA_BENCH_SECONDS || 30);
const TAPE_SECONDS = Number(process.env.ULMA_BENCH_TAPE_SECONDS || 600);

async function main() {
  const rp = await openRenderPage();
  try {
    const rows = await rp.page.evaluate(async (seconds) => {
      const M = await import('/test/support/offline-render.js');
      const { AudioEngine } = await import('/web/src/audio/audio.js');
      // Four free layers of 1.5 s, taken one after another in the first 7 s.
      const freezeFour = (e, at) => {
        for (let k = 0; k < 4; k++) {
          at(0.2 + k * 1.7, () => e.looperArm());
          at(1.7 + k * 1.7, () => e.looperArm());
        }
      };
      // Notes struck before the render starts; material anchors loaded before it runs.
      const notes = async (e, instrument) => {
        e.setPlayedInstrument(instrument);
        for (let i = 0; i < 24; i++) e.playedNoteOn(`bench:${i}:0`, 40 + i * 2, 0.6);
        await Promise.all([...(e._anchorCache || new Map()).values()]);
        await new Promise((r) => setTimeout(r, 0));
      };
      const cases = [
        ['bare field', () => {}],
        ['field + 4 freeze layers', (e, at) => freezeFour(e, at)],
        ['field + 24 played voices (sawtooth)', (e) => notes(e, 'sawtooth')],
        ['field + 24 sawtooth voices + 4 layers', async (e, at) => { await notes(e, 'sawtooth'); freezeFour(e, at); }],
        ['field + 24 PROPHET II voices + 4 layers', async (e, at) => { await notes(e, 'prophet2'); freezeFour(e, at); }],
      ];
      const out = [];
      for (const [label, script] of cases) {
        let engine;
        const t0 = performance.now();
        await M.renderEngine(AudioEngine, { seconds }, async (e, at) => { engine = e; e.engage(0.01); await script(e, at); });
        const sounding = [...engine._played.values()].filter((v) => v.kind !== 'pending').length;
        const wall = (performance.now() - t0) / 1000;
        out.push({ label, wall, speed: seconds / wall, voices: sounding, layers: engine.looperCount });
      }
      return out;
    }, SECONDS);
    console.log(`Offline render, ${SECONDS} s at 48 kHz stereo, Chromium (headless); one run each`);
    console.log('| graph | played voices sounding | freeze layers | wall s | × real time |');
    console.log('|---|---:|---:|---:|---:|');
    for (const r of rows) console.log(`| ${r.label} | ${r.voices} | ${r.layers} | ${r.wall.toFixed(2)} | ${r.speed.toFixed(1)} |`);

    const tape = await rp.page.evaluate(async (seconds) => {
      const M = await import('/test/support/offline-render.js');
      const { AudioEngine } = await import('/web/src/audio/audio.js');
      const { encodeWav } = await import('/web/src/util/wav.js');
      const heap = () => (performance.memory ? performance.memory.usedJSHeapSize : null);
      let engine;
      let caught = 0;
      const t0 = performance.now();
      await M.renderEngine(AudioEngine, { seconds: seconds + 0.5 }, (e, at) => {
        engine = e;
        e.engage(0.01);
        e.startTape();
        at(seconds, () => { caught = e._tape.tap.frames; });
      });
      const wall = (performance.now() - t0) / 1000;
      const blocksBytes = engine._tape.tap.blocks[0].reduce((n, b) => n + b.byteLength, 0) * 2;
      const h0 = heap();
      const buf = engine.stopTape();
      const wav = encodeWav(buf);
      return { seconds, caught, rate: buf.sampleRate, blocksBytes, bufferBytes: buf.length * 2 * 4, wavBytes: wav.length, heapDelta: h0 === null ? null : heap() - h0, wall };
    }, TAPE_SECONDS);
    const mb = (n) => (n / 1048576).toFixed(1);
    console.log('');
    console.log(`A ${(tape.seconds / 60).toFixed(1)}-minute tape at ${tape.rate} Hz (rendered offline in ${tape.wall.toFixed(1)} s)`);
    console.log('| held while taping (float blocks) MiB | joined buffer MiB | WAV MiB | per hour while taping MiB |');
    console.log('|---:|---:|---:|---:|');
    console.log(`| ${mb(tape.blocksBytes)} | ${mb(tape.bufferBytes)} | ${mb(tape.wavBytes)} | ${mb((tape.blocksBytes * 3600) / tape.seconds)} |`);
  } finally {
    await rp.close();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
