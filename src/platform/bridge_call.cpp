/*
 * Turns the text a page posts into a command and its JSON arguments, hands the call to a handler,
 * and builds the strings that answer it. Parsing reports a refusal as an error value, with no
 * Responder involved yet. deliver_call works on an Invocation instead and answers its own refusals
 * through the Responder it carries.
 */
#include "platform/bridge_call.hpp"

#include "platform/private_origin.hpp"
#include "text/json_depth.hpp"
#include "text/error_flow.hpp"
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
  // Exceptions are switched off in the parse call, so malformed text arrives here as a discarded
  // value.
  if (message.is_discarded() || !message.is_object()) return std::unexpected(std::string(kInvalidBridgeMessageText));
  auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return std::unexpected(std::string(kInvalidBridgeMessageText));
  BridgeMessage out{.command = command->get<std::string>(), .arguments = nlohmann::json::object()};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (text::nests_at_least(*args, text::kMaxJsonDepth)) return std::unexpected(deep_arguments_text(out.command));
    out.arguments = std::move(*args);
  }
  return out;
}

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text,
                                                               std::vector<LongTextArgument> long_texts) {
  PDV_TAKE(message, parse_bridge_message(text));
  if (long_texts.empty()) return message;
  // Indexing by name throws on an array or a number, so such arguments are refused before the
  // loop.
  if (!message->arguments.is_object()) return std::unexpected(std::string(kInvalidBridgeMessageText));
  for (LongTextArgument& argument : long_texts) {
    // Also catches a name given twice among the long texts, since the first one is already stored
    // by then.
    if (message->arguments.contains(argument.name)) return std::unexpected(std::string(kInvalidBridgeMessageText));
    message->arguments[argument.name] = nlohmann::json(std::move(argument.text));
  }
  return message;
}

void Responder::resolve_text(std::string text) {
  // The writer refuses text that is not UTF-8; callers hand only UTF-8 here.
  std::string json;
  // Strict dumping throws on invalid UTF-8; catching it here turns the failure into a rejection,
  // so the call still gets an answer.
  try {
    json = nlohmann::json(std::move(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& failure) {
    reject(failure.what());
    return;
  }
  resolve(std::move(json));
}

void deliver_call(const CommandHandler& handler, Invocation invocation) {
  // Both copies are taken before the invocation is moved into the handler, as the "not found"
  // answer needs them afterwards.
  std::shared_ptr<Responder> responder = invocation.responder;
  const std::string name = invocation.command;
  if (!is_trusted_caller(invocation.window_label, invocation.page_url)) {
    responder->reject("Command " + name + " not allowed on this page");
    return;
  }
  // An empty handler is tested first because calling it would throw. When the handler returns
  // true, nothing is sent here and the answer is left to it.
  if (!handler || !handler(std::move(invocation))) responder->reject("Command " + name + " not found");
}

namespace {
std::string prefixed(std::string_view prefix, std::string_view rest) {
  std::string out;
  out.reserve(prefix.size() + rest.size());
  out.append(prefix).append(rest);
  return out;
}
}  // namespace

std::string bridge_success_reply(std::string_view result_json) { return prefixed("ok:", result_json); }
std::string bridge_failure_reply(std::string_view message) { return prefixed("error:", message); }

}  // namespace pdv::platform
