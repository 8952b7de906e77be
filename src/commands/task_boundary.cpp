/*
 * Runs a command body and turns its outcome into a single call on the answer. Exceptions are first
 * converted to failure outcomes, so success and failure share the same dispatch at the end.
 */
#include "commands/task_boundary.hpp"

#include <exception>

namespace pdv::commands {

std::string unexpected_failure_text(std::string_view command, std::string_view what) {
  std::string out = "command ";
  out.append(command).append(" failed unexpectedly: ").append(what);
  return out;
}

void answer_with(const CallAnswer& answer, std::string_view command, const std::function<CommandOutcome()>& body) {
  std::optional<CommandOutcome> outcome;
  try {
    outcome = body();
  } catch (const std::exception& failure) {
    outcome = std::unexpected(unexpected_failure_text(command, failure.what()));
  } catch (...) {
    outcome = std::unexpected(unexpected_failure_text(command, "unknown exception"));
  }
  // The optional is filled on every path by now; *outcome therefore tests the expected inside it.
  if (*outcome && (*outcome)->is_text) {
    answer.resolve_text(std::move((*outcome)->body));
  } else if (*outcome) {
    answer.resolve(std::move((*outcome)->body));
  } else {
    answer.reject(std::move(outcome->error()));
  }
}

}  // namespace pdv::commands
