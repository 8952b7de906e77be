#pragma once
// The names of the host's commands, exactly as the page writes them.

#include <array>
#include <optional>
#include <string_view>

namespace pdv::commands {

enum class CommandId {
  bootstrap,
  save_terminal_configuration,
  save_local_session,
  clear_local_session,
  reset_terminal_as_new,
  verify_administrative_pin,
  append_local_log,
  list_local_logs,
  enqueue_sync_event,
  get_due_sync_events,
  complete_sync_event,
  retry_sync_event,
  list_failed_sync_events,
  save_sync_snapshot,
  get_sync_snapshot,
  get_sync_status,
  payer_unsettled,
  payer_claim,
  payer_finish,
  payer_complete,
  local_tef_request,
  print_fiscal_document,
  print_system_document,
  list_system_printer_details,
  list_system_printers,
  open_downloads_page,
  set_fullscreen,
};

inline constexpr std::size_t kCommandCount = 27;

// Byte-exact match: case matters and nothing is trimmed. Switches on the
// length first, so most unknown names are refused without a comparison.
std::optional<CommandId> find_command(std::string_view name);

std::string_view command_name(CommandId id);

// Every command, in the order of the enumeration.
const std::array<CommandId, kCommandCount>& all_commands();

}  // namespace pdv::commands
