#include "commands/command_table.hpp"
#include "commands/result_json.hpp"

namespace pdv::commands {
namespace {

constexpr std::string_view kNoWindowSystemText = "the window system is not available";

// Runs on the event-loop thread: the window is the caller's own, never one
// named by the page.
CommandOutcome set_fullscreen(CommandCall& call) {
  PDV_TAKE(fullscreen, call.arguments.boolean("fullscreen"));
  if (call.windows == nullptr) return std::unexpected(std::string(kNoWindowSystemText));
  PDV_CHECK(call.windows->set_fullscreen(call.window_label, *fullscreen));
  return null_result();
}

}  // namespace

std::span<const CommandRow> window_commands() {
  static constexpr CommandRow kRows[] = {
      {"set_fullscreen", kNoState, RunsOn::event_loop, set_fullscreen},
  };
  return kRows;
}

}  // namespace pdv::commands
