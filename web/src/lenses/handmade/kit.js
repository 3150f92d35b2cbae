// The hand-landmark kit: the runtime module, its WebAssembly loader, the model and the
// landmarker, each a named stage so a failure says exactly where the start stopped. The
// landmarker is made once per page; a second activation while it is being made waits for the
// same creation, and a failed creation leaves the next press free to try again.

export const KIT_ROOT = 'assets/mediapipe';
export const KIT_MODULE = `${KIT_ROOT}/vision_bundle.mjs`;
export const KIT_RUNTIME = `${KIT_ROOT}/wasm`; // no trailing slash: the resolver adds one
export const KIT_MODEL = `${KIT_ROOT}/hand_landmarker.task`;

// Measured in Chromium on generated 640 × 480 frames (test/pages/handmade-frames.js), each
// frame once as a still picture and held for 12 frames as video:
//   confidences          hand emoji   drawn hands   faces, rooms, textures (43, 516 video frames)
//   0.20 / 0.20 / 0.20   24 of 45     13 of 45      no hand
//   0.30 / 0.30 / 0.30   21 of 45     10 of 45      no hand
//   0.45 / 0.45 / 0.45   19 of 45     10 of 45      no hand
//   0.60 / 0.55 / 0.50   16 of 45      8 of 45      no hand
// Video mode found exactly the frames the still picture did at every setting. 0.3 finds more
// hands than 0.6 / 0.55 / 0.5 and no false one, so it stays; 0.2 is not taken on 43 generated
// frames, since faces in a real room are where a palm detector errs first. The misses are the
// large hands, at any place: of the emoji hands 12 of 15 small ones are found and 9 of 30 larger
// ones; the picture shrunk to 0.6 finds 15 of those 30 but only 7 of the 15 small ones.
export const KIT_OPTIONS = Object.freeze({
  numHands: 2, minHandDetectionConfidence: 0.3, minHandPresenceConfidence: 0.3, minTrackingConfidence: 0.3,
});

/** A failure of one stage: `stage` is module, runtime, model or engine. */
export class KitError extends Error {
  constructor(stage, name, message, cause) {
    super(message);
    this.stage = stage;
    this.name = name;
    if (cause !== undefined) this.cause = cause;
  }
}

const ZIP_SIGNATURE = [0x50, 0x4b, 0x03, 0x04];
/** True for bytes that begin as a ZIP archive does (a .task model is one). */
export function isZipBytes(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes || new ArrayBuffer(0));
  return b.length >= 4 && ZIP_SIGNATURE.every((v, i) => b[i] === v);
}

/** "macos" or "other", as the diagnosis names the platform. */
export const platformWord = (platformText) => (/mac|iphone|ipad|ipod/i.test(String(platformText || '')) ? 'macos' : 'other');

// Renderers that draw on the processor: there the GPU delegate is the CPU doing GPU work, slower
// than the CPU delegate itself.
const SOFTWARE_RENDERER = /llvmpipe|softpipe|lavapipe|swiftshader|software|basic render/i;
// Names an engine gives in place of the real one (WebKit says "Apple GPU" on every platform):
// they tell nothing of the hardware. On llvmpipe the GPU delegate takes 0.9 s a frame.
const MASKED_RENDERER = /^(apple gpu|webkit webgl|webkit|mozilla|generic renderer)$/i;

/**
 * The WebGL renderer a canvas gets (the unmasked name where the page may read it), '' for one
 * that says nothing, or null where the canvas has no WebGL at all.
 */
export function webglRenderer(canvas) {
  let gl = null;
  try {
    gl = canvas ? canvas.getContext('webgl2') || canvas.getContext('webgl') : null;
  } catch {
    gl = null;
  }
  if (!gl) return null;
  try {
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    // The context is left to the collector. (WebKitGTK refuses a worker WebGL once the page has
    // made a context of its own: the worker's probe runs this in the worker, never the page.)
    return String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || '');
  } catch {
    return '';
  }
}

/**
 * Which delegate the landmarker tries first, and why: the CPU on macOS (its GPU delegate
 * stalls), where there is no WebGL, where the renderer is a software one or goes unnamed; the
 * GPU where it names hardware.
 */
export function delegateOrder(platformText, renderer) {
  const cpu = (reason) => ({ primary: 'CPU', secondary: 'GPU', reason });
  if (platformWord(platformText) === 'macos') return cpu('macos');
  if (renderer === null || renderer === undefined) return cpu('no webgl');
  if (SOFTWARE_RENDERER.test(renderer)) return cpu('software renderer');
  if (!renderer.trim() || MASKED_RENDERER.test(renderer.trim())) return cpu('renderer not named');
  return { primary: 'GPU', secondary: 'CPU', reason: 'hardware renderer' };
}

// The runtime writes its own lines to the error stream, information included ("INFO: Created
// TensorFlow Lite XNNPACK delegate for CPU." on every start): each goes to the console as what
// its prefix says it is.
export function runtimeLine(text, log = console) {
  const line = String(text);
  if (/^(INFO:|I\d{4} )/.test(line)) log.info(line);
  else if (/^(WARNING:|W\d{4} )/.test(line)) log.warn(line);
  else log.error(line);
}

const stageError = (stage, error) => (error instanceof KitError ? error
  : new KitError(stage, (error && error.name) || 'Error', (error && error.message) || String(error), error));

