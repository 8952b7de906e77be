/*
 * Translates between command names and enumerators through one constant table. The enumerator's
 * value is its index in that table, so turning an id into a name is a plain array access, and a
 * compile-time check guards this order. The lookup by name picks a few candidates by length and
 * compares the text with their table entries.
 */
#include "commands/command_names.hpp"

#include <initializer_list>

namespace pdv::commands {
namespace {

struct Entry {
  std::string_view name;
  CommandId id;
};

// Rows must stand in the order of the enumeration. With fewer rows than kCommandCount, the rest
// would be filled with empty names and id 0, which the check below rejects; surplus rows do not
// compile.
constexpr std::array<Entry, kCommandCount> kEntries{{
    {"bootstrap", CommandId::bootstrap},
    {"save_terminal_configuration", CommandId::save_terminal_configuration},
    {"save_local_session", CommandId::save_local_session},
    {"clear_local_session", CommandId::clear_local_session},
    {"reset_terminal_as_new", CommandId::reset_terminal_as_new},
    {"verify_administrative_pin", CommandId::verify_administrative_pin},
    {"append_local_log", CommandId::append_local_log},
    {"list_local_logs", CommandId::list_local_logs},
    {"enqueue_sync_event", CommandId::enqueue_sync_event},
    {"get_due_sync_events", CommandId::get_due_sync_events},
    {"complete_sync_event", CommandId::complete_sync_event},
    {"retry_sync_event", CommandId::retry_sync_event},
    {"list_failed_sync_events", CommandId::list_failed_sync_events},
    {"save_sync_snapshot", CommandId::save_sync_snapshot},
    {"get_sync_snapshot", CommandId::get_sync_snapshot},
    {"get_sync_status", CommandId::get_sync_status},
    {"payer_unsettled", CommandId::payer_unsettled},
    {"payer_claim", CommandId::payer_claim},
    {"payer_finish", CommandId::payer_finish},
    {"payer_complete", CommandId::payer_complete},
    {"local_tef_request", CommandId::local_tef_request},
    {"print_fiscal_document", CommandId::print_fiscal_document},
    {"print_system_document", CommandId::print_system_document},
    {"list_system_printer_details", CommandId::list_system_printer_details},
    {"list_system_printers", CommandId::list_system_printers},
    {"open_downloads_page", CommandId::open_downloads_page},
    {"set_fullscreen", CommandId::set_fullscreen},
}};

// The table's position of each enumerator is the enumerator's value.
constexpr bool table_follows_enumeration() {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    // Swapping the first two rows, for instance, would put id 1 at position 0 and stop the build.
    if (static_cast<std::size_t>(kEntries[i].id) != i) return false;
  }
  return true;
}
static_assert(table_follows_enumeration());

// Compares the name with the table text of each candidate, so a candidate listed under the wrong
// length can never match.
std::optional<CommandId> first_of(std::string_view name, std::initializer_list<CommandId> candidates) {
  for (CommandId id : candidates) {
    if (kEntries[static_cast<std::size_t>(id)].name == name) return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CommandId> find_command(std::string_view name) {
  using enum CommandId;
  // Each case lists the commands whose names have exactly that many bytes: "payer_claim" has 11
  // and is compared once, while a 14-byte name is compared with at most two entries. A length
  // without a case, such as 10, is refused at once. A new command needs its enumerator added under
  // its length here as well; the compile-time check covers only the table, so a forgotten one
  // would build and then never be found.
  switch (name.size()) {
    case 9: return first_of(name, {bootstrap});
    case 11: return first_of(name, {payer_claim});
    case 12: return first_of(name, {payer_finish});
    case 14: return first_of(name, {payer_complete, set_fullscreen});
    case 15: return first_of(name, {list_local_logs, get_sync_status, payer_unsettled});
    case 16: return first_of(name, {append_local_log, retry_sync_event});
    case 17: return first_of(name, {get_sync_snapshot, local_tef_request});
    case 18: return first_of(name, {save_local_session, enqueue_sync_event, save_sync_snapshot});
    case 19: return first_of(name, {clear_local_session, get_due_sync_events, complete_sync_event, open_downloads_page});
    case 20: return first_of(name, {list_system_printers});
    case 21: return first_of(name, {reset_terminal_as_new, print_fiscal_document, print_system_document});
    case 23: return first_of(name, {list_failed_sync_events});
    case 25: return first_of(name, {verify_administrative_pin});
    case 27: return first_of(name, {save_terminal_configuration, list_system_printer_details});
    default: return std::nullopt;
  }
}

// The id must be a real enumerator, since the index is not checked. The view refers to a string
// literal and stays valid for the whole run.
std::string_view command_name(CommandId id) { return kEntries[static_cast<std::size_t>(id)].name; }

const std::array<CommandId, kCommandCount>& all_commands() {
  // Filled at compile time and kept in static storage, so callers may hold on to the returned
  // reference.
  static constexpr std::array<CommandId, kCommandCount> kAll = [] {
    std::array<CommandId, kCommandCount> all{};
    for (std::size_t i = 0; i < kCommandCount; ++i) all[i] = kEntries[i].id;
    return all;
  }();
  return kAll;
}

}  // namespace pdv::commands
