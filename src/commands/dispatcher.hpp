#pragma once
// The one handler of every command the page invokes.

#include "platform/webview_host.hpp"

namespace pdv::commands {

// True when the name is one of the host's commands (the command then answers
// through the invocation's responder); false for any other name.
bool dispatch_command(platform::Invocation invocation);

}  // namespace pdv::commands
