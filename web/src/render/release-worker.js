// The bin for a print's spent buffers: each one moved here is emptied at once, which frees its
// memory without waiting for a collection; the answer tells the page it may end the bin.
self.onmessage = ({ data }) => {
  for (const b of data) {
    try { b.transfer?.(0); } catch { /* left to the collector */ }
  }
  self.postMessage(null);
};
