// The helper threads of one print (a mix, or a whole STEMS archive): up to `helpers` workers
// for the chamber's FFT pass, which share the room's spectrum (computed once, by the first,
// and handed to the others), and one that writes the archive. Where no module worker starts,
// the same operations run on the page, between its frames.
import { makePrintOps } from './print-ops.js';

const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

// One helper: a worker, or the operations run here. `call(op, body, transfer)` answers the body.
// A print starts its own and ends them: ending a worker frees its room and archive at once
// (in the window, helpers kept for the page's lifetime left it ~20 MB more after each print).
function workerHelper() {
  const worker = new Worker(new URL('./print-worker.js', import.meta.url), { type: 'module' });
  const waiting = new Map();
  let nextId = 0;
  let broken = null;
  const failAll = (error) => {
    broken = error;
    for (const { reject } of waiting.values()) reject(error);
    waiting.clear();
  };
  worker.onmessage = ({ data }) => {
    const job = waiting.get(data.id);
    if (!job) return;
    waiting.delete(data.id);
    if (data.error) job.reject(new Error(data.error));
    else job.resolve(data);
  };
  worker.onerror = (e) => { e.preventDefault?.(); failAll(new Error(e.message || 'the print worker failed')); };
  return {
    call(op, body = {}, transfer = []) {
      if (broken) return Promise.reject(broken);
      const id = nextId++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        // A platform that will not move a buffer (an audio buffer's own, say) copies it instead.
        try { worker.postMessage({ op, id, ...body }, transfer); } catch { worker.postMessage({ op, id, ...body }); }
      });
    },
    close: () => { worker.terminate(); failAll(new Error('the print was closed')); },
  };
}

function localHelper() {
  const ops = makePrintOps({ pause: yieldToPage });
  return {
    async call(op, body = {}) {
      const answer = await ops[op](body);
      return Array.isArray(answer) ? answer[0] : answer;
    },
    close: () => {},
  };
}

/** Runs `fn`s with at most `limit` under way at once, in the order they came. */
export function passGate(limit) {
  let active = 0;
  const waiting = [];
  const leave = () => {
    active -= 1;
    if (waiting.length > 0) waiting.shift()();
  };
  return async (fn) => {
    if (active >= limit) await new Promise((resolve) => waiting.push(resolve));
    active += 1;
    try { return await fn(); } finally { leave(); }
  };
}

/** `buffer`'s channel arrays `from` to `to`. */
export const channelsOf = (buffer, from = 0, to = buffer.numberOfChannels) => Array.from({ length: Math.max(0, to - from) }, (_, c) => buffer.getChannelData(from + c));

// The bin (see release): one worker, started by a release and ended once it has emptied every
// buffer moved to it and none is waiting.
let bin = null;
let binHeld = 0; // buffers moved to it and not yet emptied
let binStarts = typeof Worker === 'function'; // false once it failed to start here
const releasing = [];
let pumping = false;

const RELEASE_BUDGET_MS = 8;

// Moves a buffer into the bin, or empties it here. Moving the channel of an audio buffer that
// a context has played copies it (Chromium, 16 MB in 20–30 ms), so a task moves as many as
// its budget allows and leaves the rest to the next.
function releaseOne(a) {
  if (a.byteLength === 0) return;
  const whole = a.byteOffset === 0 && a.byteLength === a.buffer.byteLength;
  if (whole && binStarts) {
    try {
      bin ??= startBin();
      bin.postMessage([a.buffer], [a.buffer]);
      binHeld += 1;
      return;
    } catch {
      if (!bin) binStarts = false; // else a buffer the platform will not move
    }
  }
  if (typeof a.buffer.transfer !== 'function') return;
  try { a.buffer.transfer(0); } catch { /* a buffer the platform keeps: left to the collector */ }
}

function endBinWhenIdle() {
  if (bin && binHeld === 0 && !pumping) {
    bin.terminate();
    bin = null;
  }
}

