/*
 * Answers one script message once: the first of resolve, resolve_text, reject or the destructor
 * wins, and later calls do nothing. The winner moves the reply and context references into a
 * heap-held PendingAnswer, which no longer depends on the responder. The main loop then builds the
 * JavaScript value, returns it to the page and releases the references.
 */
#include "platform/linux/script_reply_responder.hpp"

#include "platform/bridge_call.hpp"
#include "platform/linux/main_loop_handoff.hpp"

namespace pdv::platform::linux_host {
namespace {

struct PendingAnswer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
  AnswerForm form;
};

gboolean hand_answer_to_page(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  JSCValue* value = page_string(pending->context, pending->text);
  // A reply string goes out bare; the other forms are wrapped, so the text "abc" reaches the page
  // as {text: "abc"} and a token as {bulk: token}.
  if (pending->form != AnswerForm::reply_string) {
    JSCValue* holder = jsc_value_new_object(pending->context, nullptr, nullptr);
    jsc_value_object_set_property(holder, pending->form == AnswerForm::text ? "text" : "bulk", value);
    // The holder keeps the property alive, so our reference goes before `value` is reused for the
    // holder.
    g_object_unref(value);
    value = holder;
  }
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  return G_SOURCE_REMOVE;
}

// Passed as the `done` callback, so the references are released after the answer was delivered.
void drop_answer(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

}  // namespace

JSCValue* page_string(JSCContext* context, std::string_view text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

ScriptReplyResponder::ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, std::string command,
                                           std::shared_ptr<BulkTexts> bulk)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))),
      command_(std::move(command)),
      bulk_(std::move(bulk)) {}

// Nothing is unreferenced here: by the end of this body `answer` has run once and handed both
// references over.
ScriptReplyResponder::~ScriptReplyResponder() {
  // A command that ends without answering still settles the page's promise.
  if (!answered_.load()) {
    answer(bridge_failure_reply("Command " + command_ + " ended without an answer"), AnswerForm::reply_string);
  }
}

void ScriptReplyResponder::resolve(std::string result_json) {
  answer(bridge_success_reply(result_json), AnswerForm::reply_string);
}

void ScriptReplyResponder::resolve_text(std::string text) {
  // A long text waits for the page's request on the private scheme; the
  // message carries only its token.
  if (bulk_ && text.size() >= kLongTextBytes) {
    // When parking fails, the page gets the reason as an error reply instead of waiting for a
    // token.
    if (auto token = bulk_->park(std::move(text), BulkKind::answer)) {
      answer(std::move(*token), AnswerForm::bulk_token);
    } else {
      reject(token.error());
    }
    return;
  }
  answer(std::move(text), AnswerForm::text);
}

void ScriptReplyResponder::reject(std::string message) {
  answer(bridge_failure_reply(message), AnswerForm::reply_string);
}

void ScriptReplyResponder::answer(std::string text, AnswerForm form) {
  // The atomic exchange lets one caller through even when two threads answer together; the loser
  // returns before touching `reply_` or `context_`.
  if (answered_.exchange(true)) return;
  auto* pending = new PendingAnswer{reply_, context_, std::move(text), form};
  reply_ = nullptr;
  context_ = nullptr;
  // Runs at once when called on the main loop's own thread, else from it soon.
  run_on_main_loop(hand_answer_to_page, pending, drop_answer);
}

}  // namespace pdv::platform::linux_host
