// The page side of the desktop host. The page channel (host/webext/) runs this script at the
// very start of a main frame whose security origin is ours, as
// `installUlmaBridge(window, {flavour, origin}, channel)`; no other frame gets it. It defines one
// global, `__ULMA_HOST__`, with:
//   invoke(command, args) -> Promise: resolves with the host's answer (an ArrayBuffer for
//     read_binary_document; save_binary_document takes its `contents` as bytes too) and rejects
//     with exactly what the host rejected with: an {code, message} record, or the shell's own plain
//     string.
//   listen(event, handler) -> unlisten function; handler(payload) runs for every host event.
//   flavour: "studio" or "player", the build flavour of this window.
// The host delivers events through the hidden `emit(event, payloadJson)`.
// `channel(command, argsJson, contents, done)` sends one invocation (`contents`: a string, a
// Uint8Array or undefined); `done(envelopeJson, beside)` settles it, `beside` being the
// ArrayBuffer of a binary answer or the string of a text answer (never escaped into JSON).
// `listening(event)` tells the host that the page listens for an event, once per event: the host
// holds a document it is handed until then.

// eslint-disable-next-line no-unused-vars
function installUlmaBridge(window, config, channel, listening) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__ULMA_HOST__')) return window.__ULMA_HOST__;
  if (typeof channel !== 'function' || window.location.origin !== config.origin) return undefined;
  const { isWellFormed, toWellFormed } = String.prototype;
  const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

  // A text travels as UTF-8, which has no form for half a surrogate pair: each becomes U+FFFD,
  // as any encoder of the page would write it.
  function wellFormed(text) {
    if (typeof isWellFormed === 'function') return isWellFormed.call(text) ? text : toWellFormed.call(text);
    return text.replace(LONE_SURROGATE, '\uFFFD');
  }

  const listeners = new Map();

  // The bytes of a buffer or of any view of one, as a Uint8Array over the same memory (no copy);
  // else null.
  function bytesOf(value) {
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (Object.prototype.toString.call(value) === '[object ArrayBuffer]') return new Uint8Array(value);
    return null;
  }

  // Large text, or bytes, travel beside the JSON of the other arguments, so the host reads them
  // directly: no text of the bytes is ever built.
  function message(command, args) {
    const msg = { command: String(command) };
    const plain = args && typeof args === 'object' && !Array.isArray(args);
    const bytes = plain ? bytesOf(args.contents) : null;
    if (plain && (typeof args.contents === 'string' || bytes)) {
      const rest = { ...args };
      delete rest.contents;
      msg.args = JSON.stringify(rest);
      msg.contents = bytes ?? wellFormed(args.contents);
    } else {
      msg.args = args === undefined ? '{}' : JSON.stringify(args);
      if (msg.args === undefined) msg.args = '{}';
    }
    return msg;
  }

  // A binary answer comes beside the envelope as an ArrayBuffer the channel made, a text answer
  // as the string itself.
  async function settle([replyText, beside]) {
    const envelope = JSON.parse(replyText);
    if (!envelope.ok) throw envelope.error;
    if (envelope.binary === true) {
      if (!(beside instanceof ArrayBuffer)) throw { code: 'io', message: 'the binary answer did not arrive' };
      return beside;
    }
    if (envelope.text === true) {
      if (typeof beside !== 'string') throw { code: 'io', message: 'the text answer did not arrive' };
      return beside;
    }
    return envelope.value;
  }

  function invoke(command, args) {
    let msg;
    try {
      msg = message(command, args);
    } catch (error) {
      return Promise.reject(`invalid args for command \`${String(command)}\`: ${error.message}`);
    }
    return new Promise((done) => channel(msg.command, msg.args, msg.contents, (text, beside) => done([text, beside]))).then(settle);
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    const key = String(event);
    if (!listeners.has(key)) {
      listeners.set(key, new Set());
      if (typeof listening === 'function') {
        try {
          listening(key);
        } catch (error) {
          window.console.error('ULMA: the host was not told of a listener', error);
        }
      }
    }
    const entry = (payload) => handler(payload);
    listeners.get(key).add(entry);
    return () => {
      const set = listeners.get(key);
      if (set) set.delete(entry);
    };
  }

  function emit(event, payloadJson) {
    const set = listeners.get(String(event));
    if (!set || set.size === 0) return false;
    for (const entry of [...set]) {
      try {
        entry(JSON.parse(payloadJson));
      } catch (error) {
        window.console.error('ULMA: an event handler failed', error);
      }
    }
    return true;
  }

  const host = {};
  Object.defineProperties(host, {
    invoke: { value: invoke, enumerable: true },
    listen: { value: listen, enumerable: true },
    flavour: { value: String(config.flavour), enumerable: true },
    emit: { value: emit, enumerable: false },
  });
  Object.freeze(host);
  Object.defineProperty(window, '__ULMA_HOST__', { value: host, enumerable: false });
  return host;
}
