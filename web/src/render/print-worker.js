// A print's helper thread: the operations of print-ops.js, one message each. Every array it
// holds arrived as its own copy or by a move, so freeing them frees nothing the page reads.
import { makePrintOps } from './print-ops.js';

const free = (arrays) => {
  for (const a of arrays) {
    try { a.buffer.transfer?.(0); } catch { /* left to the collector */ }
  }
};

const ops = makePrintOps({ pause: async () => {}, free });

self.onmessage = async ({ data }) => {
  try {
    const answer = await ops[data.op](data);
    const [body, transfer] = Array.isArray(answer) ? answer : [answer, []];
    self.postMessage({ id: data.id, ...body }, [...new Set(transfer)]);
  } catch (e) {
    self.postMessage({ id: data.id, error: (e && e.message) || String(e) });
  }
};
