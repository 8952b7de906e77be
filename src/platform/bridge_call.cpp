#include "platform/bridge_call.hpp"

#include "platform/private_origin.hpp"

namespace pdv::platform {

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::unexpected(std::string("invalid bridge message"));
  auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return std::unexpected(std::string("invalid bridge message"));
  BridgeMessage out{.command = command->get<std::string>(), .arguments = nlohmann::json::object()};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) out.arguments = *args;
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
