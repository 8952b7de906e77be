#pragma once
// The bodies of the command table, one group per file.

#include "commands/command_table.hpp"

// Binds `name` to the outcome of `read` and leaves the body with its failure
// text when it has one: the first argument that fails is the one answered.
#define PDV_TAKE(name, read)  \
  auto name = (read);         \
  if (!name) return std::unexpected(std::move(name.error()))

namespace pdv::commands::bodies {

inline constexpr std::string_view kTefJobLostText = "Falha ao executar o diagnóstico do integrador TEF";

// local_store_commands.cpp
CommandOutcome bootstrap(CommandCall& call);
CommandOutcome save_terminal_configuration(CommandCall& call);
CommandOutcome save_local_session(CommandCall& call);
CommandOutcome clear_local_session(CommandCall& call);
CommandOutcome reset_terminal_as_new(CommandCall& call);
CommandOutcome verify_administrative_pin(CommandCall& call);
CommandOutcome append_local_log(CommandCall& call);
CommandOutcome list_local_logs(CommandCall& call);

// sync_commands.cpp
CommandOutcome enqueue_sync_event(CommandCall& call);
CommandOutcome get_due_sync_events(CommandCall& call);
CommandOutcome complete_sync_event(CommandCall& call);
CommandOutcome retry_sync_event(CommandCall& call);
CommandOutcome list_failed_sync_events(CommandCall& call);
CommandOutcome save_sync_snapshot(CommandCall& call);
CommandOutcome get_sync_snapshot(CommandCall& call);
CommandOutcome get_sync_status(CommandCall& call);

// payer_commands.cpp
CommandOutcome payer_unsettled(CommandCall& call);
CommandOutcome payer_claim(CommandCall& call);
CommandOutcome payer_finish(CommandCall& call);
CommandOutcome payer_complete(CommandCall& call);

// device_commands.cpp
CommandOutcome local_tef_request(CommandCall& call);
CommandOutcome print_fiscal_document(CommandCall& call);
CommandOutcome print_system_document(CommandCall& call);
CommandOutcome list_system_printer_details(CommandCall& call);
CommandOutcome list_system_printers(CommandCall& call);
CommandOutcome open_downloads_page(CommandCall& call);

}  // namespace pdv::commands::bodies
