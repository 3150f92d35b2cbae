// Drops recordings on the real instrument page inside the test build's window and reports what
// the page answers, one line each: "booted", "status <line>" for an empty recording, then
// "placed <name>" once a real one is the bed (or "status <line>" if it is not), then closes.
const host = window.__ULMA_HOST__;
const report = (line) => host.invoke('selftest_report', { line });
const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
const until = async (fn) => { for (;;) { const v = fn(); if (v) return v; await nextFrame(); } };

function drop(name, bytes) {
  const dt = new DataTransfer();
  dt.items.add(new File([bytes], name, { type: 'audio/wav' }));
  window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
}

// One second of a 220 Hz tone, 16-bit mono PCM at 44.1 kHz.
function toneWav() {
  const frames = 44100;
  const b = new DataView(new ArrayBuffer(44 + 2 * frames));
  const ascii = (at, s) => [...s].forEach((c, i) => b.setUint8(at + i, c.charCodeAt(0)));
  ascii(0, 'RIFF'); b.setUint32(4, 36 + 2 * frames, true); ascii(8, 'WAVE'); ascii(12, 'fmt ');
  b.setUint32(16, 16, true); b.setUint16(20, 1, true); b.setUint16(22, 1, true);
  b.setUint32(24, 44100, true); b.setUint32(28, 88200, true); b.setUint16(32, 2, true); b.setUint16(34, 16, true);
  ascii(36, 'data'); b.setUint32(40, 2 * frames, true);
  for (let i = 0; i < frames; i++) b.setInt16(44 + 2 * i, Math.round(8000 * Math.sin((2 * Math.PI * 220 * i) / 44100)), true);
  return b.buffer;
}

const statusLine = () => {
  const el = document.getElementById('desktop-status');
  return el && !el.hidden && el.dataset.kind === 'error' ? el.textContent : null;
};

(async () => {
  await until(() => window.__rarareviBooted === true);
  await report('booted');
  drop('empty.wav', new ArrayBuffer(0));
  await report(`status ${await until(statusLine)}`);
  document.getElementById('desktop-status').hidden = true;
  drop('tone.wav', toneWav());
  const audio = window.ULMA.audio;
  const answer = await until(() => (audio.bedActive ? `placed ${audio.bedName}` : statusLine() && `status ${statusLine()}`));
  await report(answer);
  await host.invoke('selftest_close', {});
})().catch((e) => report(`failed ${(e && e.message) || e}`));
