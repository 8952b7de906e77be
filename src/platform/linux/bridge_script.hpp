#pragma once
// The script injected at document start into pages of the private origin: it
// defines `window.pdvHost`, whose invoke(command, args) posts one message to
// the host and settles with the result, or rejects with the bare message text
// (a string, not an Error).
//
// Each payload crosses once. The message is the JSON text of {command, args},
// except that an argument that is a long text (the offline snapshot) is left
// out of that text and posted beside it as the string it is: {call, texts}.
// A reply "ok:" + JSON is parsed here; a result that is one text comes as
// {text}, the string itself, and is handed on without a second JSON layer.
// A string with a lone surrogate stays inside the JSON text, where the host
// refuses it as before, since UTF-8 cannot carry it.

#include <string_view>

namespace pdv::platform::linux_host {

inline constexpr std::string_view kBridgeHandlerName = "pdvHost";

inline constexpr std::string_view kBridgeScript = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.pdvHost;
  if (!handler || window.pdvHost) return;
  const asText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));
  const LONG_TEXT = 65536;
  const isPlainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
  const message = (command, args) => {
    const call = { command: String(command), args: args === undefined ? {} : args };
    if (!isPlainObject(args)) return JSON.stringify(call);
    let small;
    let texts;
    for (const name of Object.keys(args)) {
      const value = args[name];
      if (typeof value !== 'string' || value.length < LONG_TEXT || !value.isWellFormed()) continue;
      if (texts === undefined) {
        texts = {};
        small = { ...args };
      }
      texts[name] = value;
      delete small[name];
    }
    if (texts === undefined) return JSON.stringify(call);
    return { call: JSON.stringify({ command: call.command, args: small }), texts };
  };
  const invoke = (command, args) => {
    let posted;
    try {
      posted = message(command, args);
    } catch (error) {
      return Promise.reject(asText(error));
    }
    return handler.postMessage(posted).then(
      (reply) => {
        if (typeof reply === 'string' && reply.startsWith('ok:')) return JSON.parse(reply.slice(3));
        if (typeof reply === 'string' && reply.startsWith('error:')) throw reply.slice(6);
        if (reply !== null && typeof reply === 'object' && typeof reply.text === 'string') return reply.text;
        throw 'invalid reply from the host';
      },
      (error) => {
        throw asText(error);
      },
    );
  };
  Object.defineProperty(window, 'pdvHost', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)js";

}  // namespace pdv::platform::linux_host
