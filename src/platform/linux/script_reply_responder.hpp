#pragma once
// A Responder answering one script message of the bridge. resolve/reject may
// be called from any thread; the answer is handed to WebKit on the GLib main
// loop, since WebKit is used from the main thread only.

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>
#include <string_view>

#include "platform/webview_host.hpp"

namespace pdv::platform::linux_host {

// A JavaScript string of the page holding all of `text`, given by its length:
// a failure message may carry a NUL byte, which a C string would end at.
JSCValue* page_string(JSCContext* context, std::string_view text);

class ScriptReplyResponder final : public Responder {
 public:
  // Takes its own references on `reply` and `context`.
  ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, std::string command);
  ~ScriptReplyResponder() override;
  ScriptReplyResponder(const ScriptReplyResponder&) = delete;
  ScriptReplyResponder& operator=(const ScriptReplyResponder&) = delete;

  void resolve(std::string result_json) override;
  void resolve_text(std::string text) override;
  void reject(std::string message) override;

 private:
  void answer(std::string text, bool is_result_text);

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

}  // namespace pdv::platform::linux_host
