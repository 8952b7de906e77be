#include "commands/dispatcher.hpp"

#include <optional>

#include "commands/call_answer.hpp"
#include "commands/command_table.hpp"
#include "commands/task_boundary.hpp"
#include "platform/bridge_call.hpp"
#include "text/json_depth.hpp"
#include "text/json_text.hpp"
#include "text/utf8_check.hpp"

namespace pdv::commands {
namespace {

std::string state_missing_text(std::string_view command) {
  std::string out = "the application state is not registered for command ";
  out.append(command);
  return out;
}

// Every string and every object member name of the value; the depth bound
// is checked first, so the walk recurses fewer than 128 levels.
bool texts_are_utf8(const nlohmann::json& value) {
  if (value.is_string()) return text::is_valid_utf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const nlohmann::json& element : value) {
      if (!texts_are_utf8(element)) return false;
    }
    return true;
  }
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      if (!text::is_valid_utf8(name) || !texts_are_utf8(member)) return false;
    }
  }
  return true;
}

void run_command(const CommandRow& row, platform::Invocation& invocation, const CallAnswer& answer,
                 CommandServices& services) {
  std::move_only_function<void()> after_answer;
  answer_with(answer, invocation.command, [&]() -> CommandOutcome {
    AppState* state = nullptr;
    if (row.takes_state) {
      if (!invocation.state) return std::unexpected(state_missing_text(invocation.command));
      state = invocation.state.get();
    }
    // The bridge refuses such arguments before they come here; a caller that
    // hands the dispatcher a value of its own is held to the same bound, as
    // the readers, the copies and the writer behind a command recurse.
    if (text::nests_at_least(invocation.arguments, text::kMaxJsonDepth)) {
      return std::unexpected(platform::deep_arguments_text(invocation.command));
    }
    // The bridge's text route cannot carry text that is not UTF-8 (its JSON
    // reader refuses the message); the value route refuses it the same way,
    // so no store keeps such bytes and hands them back later.
    if (!texts_are_utf8(invocation.arguments)) return std::unexpected(std::string(platform::kInvalidBridgeMessageText));
    CommandArguments arguments(invocation.command, invocation.arguments);
    const bool on_event_loop = row.runs_on == RunsOn::event_loop;
    CommandCall call{.name = invocation.command,
                     .arguments = arguments,
                     .state = state,
                     .services = services,
                     .window_label = on_event_loop ? std::string_view(invocation.window_label) : std::string_view(),
                     .windows = on_event_loop ? invocation.windows : nullptr,
                     .after_answer = row.runs_on == RunsOn::worker ? &after_answer : nullptr};
    return row.body(call);
  });
  if (!after_answer) return;
  // The call is answered; what is left has nobody to tell of a failure, and
  // leaves nothing that the next start does not put right.
  try {
    after_answer();
  } catch (...) {
  }
}

}  // namespace

bool dispatch_command(platform::Invocation invocation) {
  return dispatch_command_on(std::move(invocation), program_command_services());
}

bool dispatch_command_on(platform::Invocation invocation, CommandServices& services) {
  const CommandRow* row = find_command(invocation.command);
  if (row == nullptr) return false;

  CallAnswer answer(std::move(invocation.responder));
  if (row->runs_on == RunsOn::event_loop) {
    run_command(*row, invocation, answer, services);
    return true;
  }
  if (row->runs_on == RunsOn::caller_when_store_free && invocation.state && services.pending_store_tasks.none()) {
    // The guard is held across the body, so no worker can take the store
    // between this look and the command's own lock.
    if (auto held = invocation.state->try_lock_if_free()) {
      run_command(*row, invocation, answer, services);
      return true;
    }
  }
  // A store task counts as pending for as long as the task lives.
  std::optional<PendingStoreTasks::Token> pending;
  if (row->takes_state) pending.emplace(services.pending_store_tasks.add());
  TaskPool::Job task = [row, invocation = std::move(invocation), answer, &services,
                        pending = std::move(pending)]() mutable {
    run_command(*row, invocation, answer, services);
  };
  // A pool that no longer takes tasks gives the task back; dropping it and
  // `answer` then answers the call with the dropped-call failure.
  services.workers.submit(task);
  return true;
}

}  // namespace pdv::commands
