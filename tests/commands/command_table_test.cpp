// The command table: exactly the 27 names, byte for byte, and what each row says.

#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace pdv::commands {
namespace {

TEST(CommandTable, EveryNameFindsItsOwnCommand) {
  std::set<std::string_view> names;
  // Bound by reference, because the address of `row` is compared below and a loop copy would have
  // a different one.
  for (const CommandRow& row : all_commands()) {
    names.insert(row.name);
    // Pointer equality asks for the table's own row, not merely one with equal contents.
    EXPECT_EQ(find_command(row.name), &row) << row.name;
    // A copy of the name finds the same row: the look-up compares bytes.
    EXPECT_EQ(find_command(std::string(row.name)), &row) << row.name;
  }
  // A name used by two rows would collapse in the set and leave fewer than 27.
  EXPECT_EQ(names.size(), 27u);
}

TEST(CommandTable, LengthsRunFromNineToTwentySevenWithAtMostFourEach) {
  std::map<std::size_t, int> per_length;
  for (const CommandRow& row : all_commands()) ++per_length[row.name.size()];
  // Keys are sorted, so first and last are the extremes: 9 for `bootstrap`, 27 for
  // `save_terminal_configuration`.
  EXPECT_EQ(per_length.begin()->first, 9u);
  EXPECT_EQ(per_length.rbegin()->first, 27u);
  for (auto [length, count] : per_length) EXPECT_LE(count, 4) << length;
}

TEST(CommandTable, ANameThatDiffersInAnyByteIsUnknown) {
  // The near misses vary case, surrounding blanks, one letter more or less, the separator and the
  // last byte; the empty name must be unknown too.
  for (std::string_view name : {"Bootstrap", "bootstrap ", " bootstrap", "BOOTSTRAP", "bootstrapp", "bootstra", "",
                                "set-fullscreen", "setFullscreen", "list_system_printer", "payer_claim\n",
                                "list_system_printer_detailz"}) {
    EXPECT_FALSE(find_command(name)) << '"' << name << '"';
  }
  // Here the tenth byte is a NUL, which has to count as a difference: the look-up must go by the
  // view's length and not stop as a C string does.
  EXPECT_FALSE(find_command(std::string_view("bootstrap\0", 10)));
}

TEST(CommandTable, TheTableHoldsExactlyTheseNames) {
  std::set<std::string_view> expected{
      "bootstrap", "save_terminal_configuration", "save_local_session", "clear_local_session",
      "reset_terminal_as_new", "verify_administrative_pin", "append_local_log", "list_local_logs",
      "enqueue_sync_event", "get_due_sync_events", "complete_sync_event", "retry_sync_event",
      "list_failed_sync_events", "save_sync_snapshot", "get_sync_snapshot", "get_sync_status", "payer_unsettled",
      "payer_claim", "payer_finish", "payer_complete", "local_tef_request", "print_fiscal_document",
      "print_system_document", "list_system_printer_details", "list_system_printers", "open_downloads_page",
      "set_fullscreen"};
  std::set<std::string_view> actual;
  for (const CommandRow& row : all_commands()) actual.insert(row.name);
  // Both sets are unordered as far as the table goes, so moving rows keeps this passing while
  // renaming, adding or removing one does not.
  EXPECT_EQ(actual, expected);
}

TEST(CommandTable, TwentyCommandsTakeTheStateAndSevenNeverDo) {
  std::set<std::string_view> without_state;
  int with_state = 0;
  for (const CommandRow& row : all_commands()) {
    if (row.takes_state) {
      ++with_state;
    } else {
      without_state.insert(row.name);
    }
    // In this table set_fullscreen has a body like the rest; what sets it apart is where it runs.
    EXPECT_NE(row.body, nullptr) << row.name;
    // Only set_fullscreen runs on the event loop, where the window is.
    EXPECT_EQ(row.runs_on == RunsOn::event_loop, row.name == "set_fullscreen") << row.name;
  }
  EXPECT_EQ(with_state, 20);
  std::set<std::string_view> expected{"local_tef_request",         "print_fiscal_document", "print_system_document",
                                      "list_system_printer_details", "list_system_printers", "open_downloads_page",
                                      "set_fullscreen"};
  // 20 with the state and these 7 without make up the 27 rows; listing them shows which side each
  // one is on.
  EXPECT_EQ(without_state, expected);
}

}  // namespace
}  // namespace pdv::commands