/**
 * The kit loader. `importer(url)` imports a module, `fetcher(url)` fetches, `base` resolves the
 * kit's paths, `platformText` picks the delegate order, `makeCanvas()` gives the HTML canvas the
 * runtime draws with (without one WebKitGTK's runtime picks an OffscreenCanvas it cannot use).
 */
export function createKit({
  importer = (url) => import(url), fetcher = (url) => fetch(url), base = '',
  platformText = globalThis.navigator ? `${navigator.platform || ''} ${navigator.userAgent || ''}` : '',
  makeCanvas = () => (globalThis.document ? document.createElement('canvas') : undefined),
  renderer = () => webglRenderer(globalThis.document ? document.createElement('canvas') : null),
  runningMode = 'VIDEO', options = KIT_OPTIONS,
} = {}) {
  let made = null;
  let pending = null;
  let delegate = null;
  // Absolute, since a module import resolves a relative path against this file, not the page.
  const at = (p) => {
    const rel = base ? `${base.replace(/\/$/, '')}/${p}` : p;
    const page = globalThis.document && globalThis.document.baseURI;
    try { return page ? new URL(rel, page).href : rel; } catch { return rel; }
  };

  async function create(note) {
    note('MEDIAPIPE MODULE RESOLVED', { url: KIT_MODULE });
    let mod;
    try {
      mod = await importer(at(KIT_MODULE));
      if (!mod || !mod.FilesetResolver || !mod.HandLandmarker) throw new KitError('module', 'ModuleIncomplete', 'the module has no FilesetResolver or HandLandmarker');
    } catch (error) {
      throw stageError('module', error);
    }
    note('MEDIAPIPE MODULE IMPORTED');
    let vision;
    try {
      let simd = null;
      try {
        if (typeof mod.FilesetResolver.isSimdSupported === 'function') simd = await mod.FilesetResolver.isSimdSupported();
      } catch {
        simd = null;
      }
      const variant = simd === false ? 'vision_wasm_nosimd_internal' : 'vision_wasm_internal';
      let head = '';
      let status = 0;
      try {
        const reply = await fetcher(at(`${KIT_RUNTIME}/${variant}.js`));
        status = reply.status;
        if (reply.ok) head = (await reply.text()).slice(0, 24);
      } catch {
        status = 0;
      }
      if (!head || head.trimStart().startsWith('<')) {
        const page = head.trimStart().startsWith('<') ? ' (a page came back, not a script)' : '';
        throw new KitError('runtime', 'WasmLoaderUnavailable', `${variant}.js -> ${status}${page}`);
      }
      note('WASM LOADER RESOLVED', { simd: simd === null ? 'unknown' : simd, variant });
      vision = await mod.FilesetResolver.forVisionTasks(at(KIT_RUNTIME), simd === false);
    } catch (error) {
      throw stageError('runtime', error);
    }
    note('WASM RESOLVER READY');
    let model;
    try {
      const reply = await fetcher(at(KIT_MODEL));
      if (!reply.ok) throw new KitError('model', 'ModelFetchError', `model fetch returned ${reply.status}`);
      model = new Uint8Array(await reply.arrayBuffer());
    } catch (error) {
      throw stageError('model', error);
    }
    if (!model.length) throw new KitError('model', 'ModelEmpty', 'the hand model file is empty');
    // A missing file behind a fallback route can come back as a page with status 200.
    if (!isZipBytes(model)) throw new KitError('model', 'ModelMissing', 'model missing: the reply is not a hand model (no ZIP signature)');
    note('MODEL FETCHED', { bytes: model.length });
    const gpu = renderer();
    const { primary, secondary, reason } = delegateOrder(platformText, gpu);
    const canvas = makeCanvas();
    const attempt = (delegate) => {
      // The runtime's start-up takes its settings from a global `Module` when there is one.
      globalThis.Module = { printErr: (text) => runtimeLine(text) };
      return mod.HandLandmarker.createFromOptions(vision, {
        baseOptions: { modelAssetBuffer: model.slice(), delegate },
        runningMode, ...options, ...(canvas ? { canvas } : {}),
      });
    };
    note(`${primary} DELEGATE STARTED`, { platform: platformWord(platformText), reason, renderer: gpu || undefined });
    try {
      const lm = await attempt(primary);
      note(`${primary} DELEGATE READY`);
      delegate = primary;
      return lm;
    } catch (error) {
      note(`${primary} DELEGATE FAILED`, { reason: (error && error.message) || String(error) });
    }
    note(`${secondary} FALLBACK STARTED`);
    try {
      const lm = await attempt(secondary);
      note(`${secondary} FALLBACK READY`);
      delegate = secondary;
      return lm;
    } catch (error) {
      note(`${secondary} FALLBACK FAILED`, { reason: (error && error.message) || String(error) });
      throw stageError('engine', error);
    }
  }

  return {
    get landmarker() { return made; },
    /** "GPU" or "CPU": the delegate the landmarker runs on, once made. */
    get delegate() { return made ? delegate : null; },
    /** The landmarker, made at most once; `note(stage, details)` hears each step of a creation. */
    landmarker$(note = () => {}) {
      if (made) return Promise.resolve(made);
      if (!pending) {
        pending = create(note).then((lm) => {
          made = lm;
          return lm;
        }).finally(() => { pending = null; });
      }
      return pending;
    },
  };
}
