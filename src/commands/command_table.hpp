#pragma once
// Every command's boundary: whether it receives the AppState, and its body,
// which decodes the arguments in order, calls the operation once and writes
// its result.

#include "database/app_state.hpp"
#include "commands/command_arguments.hpp"
#include "commands/command_names.hpp"
#include "commands/command_services.hpp"
#include "commands/task_boundary.hpp"

namespace pdv::commands {

struct CommandCall {
  std::string_view name;
  const CommandArguments& arguments;
  AppState* state;  // set for the commands that take it, null for the others
  CommandServices& services;
};

using CommandBody = CommandOutcome (*)(CommandCall& call);

struct CommandSpec {
  bool takes_state;
  CommandBody body;  // null for set_fullscreen, which the dispatcher carries out itself
};

const CommandSpec& command_spec(CommandId id);

}  // namespace pdv::commands
