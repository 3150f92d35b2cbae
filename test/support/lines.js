// Calls `onLine` with each whole line a stream writes (a child's stdout), without the newline.
export function eachLine(stream, onLine) {
  let buffered = '';
  stream.on('data', (d) => {
    buffered += d;
    let nl;
    while ((nl = buffered.indexOf('\n')) >= 0) {
      const line = buffered.slice(0, nl);
      buffered = buffered.slice(nl + 1);
      onLine(line);
    }
  });
}
