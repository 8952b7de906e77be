#pragma once
// The offline snapshot: the whole text the page received from the central
// server, kept unchanged (in parts: database/snapshot_text.hpp), and the
// seven lookup tables rebuilt from it. The text and the tables are replaced
// together or not at all; other commands keep running while a save writes
// (database/snapshot_staging.hpp, database/staged_save.hpp).

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "database/app_state.hpp"
#include "database/connection.hpp"

namespace pdv::database {

// The snapshot that a save replaced, whose rows wait in the staged tables
// until they are cleared. A save is done once the new snapshot is in place,
// so the caller can answer first and clear after: the rows are deleted in
// steps, as they were written, while other commands keep running, and the
// next save waits for them. Dropped uncleared, it clears them first.
class ReplacedSnapshot {
 public:
  struct Rest;
  explicit ReplacedSnapshot(std::unique_ptr<Rest> rest);
  ReplacedSnapshot(ReplacedSnapshot&&) noexcept;
  ReplacedSnapshot& operator=(ReplacedSnapshot&&) = delete;
  ~ReplacedSnapshot();

  // Deletes the replaced rows and the staged tables; at most once. A failure
  // leaves them to the next save or start, which drop them.
  std::expected<void, std::string> clear();

 private:
  std::unique_ptr<Rest> rest_;
};

// Stores the text unchanged under the terminal id and rebuilds the lookup
// tables; a failure leaves the previous snapshot and its rows as they were.
std::expected<ReplacedSnapshot, std::string> replace_sync_snapshot(AppState& state, const std::string& terminal_id,
                                                                   const std::string& payload_json);

// The stored text, or no value before the first save.
std::expected<std::optional<std::string>, std::string> read_sync_snapshot(AppState& state);
// The same, on a connection whose AppState lock the caller already holds.
std::expected<std::optional<std::string>, std::string> load_sync_snapshot(Connection& connection);

}  // namespace pdv::database
