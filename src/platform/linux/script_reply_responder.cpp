#include "platform/linux/script_reply_responder.hpp"

#include "platform/bridge_call.hpp"
#include "platform/linux/main_loop_handoff.hpp"

namespace pdv::platform::linux_host {
namespace {

struct PendingAnswer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
  // The bridge script's reply string ("ok:..." or "error:..."), or a result
  // that is one text, handed over as {text} with the text as it is.
  bool is_result_text;
};

gboolean hand_answer_to_page(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  JSCValue* value = page_string(pending->context, pending->text);
  // The text is in the page's string now; its bytes are not needed meanwhile.
  std::string().swap(pending->text);
  if (pending->is_result_text) {
    JSCValue* holder = jsc_value_new_object(pending->context, nullptr, nullptr);
    jsc_value_object_set_property(holder, "text", value);
    g_object_unref(value);
    value = holder;
  }
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  return G_SOURCE_REMOVE;
}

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

ScriptReplyResponder::ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, std::string command)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))),
      command_(std::move(command)) {}

ScriptReplyResponder::~ScriptReplyResponder() {
  // A command that ends without answering still settles the page's promise.
  if (!answered_.load()) answer(bridge_failure_reply("Command " + command_ + " ended without an answer"), false);
}

void ScriptReplyResponder::resolve(std::string result_json) { answer(bridge_success_reply(result_json), false); }
void ScriptReplyResponder::resolve_text(std::string text) { answer(std::move(text), true); }
void ScriptReplyResponder::reject(std::string message) { answer(bridge_failure_reply(message), false); }

void ScriptReplyResponder::answer(std::string text, bool is_result_text) {
  if (answered_.exchange(true)) return;
  auto* pending = new PendingAnswer{reply_, context_, std::move(text), is_result_text};
  reply_ = nullptr;
  context_ = nullptr;
  // Runs at once when called on the main loop's own thread, else from it soon.
  run_on_main_loop(hand_answer_to_page, pending, drop_answer);
}

}  // namespace pdv::platform::linux_host
