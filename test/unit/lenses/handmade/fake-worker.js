// A stand-in for the inference worker: it answers the start with `startReply` and each frame with
// `hands` (one point by default), after a microtask, as the real worker's messages arrive; `die(message)` is the error
// event a crashed worker raises, `silent` a worker that stopped without one.
export function fakeWorker(startReply = { type: 'ready' }, hands = [[{ x: 0.5, y: 0.5, z: 0 }]]) {
  const w = {
    posted: [], terminated: false, silent: false,
    postMessage(m, transfer) {
      w.posted.push([m, transfer]);
      if (w.silent) return;
      const reply = (data) => queueMicrotask(() => { if (!w.terminated) w.onmessage({ data }); });
      if (m.type === 'start') {
        reply({ type: 'note', stage: 'MODEL FETCHED', details: { bytes: 9 } });
        reply(startReply);
      } else if (m.type === 'frame') reply({ type: 'result', id: m.id, landmarks: hands, view: 'zoomed', ms: 12 });
    },
    terminate() { w.terminated = true; },
    die(message) { w.onerror({ message, preventDefault() {} }); },
  };
  return w;
}
