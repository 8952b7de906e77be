#pragma once
// The host's commands, one row each: the name exactly as the page writes it,
// whether the command receives the AppState, where it runs, and its body,
// which decodes the arguments in order, calls the operation once and writes
// its result. Each file of bodies lays out the rows of its own commands.

#include <functional>
#include <span>
#include <string_view>

#include "commands/command_arguments.hpp"
#include "commands/command_services.hpp"
#include "commands/task_boundary.hpp"
#include "database/app_state.hpp"
#include "platform/webview_host.hpp"
#include "text/error_flow.hpp"

namespace pdv::commands {

struct CommandCall {
  std::string_view name;
  const CommandArguments& arguments;
  AppState* state;  // set for the commands that take it, null for the others
  CommandServices& services;
  // The calling window; set only for a command that runs on the event loop.
  std::string_view window_label;
  platform::WindowControl* windows = nullptr;
  // Work the body leaves for after its answer, run by the same worker task
  // once the call is answered; set only for a command that runs on a worker.
  std::move_only_function<void()>* after_answer = nullptr;
};

using CommandBody = CommandOutcome (*)(CommandCall& call);

enum class RunsOn {
  worker,      // one task on the worker pool per call
  event_loop,  // at once, on the host's event-loop thread (for the window)
  // A few statements on the store, for the calls the counter waits on: at
  // once on the caller's thread when the store is free and no earlier store
  // task is pending, else as `worker`. Handing a call to a sleeping worker
  // and waking the caller again costs more than such a command's own work.
  // On the event loop that includes a commit's sync of the write-ahead log
  // (a millisecond or two on a disk); the page runs in its own process and
  // goes on meanwhile, and a store held by a worker is never waited for.
  caller_when_store_free,
};

struct CommandRow {
  std::string_view name;
  bool takes_state;
  RunsOn runs_on;
  CommandBody body;
};

inline constexpr bool kTakesState = true;
inline constexpr bool kNoState = false;

// The row of the command named exactly `name` (case matters, nothing is
// trimmed), or null. Looks only among the names of the same length, so most
// unknown names are refused without a comparison.
const CommandRow* find_command(std::string_view name);

// Every row, in the order of the files of bodies.
std::span<const CommandRow> all_commands();

// The rows of each file of bodies.
std::span<const CommandRow> local_store_commands();
std::span<const CommandRow> sync_commands();
std::span<const CommandRow> payer_commands();
std::span<const CommandRow> device_commands();
std::span<const CommandRow> window_commands();

}  // namespace pdv::commands
