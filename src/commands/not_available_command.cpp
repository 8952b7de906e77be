/*
 * Answers with an error naming the command, without reading its arguments or the store.
 */
#include "commands/command_bodies.hpp"

namespace pdv::commands::bodies {

CommandOutcome not_available(CommandCall& call) {
  std::string out = "command ";
  out.append(call.name).append(" is not available in this build");
  return std::unexpected(out);
}

}  // namespace pdv::commands::bodies
