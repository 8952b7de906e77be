#pragma once
// The script injected at document start into pages of the private origin: it
// defines `window.pdvHost`, whose invoke(command, args) posts one message to
// the host and settles with the parsed result, or rejects with the bare
// message text (a string, not an Error).

#include <string_view>

namespace pdv::platform::linux_host {

inline constexpr std::string_view kBridgeHandlerName = "pdvHost";

inline constexpr std::string_view kBridgeScript = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.pdvHost;
  if (!handler || window.pdvHost) return;
  const asText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));
  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(asText(error));
    }
    return handler.postMessage(message).then(
      (reply) => {
        if (typeof reply === 'string' && reply.startsWith('ok:')) return JSON.parse(reply.slice(3));
        if (typeof reply === 'string' && reply.startsWith('error:')) throw reply.slice(6);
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
