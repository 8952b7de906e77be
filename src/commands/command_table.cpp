/*
 * Merges the command groups into one list and finds a row by name length, then by bytes. The index
 * is built on first use and is read-only afterwards, so lookups from several threads need no lock.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pdv::commands {
namespace {

// The rows gathered once, and for each name length the rows of that length.
class CommandIndex {
 public:
  CommandIndex() {
    for (auto group : {local_store_commands(), sync_commands(), payer_commands(), device_commands(), window_commands()}) {
      rows_.insert(rows_.end(), group.begin(), group.end());
    }
    // Pointers are taken only once all rows are in, because a growing vector would move them.
    for (const CommandRow& row : rows_) {
      // A 14-byte name needs index 14, hence 15 slots.
      if (row.name.size() >= by_length_.size()) by_length_.resize(row.name.size() + 1);
      by_length_[row.name.size()].push_back(&row);
    }
  }

  const CommandRow* find(std::string_view name) const {
    if (name.size() >= by_length_.size()) return nullptr;
    for (const CommandRow* row : by_length_[name.size()]) {
      // Both names have the same length here, so the comparison stays within each.
      if (std::memcmp(row->name.data(), name.data(), name.size()) == 0) return row;
    }
    return nullptr;
  }

  std::span<const CommandRow> rows() const { return rows_; }

 private:
  std::vector<CommandRow> rows_;
  std::vector<std::vector<const CommandRow*>> by_length_;
};

const CommandIndex& command_index() {
  static const CommandIndex index;
  return index;
}

}  // namespace

const CommandRow* find_command(std::string_view name) { return command_index().find(name); }

std::span<const CommandRow> all_commands() { return command_index().rows(); }

}  // namespace pdv::commands
