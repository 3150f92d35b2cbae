// Decoding the front end's own audio assets. Ogg is preferred; a runtime that cannot decode it
// gets the WAV twin beside each file. The decoder remembers for the page whether Ogg works.
// Callers keep the Ogg URL in everything they store: the twin is a transport detail.

const OGG_EXT = /\.ogg(?=[?#]|$)/i;

export function audioFallbackUrl(url) {
  return String(url).replace(OGG_EXT, '.wav');
}

// Where the bank's files live, independent of the page that asks.
export function bankUrl(file) {
  return new URL(`../../../assets/bank/${file}`, import.meta.url).href;
}

function decodeBytes(ctx, bytes) {
  return new Promise((resolve, reject) => {
    // Both the promise and the callback form of decodeAudioData, whichever the runtime has.
    const p = ctx.decodeAudioData(bytes, resolve, reject);
    if (p && typeof p.then === 'function') p.then(resolve, reject);
  });
}

export function createCompatibleAudioDecoder({ fetcher = (url) => globalThis.fetch(url) } = {}) {
  let ogg = 'unproven'; // → 'proven' | 'failed'

  async function fetchBytes(url) {
    const res = await fetcher(url);
    if (!res || !res.ok) {
      const status = res && res.status;
      throw new Error(`Could not open audio asset: ${url}${typeof status === 'number' ? ` (${status})` : ''}`);
    }
    return res.arrayBuffer();
  }

  return {
    get oggState() { return ogg; },
    async decode(ctx, url) {
      if (!ctx || typeof ctx.decodeAudioData !== 'function') {
        throw new TypeError('An AudioContext with decodeAudioData is required.');
      }
      const text = String(url);
      if (!OGG_EXT.test(text)) return decodeBytes(ctx, await fetchBytes(text));
      if (ogg !== 'failed') {
        const bytes = await fetchBytes(text); // a missing file is not a missing capability
        try {
          const buf = await decodeBytes(ctx, bytes);
          ogg = 'proven';
          return buf;
        } catch (e) {
          if (ogg === 'proven') throw e; // Ogg works here, so this file is damaged
        }
      }
      const buf = await decodeBytes(ctx, await fetchBytes(audioFallbackUrl(text)));
      ogg = 'failed';
      return buf;
    },
  };
}

let pageDecoder = null;

export function decodeCompatibleAudio(ctx, url) {
  if (!pageDecoder) pageDecoder = createCompatibleAudioDecoder();
  return pageDecoder.decode(ctx, url);
}
