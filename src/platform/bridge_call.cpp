#include "platform/bridge_call.hpp"

#include "platform/private_origin.hpp"
#include "text/json_depth.hpp"
#include "text/json_text.hpp"

namespace pdv::platform {

std::string deep_arguments_text(std::string_view command) {
  std::string out = "invalid args for command `";
  out.append(command).append("`: nested ").append(std::to_string(text::kMaxJsonDepth)).append(" levels or deeper");
  return out;
}

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  // The library's parser keeps its own stack, so any depth parses; what
  // follows (a copy, the dispatcher's readers, the writer) recurses, hence the
  // depth is checked before the arguments leave the parsed message.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::unexpected(std::string("invalid bridge message"));
  auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return std::unexpected(std::string("invalid bridge message"));
  BridgeMessage out{.command = command->get<std::string>(), .arguments = nlohmann::json::object()};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (text::nests_at_least(*args, text::kMaxJsonDepth)) return std::unexpected(deep_arguments_text(out.command));
    out.arguments = std::move(*args);
  }
  return out;
}

void deliver_call(const CommandHandler& handler, Invocation invocation) {
  std::shared_ptr<Responder> responder = invocation.responder;
  const std::string name = invocation.command;
  if (!is_trusted_caller(invocation.window_label, invocation.page_url)) {
    responder->reject("Command " + name + " not allowed on this page");
    return;
  }
  if (!handler || !handler(std::move(invocation))) responder->reject("Command " + name + " not found");
}

std::string bridge_success_reply(std::string_view result_json) { return "ok:" + std::string(result_json); }
std::string bridge_failure_reply(std::string_view message) { return "error:" + std::string(message); }

}  // namespace pdv::platform
