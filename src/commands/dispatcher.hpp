#pragma once
// The one handler of every command the page invokes.

#include "commands/command_services.hpp"
#include "platform/webview_host.hpp"

namespace pdv::commands {

// True when the name is one of the host's commands (the command then answers
// through the invocation's responder, exactly once); false for any other
// name, without answering and without reading the arguments.
//
// Called on the host's event-loop thread with the calls the bridge has
// admitted: the bridge alone checks who is calling (platform/bridge_call.hpp).
// set_fullscreen is carried out here
// and then; every other command becomes one task on the worker pool, and this
// returns without waiting for it.
bool dispatch_command(platform::Invocation invocation);

// The same, on the given pools and seams.
bool dispatch_command_on(platform::Invocation invocation, CommandServices& services);

inline constexpr std::string_view kNoWindowSystemText = "the window system is not available";

}  // namespace pdv::commands
