#pragma once
// One call of the page as the bridge receives it: the message text the
// injected script posts, and its delivery to the command handler.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/webview_host.hpp"

namespace pdv::platform {

struct BridgeMessage {
  std::string command;
  nlohmann::json arguments;  // an object; {} when the page gave none
};

// The posted text: {"command": "...", "args": {...}}. Arguments whose arrays
// and objects nest 128 levels or deeper are refused here, before they are
// copied or walked, with deep_arguments_text.
std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

// One argument that is a long text, posted beside the message instead of
// inside it, so the page does not escape it into the message's JSON and the
// host does not unescape it: its name, and its text as UTF-8.
struct LongTextArgument {
  std::string name;
  std::string text;
};

// The posted message and the long texts posted beside it: each text becomes
// the argument of its name, moved, not copied. A name the message's
// arguments already hold, or an `args` that is no object, is an invalid message.
std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text,
                                                               std::vector<LongTextArgument> long_texts);

// The message of a call the bridge cannot read.
inline constexpr std::string_view kInvalidBridgeMessageText = "invalid bridge message";

// "invalid args for command `{name}`: nested 128 levels or deeper"
std::string deep_arguments_text(std::string_view command);

// Hands the call to the handler when it comes from a page of the private
// origin in window "main"; any other caller is refused without reaching it.
// A name the handler does not know is answered "Command {name} not found".
void deliver_call(const CommandHandler& handler, Invocation invocation);

// The answers the bridge script understands as strings: "ok:" + JSON, or
// "error:" + the bare message. A result that is one text is answered with
// an object {text} holding it (see the bridge script).
std::string bridge_success_reply(std::string_view result_json);
std::string bridge_failure_reply(std::string_view message);

}  // namespace pdv::platform
