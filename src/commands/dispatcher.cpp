#include "commands/dispatcher.hpp"

#include "commands/call_answer.hpp"
#include "commands/command_names.hpp"
#include "commands/command_table.hpp"
#include "commands/result_json.hpp"
#include "commands/task_boundary.hpp"
#include "platform/private_origin.hpp"

namespace pdv::commands {
namespace {

std::string state_missing_text(std::string_view command) {
  std::string out = "the application state is not registered for command ";
  out.append(command);
  return out;
}

// Runs inside dispatch_command, on the event-loop thread: the window is the
// caller's own, never one named by the page.
void set_fullscreen(platform::Invocation& invocation, const CallAnswer& answer) {
  answer_with(answer, invocation.command, [&]() -> CommandOutcome {
    CommandArguments arguments(invocation.command, invocation.arguments);
    auto fullscreen = arguments.boolean("fullscreen");
    if (!fullscreen) return std::unexpected(fullscreen.error());
    if (invocation.windows == nullptr) return std::unexpected(std::string(kNoWindowSystemText));
    if (auto done = invocation.windows->set_fullscreen(invocation.window_label, *fullscreen); !done) {
      return std::unexpected(done.error());
    }
    return null_result();
  });
}

void run_task(CommandId id, platform::Invocation& invocation, const CallAnswer& answer, CommandServices& services) {
  answer_with(answer, invocation.command, [&]() -> CommandOutcome {
    const CommandSpec& spec = command_spec(id);
    AppState* state = nullptr;
    if (spec.takes_state) {
      if (!invocation.state) return std::unexpected(state_missing_text(invocation.command));
      state = invocation.state.get();
    }
    CommandArguments arguments(invocation.command, invocation.arguments);
    CommandCall call{invocation.command, arguments, state, services};
    return spec.body(call);
  });
}

}  // namespace

std::string refused_caller_text(std::string_view command) {
  std::string out = "Command ";
  out.append(command).append(" not allowed from this page");
  return out;
}

bool dispatch_command(platform::Invocation invocation) {
  return dispatch_command_on(std::move(invocation), program_command_services());
}

bool dispatch_command_on(platform::Invocation invocation, CommandServices& services) {
  auto id = find_command(invocation.command);
  if (!id) return false;

  CallAnswer answer(std::move(invocation.responder));
  if (!platform::is_trusted_caller(invocation.window_label, invocation.page_url)) {
    answer.reject(refused_caller_text(invocation.command));
    return true;
  }
  if (*id == CommandId::set_fullscreen) {
    set_fullscreen(invocation, answer);
    return true;
  }
  TaskPool::Job task = [id = *id, invocation = std::move(invocation), answer, &services]() mutable {
    run_task(id, invocation, answer, services);
  };
  // A pool that no longer takes tasks gives the task back; dropping it and
  // `answer` then answers the call with the dropped-call failure.
  services.workers.submit(task);
  return true;
}

}  // namespace pdv::commands
