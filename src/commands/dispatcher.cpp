#include "commands/dispatcher.hpp"

namespace pdv::commands {

bool dispatch_command(platform::Invocation) {
  // The command table is not wired yet: every name is unknown.
  return false;
}

}  // namespace pdv::commands
