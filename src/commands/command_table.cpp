#include "commands/command_table.hpp"

#include <array>

#include "commands/command_bodies.hpp"

namespace pdv::commands {
namespace {

using enum CommandId;

struct Row {
  CommandId id;
  CommandSpec spec;
};

constexpr bool kState = true;
constexpr bool kNoState = false;

constexpr std::array<Row, kCommandCount> kRows{{
    {bootstrap, {kState, bodies::bootstrap}},
    {save_terminal_configuration, {kState, bodies::save_terminal_configuration}},
    {save_local_session, {kState, bodies::save_local_session}},
    {clear_local_session, {kState, bodies::clear_local_session}},
    {reset_terminal_as_new, {kState, bodies::reset_terminal_as_new}},
    {verify_administrative_pin, {kState, bodies::verify_administrative_pin}},
    {append_local_log, {kState, bodies::append_local_log}},
    {list_local_logs, {kState, bodies::list_local_logs}},
    {enqueue_sync_event, {kState, bodies::enqueue_sync_event}},
    {get_due_sync_events, {kState, bodies::get_due_sync_events}},
    {complete_sync_event, {kState, bodies::complete_sync_event}},
    {retry_sync_event, {kState, bodies::retry_sync_event}},
    {list_failed_sync_events, {kState, bodies::list_failed_sync_events}},
    {save_sync_snapshot, {kState, bodies::save_sync_snapshot}},
    {get_sync_snapshot, {kState, bodies::get_sync_snapshot}},
    {get_sync_status, {kState, bodies::get_sync_status}},
    {payer_unsettled, {kState, bodies::payer_unsettled}},
    {payer_claim, {kState, bodies::payer_claim}},
    {payer_finish, {kState, bodies::payer_finish}},
    {payer_complete, {kState, bodies::payer_complete}},
    {local_tef_request, {kNoState, bodies::local_tef_request}},
    {print_fiscal_document, {kNoState, bodies::print_fiscal_document}},
    {print_system_document, {kNoState, bodies::print_system_document}},
    {list_system_printer_details, {kNoState, bodies::list_system_printer_details}},
    {list_system_printers, {kNoState, bodies::list_system_printers}},
    {open_downloads_page, {kNoState, bodies::open_downloads_page}},
    {set_fullscreen, {kNoState, nullptr}},
}};

constexpr bool rows_follow_enumeration() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
static_assert(rows_follow_enumeration());

}  // namespace

const CommandSpec& command_spec(CommandId id) { return kRows[static_cast<std::size_t>(id)].spec; }

}  // namespace pdv::commands
