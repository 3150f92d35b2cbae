// The page side of the desktop host. The host injects this script at document start into pages
// of its own origin only, wrapped as `installUlmaBridge(window, {flavour, origin})`. It defines
// one global, `__ULMA_HOST__`, with:
//   invoke(command, args) -> Promise: resolves with the host's answer (an ArrayBuffer for
//     read_binary_document) and rejects with exactly what the host rejected with: an
//     {code, message} record, or the shell's own plain string.
//   listen(event, handler) -> unlisten function; handler(payload) runs for every host event.
//   flavour: "studio" or "player", the build flavour of this window.
// The host delivers events through the hidden `emit(event, payloadJson)`.

// eslint-disable-next-line no-unused-vars
function installUlmaBridge(window, config) {
  'use strict';
  const HANDLER = 'ulmaHost';
  if (Object.prototype.hasOwnProperty.call(window, '__ULMA_HOST__')) return window.__ULMA_HOST__;
  const channel = window.webkit && window.webkit.messageHandlers
    && window.webkit.messageHandlers[HANDLER];
  if (!channel || window.location.origin !== config.origin) return undefined;

  const listeners = new Map();

  // Large text travels beside the JSON of the other arguments, so the host reads it directly.
  function message(command, args) {
    const msg = { command: String(command), origin: window.location.origin };
    if (args && typeof args === 'object' && !Array.isArray(args)
        && typeof args.contents === 'string') {
      const rest = { ...args };
      delete rest.contents;
      msg.args = JSON.stringify(rest);
      msg.contents = args.contents;
    } else {
      msg.args = args === undefined ? '{}' : JSON.stringify(args);
      if (msg.args === undefined) msg.args = '{}';
    }
    return msg;
  }

  async function settle(replyText) {
    const envelope = JSON.parse(replyText);
    if (!envelope.ok) throw envelope.error;
    if (typeof envelope.binary === 'string') {
      const response = await window.fetch(envelope.binary);
      if (!response.ok) throw { code: 'io', message: 'the binary answer could not be fetched' };
      return response.arrayBuffer();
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
    return channel.postMessage(msg).then(settle);
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    const key = String(event);
    if (!listeners.has(key)) listeners.set(key, new Set());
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
