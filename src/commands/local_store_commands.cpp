#include "commands/command_bodies.hpp"

namespace pdv::commands::bodies {

CommandOutcome bootstrap(CommandCall& call) { return not_available(call); }
CommandOutcome save_terminal_configuration(CommandCall& call) { return not_available(call); }
CommandOutcome save_local_session(CommandCall& call) { return not_available(call); }
CommandOutcome clear_local_session(CommandCall& call) { return not_available(call); }
CommandOutcome reset_terminal_as_new(CommandCall& call) { return not_available(call); }
CommandOutcome verify_administrative_pin(CommandCall& call) { return not_available(call); }
CommandOutcome append_local_log(CommandCall& call) { return not_available(call); }
CommandOutcome list_local_logs(CommandCall& call) { return not_available(call); }

}  // namespace pdv::commands::bodies
