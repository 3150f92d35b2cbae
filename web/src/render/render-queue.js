// Offline renders wait their turn here. Chromium renders each offline context on a thread
// of its own and gives the same samples however many run at once; WebKit misrenders
// offline contexts that render at the same time (samples differ from run to run), so
// there they render one at a time.
const parallelByDefault = () => !!globalThis.navigator?.userAgentData; // Chromium's own API

let limit = null;
let active = 0;
const waiting = [];

/** How many offline contexts may render at once (Infinity: no limit). */
export function renderConcurrency() {
  return limit ?? (parallelByDefault() ? Infinity : 1);
}

/**
 * Whether an offline context may be suspended and resumed at no lasting cost. WebKitGTK starts
 * a rendering thread at every resume and never gives it back (each one's stack stays mapped,
 * about 180 a STEMS archive of the longest loop), so there a render runs unbroken.
 */
export const resumesFreely = () => parallelByDefault();

/** Overrides the limit; null restores the platform's default. */
export function setRenderConcurrency(n) {
  limit = n === null ? null : Math.max(1, n);
}

// Chromium lets a node's wrapper be collected while the render still runs, and the
// collection changes the printed samples (by when it happens, so from run to run). Every
// node a pass makes is held here until its render has finished.
const held = new WeakMap();

/** `ctx`, with every node made through its factory methods held until it has rendered. */
export function holdNodes(ctx) {
  if (held.has(ctx)) return ctx;
  const nodes = [];
  held.set(ctx, nodes);
  for (const name of FACTORIES) {
    const make = ctx[name];
    if (typeof make !== 'function') continue;
    ctx[name] = (...args) => {
      const node = make.apply(ctx, args);
      nodes.push(node);
      return node;
    };
  }
  return ctx;
}

const FACTORIES = [
  'createGain', 'createOscillator', 'createStereoPanner', 'createBiquadFilter', 'createWaveShaper',
  'createConvolver', 'createDelay', 'createDynamicsCompressor', 'createBufferSource', 'createBuffer', 'createPeriodicWave',
  'createChannelSplitter', 'createChannelMerger',
];

function next() {
  while (active < renderConcurrency() && waiting.length > 0) {
    const { ctx, resolve, reject } = waiting.shift();
    active += 1;
    ctx.startRendering().then(resolve, reject).finally(() => {
      held.delete(ctx);
      active -= 1;
      next();
    });
  }
}

/** `ctx.startRendering()`, once the limit lets it start. */
export function startRendering(ctx) {
  return new Promise((resolve, reject) => {
    waiting.push({ ctx, resolve, reject });
    next();
  });
}
