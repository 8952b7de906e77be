#pragma once
// The steps of a snapshot save. A save holds the connection in steps: each
// step takes the lock, runs one short transaction and lets go, and between
// two steps every command that was waiting gets its turn. The new snapshot is
// written into the staged tables step by step (database/snapshot_staging.hpp)
// and takes the live tables' place in one more step, so a save of a large
// catalogue does not stop the outbox, the card ledger or the PIN check for
// the whole of its length.
//
// What is written, and into which rows, is the snapshot store's business
// (database/sync_snapshot.cpp); this file only says when a step ends, how the
// connection is set during one, and how the rows are bound and deleted.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/app_state.hpp"
#include "database/connection.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {

// Row values are bound without a copy (SQLITE_STATIC): each one outlives the
// run of its row's statement, and the bindings are cleared right after it.
// With the database's memory security on, every copy SQLite makes of a bound
// text is an allocation of its own, locked into memory and wiped on release;
// those copies cost more than the inserts themselves.
std::expected<void, std::string> bind_row_value(Statement& statement, int index, std::string_view text);
std::expected<void, std::string> bind_row_value(Statement& statement, int index, const std::string& text);
std::expected<void, std::string> bind_row_value(Statement& statement, int index,
                                                const std::optional<std::string>& text);
std::expected<void, std::string> bind_row_value(Statement& statement, int index, std::int64_t value);

// Bytes bound as a blob, not as text.
struct RowBytes {
  std::string_view bytes;
};
std::expected<void, std::string> bind_row_value(Statement& statement, int index, RowBytes value);

// Binds the row's values and runs the statement once; a failure to run keeps
// SQLite's code.
template <class... Args>
DatabaseResult<void> run_row(Statement& statement, const Args&... args) {
  statement.reset();
  std::expected<void, std::string> bound;
  int index = 0;
  ((bound = bound ? bind_row_value(statement, ++index, args) : bound), ...);
  DatabaseResult<void> result =
      bound ? statement.run() : DatabaseResult<void>(std::unexpected(DatabaseError{SQLITE_ERROR, bound.error()}));
  statement.reset();
  return result;
}

// The row statements of one step, each prepared on its first use and reused
// for every later row: a large snapshot writes hundreds of thousands of rows,
// and preparing each row's statement afresh cost more than its insert.
class RowStatements {
 public:
  explicit RowStatements(Connection& connection) : connection_(connection) {}

  // The statement of `sql`, told apart by the text's address: the callers
  // pass their constants.
  std::expected<Statement*, std::string> get(std::string_view sql);

  template <class... Args>
  std::expected<void, std::string> run(std::string_view sql, const Args&... args) {
    PDV_TAKE(statement, get(sql));
    PDV_CHECK(run_row(**statement, args...));
    return {};
  }

 private:
  Connection& connection_;
  std::deque<std::pair<std::string_view, Statement>> prepared_;  // a deque keeps the addresses
};

// A step ends once it holds a few thousand rows, or sooner, once it has held
// the store for a few milliseconds while another command waits for it: a
// command that arrives in the middle of a step waits for one product's rows
// and the commit of what the step wrote, not for the whole step.
//
// Three connection settings differ inside each step, and they are put back
// before the lock is let go, so no other command runs with them:
// - Foreign keys are off. While they are on, SQLite checks every row against
//   them, and every row deleted from the products against both tables that
//   point at them. A save needs neither: it writes every barcode and price
//   row right after its own product, and empties the tables that point at the
//   products before the products.
// - Commits do not wait for the disk (synchronous NORMAL: the log is synced
//   at its checkpoints only). A step that a power cut takes back leaves
//   staged rows that nothing reads and the next save or start drops. The
//   swap, which is what makes the new snapshot the snapshot, runs outside the
//   steps and waits for the disk as every other commit does; its sync covers
//   the steps' writes before it.
// - A commit does not copy the log into the database (no automatic
//   checkpoint). With it on, a step's commit, or the commit of whichever
//   command comes next, would copy and sync every page the last steps wrote,
//   the longest wait of all. The save checkpoints in a turn of its own
//   instead, once its steps have written enough since the last one.
// And one for the whole save:
// - The page cache may hold 64 MiB instead of about 2 MiB from the first step
//   to the last, so the pages of the staged tables stay at hand from one step
//   to the next instead of being read back and decrypted each time.
class StagedSave {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StagedSave(AppState& state) : state_(state) {}
  StagedSave(const StagedSave&) = delete;
  StagedSave& operator=(const StagedSave&) = delete;
  ~StagedSave();

  // Takes the lock, sets the step's settings and begins its transaction.
  std::expected<void, std::string> begin_step();

  // Commits the step, lets the waiting commands go first, and checkpoints
  // the log in a turn of its own when the steps since the last checkpoint
  // wrote enough.
  std::expected<void, std::string> commit_step();

  // Counts rows written in this step; once the step is due, commits it and
  // begins the next one.
  std::expected<void, std::string> wrote(std::int64_t rows);

  // Counts deleted rows; deleting has no step of its own to begin.
  void deleted(std::int64_t rows);

  // True once the step holds `rows` rows, or once it holds any and has held
  // the store for a little while another command waits for it.
  bool step_is_due(std::int64_t rows) const;

  Connection& connection() { return guard_->connection(); }
  RowStatements& statements() { return *statements_; }

  // Rolls back what the step has not committed and lets go of the lock.
  void end_step();

 private:
  // Smaller steps mean more commits, each writing again the pages that the
  // step before wrote too (the ends of every table and index).
  static constexpr std::int64_t kRowsPerStep = 2000;
  // How long a step may go on while another command waits for the store.
  static constexpr std::chrono::milliseconds kHoldBeforeGivingWay{4};
  // The page cache during a save, and how much of it is let go of in one
  // turn afterwards.
  static constexpr std::int64_t kSaveCacheKib = 65536;
  static constexpr std::int64_t kCacheKibPerTurn = 4096;
  // Rows written (or deleted) between two checkpoints: about the thousand
  // pages after which SQLite's own automatic checkpoint would run.
  static constexpr std::int64_t kRowsPerCheckpoint = 2000;
  static constexpr std::chrono::milliseconds kGiveWayLimit{200};

  void restore_cache_size(std::int64_t previous);

  struct StepSetting {
    std::string_view name;
    std::int64_t during_step;
    std::optional<std::int64_t> previous;  // set while the step's value is in place
  };

  AppState& state_;
  std::optional<AppState::Guard> guard_;
  std::array<StepSetting, 3> step_settings_{
      {{"foreign_keys", 0, std::nullopt}, {"synchronous", 1, std::nullopt}, {"wal_autocheckpoint", 0, std::nullopt}}};
  std::optional<Transaction> transaction_;
  std::optional<RowStatements> statements_;
  std::optional<std::int64_t> previous_cache_size_;
  std::int64_t rows_ = 0;
  std::int64_t rows_since_checkpoint_ = 0;
  Clock::time_point began_;
};

// Empties and drops the staged tables, in steps.
std::expected<void, std::string> clear_staged_tables(StagedSave& save);

}  // namespace pdv::database
