// The page's handle on `window.ULMA`: the engine objects and the page's operations, for the
// window's self-tests, the benchmarks and the browser tests that drive the instrument.
import { composeSeance } from '../composition/seance.js';
import { filePlate } from '../seal/plate.js';
import { renderMix, renderStems, loopDuration } from '../render/renderer.js';
import { getSession } from '../catalogue/library.js';
import { encodeWav } from '../util/wav.js';
import { makeCaptureFieldWav } from './capture-field-wav.js';

export function exposePageHandle(win, { engines, ops, parts, lenses, frames }) {
  const { audio } = engines;
  win.ULMA = {
    ...engines,
    ...ops,
    get spine() { return parts.spine; },
    get lenses() { return lenses; },
    get frame() { return frames.frame; },
    get ticks() { return frames.ticks; },
    get pace() { return frames.pace; },
    get catalogue() { return parts.catalogue; },
    play: parts.performanceInputs.console,
    get bench() { return parts.bench; },
    composeSeance,
    filePlate, renderMix, renderStems, loopDuration,
    captureFieldWav: makeCaptureFieldWav({
      win, audio, getSession: (id) => getSession(id), encodeWav,
      launch: (entry) => Boolean(parts.catalogue && parts.catalogue.modes.launchSession(entry)),
    }),
    get freeze() { return parts.capturing ? parts.capturing.freeze : null; },
    get bank() { return parts.moments; },
  };
}
