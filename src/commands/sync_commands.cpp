#include "commands/command_bodies.hpp"

namespace pdv::commands::bodies {

CommandOutcome enqueue_sync_event(CommandCall& call) { return not_available(call); }
CommandOutcome get_due_sync_events(CommandCall& call) { return not_available(call); }
CommandOutcome complete_sync_event(CommandCall& call) { return not_available(call); }
CommandOutcome retry_sync_event(CommandCall& call) { return not_available(call); }
CommandOutcome list_failed_sync_events(CommandCall& call) { return not_available(call); }
CommandOutcome save_sync_snapshot(CommandCall& call) { return not_available(call); }
CommandOutcome get_sync_snapshot(CommandCall& call) { return not_available(call); }
CommandOutcome get_sync_status(CommandCall& call) { return not_available(call); }

}  // namespace pdv::commands::bodies
