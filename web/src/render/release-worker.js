// Where a print's spent buffers go to be freed: it answers each message, and the page then ends
// it, which frees what the message moved here at once.
self.onmessage = () => self.postMessage(null);
