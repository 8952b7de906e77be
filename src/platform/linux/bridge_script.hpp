#pragma once
// The script injected at document start into pages of the private origin: it
// defines `window.pdvHost`, whose invoke(command, args) posts one message to
// the host and settles with the result, or rejects with the bare message text
// (a string, not an Error).
//
// Each payload crosses once, and a long one never as one script-message
// string (the window would convert it whole on its main thread). The message
// is the JSON text of {command, args}, except that an argument that is a long
// text (the offline snapshot) is left out of it: the script uploads it to the
// private scheme in UTF-8, encoded a slice at a time and sent in pieces, and
// posts {call, texts} naming it by its token. A reply "ok:" + JSON is parsed here; a result that
// is one text comes as {text}, or when long as {bulk: token}, which the
// script fetches from the private scheme and decodes a piece at a time as it
// arrives; either way the caller gets the text without a second JSON layer.
// A string with a lone surrogate stays inside the JSON text, where the host
// refuses it, since UTF-8 cannot carry it.

#include <string_view>

#include "platform/bulk_texts.hpp"

namespace pdv::platform::linux_host {

inline constexpr std::string_view kBridgeHandlerName = "pdvHost";

inline constexpr std::string_view kBridgeScript = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.pdvHost;
  if (!handler || window.pdvHost) return;
  const asText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));
  const LONG_TEXT = 65536;
  const UPLOAD = '/__bridge/upload';
  const ANSWER = '/__bridge/answer/';
  const SLICE = 1 << 21;
  const PIECE = 1 << 21;
  const isPlainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
  // A turn of the event loop without a timer's clamp.
  const nextTurn = () =>
    new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  const failed = (response) => {
    if (!response.ok) throw new Error('the host lost a long text of the bridge');
    return response;
  };
  // UTF-8 of the text, encoded a slice at a time so the page keeps drawing,
  // into one buffer (at most three bytes per UTF-16 unit); a slice never ends
  // between the two halves of a surrogate pair.
  const encode = async (text) => {
    const encoder = new TextEncoder();
    const bytes = new Uint8Array(text.length * 3);
    let written = 0;
    for (let at = 0; at < text.length; ) {
      let end = Math.min(at + SLICE, text.length);
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      written += encoder.encodeInto(text.slice(at, end), bytes.subarray(written)).written;
      at = end;
      await nextTurn();
    }
    return bytes.subarray(0, written);
  };
  // In pieces, one request each, so the page's other calls are not held
  // behind one large body on the way to the window.
  const upload = async (text) => {
    const bytes = await encode(text);
    let token;
    for (let at = 0; at < bytes.length || token === undefined; at += PIECE) {
      const body = bytes.subarray(at, at + PIECE);
      const address = token === undefined ? UPLOAD : UPLOAD + '/' + token;
      const response = failed(await fetch(address, { method: 'POST', body, cache: 'no-store' }));
      token = await response.text();
    }
    return { bulk: token };
  };
  const download = async (token) => {
    const response = failed(await fetch(ANSWER + encodeURIComponent(token), { cache: 'no-store' }));
    const reader = response.body.getReader();
    const decoder = new TextDecoder('utf-8', { fatal: true });
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(decoder.decode(value, { stream: true }));
    }
    parts.push(decoder.decode());
    return parts.join('');
  };
  const message = async (command, args) => {
    const call = { command: String(command), args: args === undefined ? {} : args };
    if (!isPlainObject(args)) return JSON.stringify(call);
    let small;
    let long;
    for (const name of Object.keys(args)) {
      const value = args[name];
      if (typeof value !== 'string' || value.length < LONG_TEXT || !value.isWellFormed()) continue;
      if (long === undefined) {
        long = [];
        small = { ...args };
      }
      long.push([name, value]);
      delete small[name];
    }
    if (long === undefined) return JSON.stringify(call);
    const posted = { call: JSON.stringify({ command: call.command, args: small }), texts: {} };
    for (const [name, value] of long) posted.texts[name] = await upload(value);
    return posted;
  };
  const answerOf = (reply) => {
    if (typeof reply === 'string' && reply.startsWith('ok:')) return JSON.parse(reply.slice(3));
    if (typeof reply === 'string' && reply.startsWith('error:')) throw reply.slice(6);
    if (reply !== null && typeof reply === 'object' && typeof reply.text === 'string') return reply.text;
    if (reply !== null && typeof reply === 'object' && typeof reply.bulk === 'string') return download(reply.bulk);
    throw 'invalid reply from the host';
  };
  const invoke = (command, args) =>
    message(command, args)
      .then((posted) => handler.postMessage(posted))
      .then(answerOf)
      .catch((error) => {
        throw typeof error === 'string' ? error : asText(error);
      });
  Object.defineProperty(window, 'pdvHost', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)js";

// The script's addresses and size are the host's (platform/bulk_texts.hpp).
static_assert(kBulkUploadPath == "/__bridge/upload" &&
              kBridgeScript.find("const UPLOAD = '/__bridge/upload';") != std::string_view::npos);
static_assert(kBulkAnswerPath == "/__bridge/answer/" &&
              kBridgeScript.find("const ANSWER = '/__bridge/answer/';") != std::string_view::npos);
static_assert(kLongTextBytes == 65536 && kBridgeScript.find("const LONG_TEXT = 65536;") != std::string_view::npos);

}  // namespace pdv::platform::linux_host