function startBin() {
  const worker = new Worker(new URL('./release-worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = () => {
    binHeld -= 1;
    endBinWhenIdle();
  };
  worker.onerror = (e) => {
    e.preventDefault?.();
    worker.terminate();
    if (bin === worker) { bin = null; binHeld = 0; }
  };
  return worker;
}

function pump() {
  const start = performance.now();
  while (releasing.length > 0 && performance.now() - start < RELEASE_BUDGET_MS) releaseOne(releasing.shift());
  if (releasing.length > 0) setTimeout(pump, 0);
  else {
    pumping = false;
    endBinWhenIdle();
  }
}

/**
 * Frees the memory of `arrays` soon (within the next tasks) rather than at the collector's next
 * pass (a print lets go of tens of megabytes at a time, faster than the collector comes by, and
 * an audio buffer's channels are freed no other way before it comes). Each buffer moves into
 * the bin, a worker that empties it at once; where no such worker starts, each is moved
 * into an empty one here (which frees an array the page made). Only for arrays nothing reads
 * again: each is empty afterwards.
 */
export function release(arrays) {
  const seen = new Set();
  for (const a of arrays) {
    if (a.byteLength === 0 || seen.has(a.buffer)) continue;
    seen.add(a.buffer);
    releasing.push(a);
  }
  if (!pumping && releasing.length > 0) {
    pumping = true;
    setTimeout(pump, 0);
  }
}

/** The `spare` kind of a pair of channel arrays of `frames`. */
export const pairKey = (frames) => `pair:${frames}`;

// A pass gives back up to three pairs (its signal, its chamber, its printed channels from the
// archive's helper) and takes one (for its chamber), so more kept would only pile up.
export const PAIRS_KEPT = 1;

let workersStart = typeof Worker === 'function'; // false once a worker failed to start here

async function startHelper() {
  if (workersStart) {
    const helper = workerHelper();
    try {
      await helper.call('ping');
      return helper;
    } catch {
      helper.close(); // a worker that failed is ended
      workersStart = false;
    }
  }
  return localHelper();
}

// The channels' buffers, when each array spans a buffer of its own (so moving it moves nothing else).
const movable = (channels) => (channels.every((c, i) => c.byteOffset === 0 && c.byteLength === c.buffer.byteLength
  && channels.findIndex((d) => d.buffer === c.buffer) === i) ? channels.map((c) => c.buffer) : []);

function sameImpulse(a, b) {
  for (let c = 0; c < 2; c++) {
    if (a[c] === b[c]) continue;
    if (a[c].length !== b[c].length) return false;
    for (let i = 0; i < a[c].length; i++) if (a[c][i] !== b[c][i]) return false;
  }
  return true;
}

/**
 * The helpers of a print: `helpers` workers, `passes` passes under way at once (the `passes`
 * gate), `finishing` of them in their last stage (the `finishing` gate). `chambers`: how many
 * passes the print has; each calls `chamberDone()` once past its chamber, and once every one of
 * them is convolved or convolving, a helper left with nothing to do is ended.
 * `convolve(input, impulse, scale)` answers {dry, wet}: the input (the same samples; its arrays
 * may have moved) and the two convolved channels. `spare` keeps buffers between passes.
 * `pack(entries, stamp)` opens the archive (see planZip) with `wav(index, channels, rate,
 * { move })` (`move`: the channels may leave the page), `file(index, bytes)` and `close()` (its
 * bytes). `close()` ends every helper.
 */
export function openPrintShop({ helpers = 1, passes = helpers, finishing = passes, chambers = Infinity } = {}) {
  const idle = [];
  const queue = [];
  let started = 0;
  let asked = 0; // convolutions asked for and not yet answered
  let done = 0; // passes past their chamber
  let settingUp = 0; // of those asked, the ones whose helper may still need another's spectrum
  const retired = new WeakSet();
  let room = null; // {impulse, scale, first: the helper that computed it, ready: the helpers that hold it}
  const all = [];
  let packer = null;

  const take = async () => {
    if (idle.length > 0) return idle.pop();
    if (started < helpers) {
      started += 1;
      const h = await startHelper();
      all.push(h);
      return h;
    }
    return new Promise((resolve) => queue.push(resolve));
  };
  // A helper's room and scratch are tens of megabytes that only ending it frees at once (garbage
  // waits for the collector, which a print outpaces).
  const retire = () => {
    if (done + asked < chambers || settingUp > 0) return;
    while (idle.length > 0) {
      const h = idle.pop();
      retired.add(h);
      started -= 1;
      all.splice(all.indexOf(h), 1);
      h.close();
    }
  };
  const give = (h) => {
    if (queue.length > 0) queue.shift()(h);
    else {
      idle.push(h);
      retire();
    }
  };

  const roomFor = (impulse, scale, h) => {
    if (!(room && room.scale === scale && sameImpulse(room.impulse, impulse))) {
      room = { impulse, scale, made: h.call('room', { impulse, scale }), first: h, spectrum: null, copies: 0, ready: new WeakSet([h]) };
    }
    return room;
  };

  // Buffers a pass has done with, for the next pass of the print to fill again: the page then
  // reuses them instead of leaving them to the collector, which may let them pile up. As many
  // of a kind as `limit` (by default as many as passes can be under way); the rest are let go,
  // the arrays of a pair at once (see release).
  const kept = new Map();
  const spare = {
    take: (key) => kept.get(key)?.pop() ?? null,
    keep: (key, value, limit = passes) => {
      if (!kept.has(key)) kept.set(key, []);
      const list = kept.get(key);
      if (list.length < limit) list.push(value);
      else if (Array.isArray(value)) release(value);
    },
  };

  return {
    spare,
    passes: passGate(passes), // the passes of the print under way
    finishing: passGate(finishing), // of those, the ones past their first stage
    async convolve(input, impulse, scale) {
      asked += 1;
      settingUp += 1;
      let h = null;
      try {
        h = await take();
        const r = roomFor(impulse, scale, h);
        try {
          await r.made;
          if (!r.ready.has(h)) {
            // A second helper gets a copy of the first one's spectrum, not a transform of its own.
            if (retired.has(r.first)) await h.call('room', { impulse: r.impulse, scale });
            else {
              r.spectrum ??= r.first.call('spectrum').then((a) => a.spectrum);
              await h.call('room', { impulse: r.impulse, scale, spectrum: await r.spectrum });
            }
            r.ready.add(h);
            if (++r.copies === helpers - 1) r.spectrum = null; // every helper has its own now
          }
        } finally {
          settingUp -= 1;
          retire();
        }
        // The signal moves to the helper and back when the platform lets it (else it is
        // copied), and the chamber's is written into a pair kept from an earlier pass.
        const frames = input[0].length;
        const into = spare.take(pairKey(frames)) ?? input.map(() => new Float32Array(frames));
        const answer = await h.call('convolve', { input, into }, [...movable(input), ...into.map((c) => c.buffer)]);
        return { dry: answer.input, wet: answer.out };
      } finally {
        asked -= 1;
        if (h) give(h);
        retire();
      }
    },
    chamberDone() {
      done += 1;
      retire();
    },
    async pack(entries, stamp) {
      packer ??= startHelper().then((h) => { all.push(h); return h; });
      const h = await packer;
      await h.call('pack-open', { entries, stamp });
      return {
        // Moved channels come back as a spare pair.
        wav: async (index, channels, rate, { move = false } = {}) => {
          const sent = move ? movable(channels) : [];
          const answer = await h.call('pack-wav', { index, channels, rate }, sent);
          if (sent.length > 0 && answer.channels !== channels) spare.keep(pairKey(answer.channels[0].length), answer.channels, PAIRS_KEPT);
        },
        file: (index, bytes) => h.call('pack-file', { index, bytes }),
        close: async () => (await h.call('pack-close')).bytes,
      };
    },
    close() {
      for (const h of all.splice(0)) h.close();
      // What was kept for a next pass is spent now.
      for (const list of kept.values()) {
        for (const v of list) release(Array.isArray(v) ? v : channelsOf(v));
      }
      kept.clear();
    },
  };
}
