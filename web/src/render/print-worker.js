// A print's helper thread: the operations of print-ops.js, one message each.
import { makePrintOps } from './print-ops.js';

const ops = makePrintOps({ pause: async () => {} });

self.onmessage = async ({ data }) => {
  try {
    const answer = await ops[data.op](data);
    const [body, transfer] = Array.isArray(answer) ? answer : [answer, []];
    self.postMessage({ id: data.id, ...body }, [...new Set(transfer)]);
  } catch (e) {
    self.postMessage({ id: data.id, error: (e && e.message) || String(e) });
  }
};
