// The command names: exactly the 27 of the table, byte for byte.

#include "commands/command_names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace pdv::commands {
namespace {

TEST(CommandNames, EveryNameFindsItsOwnCommand) {
  std::set<std::string_view> names;
  for (CommandId id : all_commands()) {
    // The set keeps views, not copies, so the text behind command_name() has to outlive it.
    std::string_view name = command_name(id);
    names.insert(name);
    EXPECT_EQ(find_command(name), id) << name;
  }
  // The set drops duplicates, so 27 entries also rule out two ids sharing one name.
  EXPECT_EQ(names.size(), 27u);
}

TEST(CommandNames, LengthsRunFromNineToTwentySevenWithAtMostFourEach) {
  std::map<std::size_t, int> per_length;
  for (CommandId id : all_commands()) ++per_length[command_name(id).size()];
  // The map is sorted by length, so its ends are the shortest and the longest: `bootstrap` has 9
  // characters, `list_system_printer_details` has 27.
  EXPECT_EQ(per_length.begin()->first, 9u);
  EXPECT_EQ(per_length.rbegin()->first, 27u);
  for (auto [length, count] : per_length) EXPECT_LE(count, 4) << length;
}

TEST(CommandNames, ANameThatDiffersInAnyByteIsUnknown) {
  // `list_system_printer_detailz` has the length of a real name and differs in the last byte
  // alone, so a look-up that settled for length or prefix would be caught.
  for (std::string_view name : {"Bootstrap", "bootstrap ", " bootstrap", "BOOTSTRAP", "bootstrapp", "bootstra", "",
                                "set-fullscreen", "setFullscreen", "list_system_printer", "payer_claim\n",
                                "list_system_printer_detailz"}) {
    EXPECT_FALSE(find_command(name)) << '"' << name << '"';
  }
  // The explicit length 10 takes in the NUL after the 9 letters; built from the bare literal, the
  // view would end before it and match.
  EXPECT_FALSE(find_command(std::string_view("bootstrap\0", 10)));
}

TEST(CommandNames, TheTableHoldsExactlyTheseNames) {
  std::set<std::string_view> expected{
      "bootstrap", "save_terminal_configuration", "save_local_session", "clear_local_session",
      "reset_terminal_as_new", "verify_administrative_pin", "append_local_log", "list_local_logs",
      "enqueue_sync_event", "get_due_sync_events", "complete_sync_event", "retry_sync_event",
      "list_failed_sync_events", "save_sync_snapshot", "get_sync_snapshot", "get_sync_status", "payer_unsettled",
      "payer_claim", "payer_finish", "payer_complete", "local_tef_request", "print_fiscal_document",
      "print_system_document", "list_system_printer_details", "list_system_printers", "open_downloads_page",
      "set_fullscreen"};
  std::set<std::string_view> actual;
  for (CommandId id : all_commands()) actual.insert(command_name(id));
  // Comparing whole sets fails on a missing name as well as on an extra one, whatever the order of
  // the table.
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace pdv::commands

#include "commands/command_table.hpp"

namespace pdv::commands {
namespace {

TEST(CommandTable, TwentyCommandsTakeTheStateAndSevenNeverDo) {
  std::set<std::string_view> without_state;
  int with_state = 0;
  for (CommandId id : all_commands()) {
    if (command_spec(id).takes_state) {
      ++with_state;
    } else {
      without_state.insert(command_name(id));
    }
    // Checks both directions: set_fullscreen must have no body, and every other command must have
    // one.
    EXPECT_EQ(command_spec(id).body == nullptr, id == CommandId::set_fullscreen) << command_name(id);
  }
  EXPECT_EQ(with_state, 20);
  std::set<std::string_view> expected{"local_tef_request",         "print_fiscal_document", "print_system_document",
                                      "list_system_printer_details", "list_system_printers", "open_downloads_page",
                                      "set_fullscreen"};
  // Naming the seven catches two commands that swapped their flags, which the count of 20 alone
  // would miss.
  EXPECT_EQ(without_state, expected);
}

}  // namespace
}  // namespace pdv::commands
