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
// A command runs in one of three ways, as its row says (command_table.hpp):
// at once on this thread (set_fullscreen, for the window); at once on this
// thread when the store is free and no store task is pending, else as a task
// (the short store commands the counter waits on); or as one task on the
// worker pool, and this returns without waiting for it.
//
// Before any body runs, the arguments are held to what the bridge's own
// route admits: nesting under 128 levels, and every text (values and names)
// valid UTF-8, so a caller that hands the dispatcher a value of its own gets
// the bridge's messages.
bool dispatch_command(platform::Invocation invocation);

// The same, on the given pools and seams.
bool dispatch_command_on(platform::Invocation invocation, CommandServices& services);

}  // namespace pdv::commands
