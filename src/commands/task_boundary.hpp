#pragma once
// The edge of one command's task: whatever the body does, the call gets one
// answer. A body that throws is answered with a message naming the command;
// an AppState guard it held while unwinding marks the lock poisoned, so later
// callers learn that the shared state may be half-changed.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/call_answer.hpp"

namespace pdv::commands {

// A command's result: compact JSON text, or a result that is one text, which
// the page receives as that text (nothing escaped, see Responder::resolve_text).
struct CommandResult {
  CommandResult(std::string json) : body(std::move(json)) {}  // NOLINT: a JSON text is the usual result
  static CommandResult text(std::string value) {
    CommandResult result(std::move(value));
    result.is_text = true;
    return result;
  }
  std::string body;
  bool is_text = false;
};

// The result, or the failure message.
using CommandOutcome = std::expected<CommandResult, std::string>;

void answer_with(const CallAnswer& answer, std::string_view command, const std::function<CommandOutcome()>& body);

// "command {name} failed unexpectedly: {what}"
std::string unexpected_failure_text(std::string_view command, std::string_view what);

}  // namespace pdv::commands
