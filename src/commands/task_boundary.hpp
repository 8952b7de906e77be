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

// Compact JSON text of the result, or the failure message.
using CommandOutcome = std::expected<std::string, std::string>;

void answer_with(const CallAnswer& answer, std::string_view command, const std::function<CommandOutcome()>& body);

// "command {name} failed unexpectedly: {what}"
std::string unexpected_failure_text(std::string_view command, std::string_view what);

}  // namespace pdv::commands
