#include "commands/command_bodies.hpp"

namespace pdv::commands::bodies {

CommandOutcome payer_unsettled(CommandCall& call) { return not_available(call); }
CommandOutcome payer_claim(CommandCall& call) { return not_available(call); }
CommandOutcome payer_finish(CommandCall& call) { return not_available(call); }
CommandOutcome payer_complete(CommandCall& call) { return not_available(call); }

}  // namespace pdv::commands::bodies
