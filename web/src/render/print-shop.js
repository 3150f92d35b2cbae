// The helper threads of one print (a mix, or a whole STEMS archive): up to `helpers` workers
// for the chamber's FFT pass, which share the room's spectrum (computed once, by the first,
// and handed to the others), and one that writes the archive. Where no module worker starts,
// the same operations run on the page, between its frames.
import { makePrintOps } from './print-ops.js';

const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

// One helper: a worker, or the operations run here. `call(op, body, transfer)` answers the body.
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
        worker.postMessage({ op, id, ...body }, transfer);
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

let workersStart = typeof Worker === 'function'; // false once a worker failed to start here

async function startHelper() {
  if (workersStart) {
    const helper = workerHelper();
    try {
      await helper.call('ping');
      return helper;
    } catch {
      helper.close();
      workersStart = false;
    }
  }
  return localHelper();
}

function sameImpulse(a, b) {
  for (let c = 0; c < 2; c++) {
    if (a[c] === b[c]) continue;
    if (a[c].length !== b[c].length) return false;
    for (let i = 0; i < a[c].length; i++) if (a[c][i] !== b[c][i]) return false;
  }
  return true;
}

/**
 * The helpers of a print. `convolve(input, impulse, scale)` answers the two convolved channels;
 * `pack(entries, stamp)` opens the archive (see planZip) with `wav(index, channels, rate)`,
 * `file(index, bytes)` and `close()` (its bytes); `close()` ends every helper.
 */
export function openPrintShop({ helpers = 1 } = {}) {
  const idle = [];
  const queue = [];
  let started = 0;
  let room = null; // {impulse, scale, spectrum: Promise, ready: the helpers that hold it}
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
  const give = (h) => (queue.length > 0 ? queue.shift()(h) : idle.push(h));

  const roomFor = (impulse, scale, h) => {
    if (!(room && room.scale === scale && sameImpulse(room.impulse, impulse))) {
      room = { impulse, scale, spectrum: h.call('room', { impulse, scale }).then((a) => a.spectrum), ready: new WeakSet([h]) };
    }
    return room;
  };

  return {
    async convolve(input, impulse, scale) {
      const h = await take();
      try {
        const r = roomFor(impulse, scale, h);
        const spectrum = await r.spectrum;
        if (!r.ready.has(h)) {
          await h.call('room', { impulse: r.impulse, scale, spectrum });
          r.ready.add(h);
        }
        return (await h.call('convolve', { input })).out;
      } finally {
        give(h);
      }
    },
    async pack(entries, stamp) {
      packer ??= startHelper().then((h) => { all.push(h); return h; });
      const h = await packer;
      await h.call('pack-open', { entries, stamp });
      return {
        wav: (index, channels, rate) => h.call('pack-wav', { index, channels, rate }),
        file: (index, bytes) => h.call('pack-file', { index, bytes }),
        close: async () => (await h.call('pack-close')).bytes,
      };
    },
    close() {
      for (const h of all) h.close();
    },
  };
}
