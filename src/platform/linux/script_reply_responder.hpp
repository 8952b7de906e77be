#pragma once
// A Responder answering one script message of the bridge. resolve/reject may
// be called from any thread; the answer is handed to WebKit on the GLib main
// loop, since WebKit is used from the main thread only.

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bulk_texts.hpp"
#include "platform/webview_host.hpp"

namespace pdv::platform::linux_host {

// A JavaScript string of the page holding all of `text`, given by its length:
// a failure message may carry a NUL byte, which a C string would end at.
JSCValue* page_string(JSCContext* context, std::string_view text);

// How an answer reaches the bridge script: its reply string ("ok:" + JSON or
// "error:" + message), {text} holding a result that is one text, or {bulk}
// holding the token under which a long text waits (platform/bulk_texts.hpp).
enum class AnswerForm { reply_string, text, bulk_token };

class ScriptReplyResponder final : public Responder {
 public:
  // Takes its own references on `reply` and `context`. Long text results are
  // parked in `bulk` (when given) for the page to fetch.
  ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, std::string command,
                       std::shared_ptr<BulkTexts> bulk = nullptr);
  ~ScriptReplyResponder() override;
  ScriptReplyResponder(const ScriptReplyResponder&) = delete;
  ScriptReplyResponder& operator=(const ScriptReplyResponder&) = delete;

  void resolve(std::string result_json) override;
  void resolve_text(std::string text) override;
  void reject(std::string message) override;

 private:
  void answer(std::string text, AnswerForm form);

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string command_;
  std::shared_ptr<BulkTexts> bulk_;
  std::atomic<bool> answered_{false};
};

}  // namespace pdv::platform::linux_host
