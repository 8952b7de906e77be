#include "database/staged_save.hpp"

#include "database/snapshot_staging.hpp"

namespace pdv::database {
namespace {

std::string pragma(std::string_view name, std::int64_t value) {
  return "PRAGMA " + std::string(name) + " = " + std::to_string(value);
}

// Rows deleted by one statement, and at most by one step. Deleting rows in
// steps costs more in all than dropping each table at once, but a drop frees
// a whole table in one statement, and on a large catalogue that held the
// store for longer than any other step of the save.
constexpr std::int64_t kRowsDeletedPerStatement = 250;
constexpr std::int64_t kRowsDeletedPerStep = 4000;

}  // namespace

std::expected<void, std::string> bind_row_value(Statement& statement, int index, std::string_view text) {
  if (sqlite3_bind_text64(statement.raw(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(std::string(sqlite3_errmsg(sqlite3_db_handle(statement.raw()))));
  }
  return {};
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index, const std::string& text) {
  return bind_row_value(statement, index, std::string_view(text));
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index,
                                                const std::optional<std::string>& text) {
  if (!text) return statement.bind(index, nullptr);
  return bind_row_value(statement, index, std::string_view(*text));
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index, std::int64_t value) {
  return statement.bind(index, value);
}
std::expected<void, std::string> bind_row_value(Statement& statement, int index, RowBytes value) {
  if (sqlite3_bind_blob64(statement.raw(), index, value.bytes.data(), value.bytes.size(), SQLITE_STATIC) !=
      SQLITE_OK) {
    return std::unexpected(std::string(sqlite3_errmsg(sqlite3_db_handle(statement.raw()))));
  }
  return {};
}

std::expected<Statement*, std::string> RowStatements::get(std::string_view sql) {
  for (auto& [text, statement] : prepared_) {
    if (text.data() == sql.data()) return &statement;
  }
  PDV_TAKE(statement, connection_.prepare(sql));
  prepared_.emplace_back(sql, std::move(*statement));
  return &prepared_.back().second;
}

StagedSave::~StagedSave() {
  end_step();
  if (previous_cache_size_) restore_cache_size(*previous_cache_size_);
}

// With memory security on, every page the cache lets go of is wiped and
// unlocked one by one: letting go of the whole 64 MiB at once held the store
// for a fifth of a second. It shrinks by kCacheKibPerTurn at a time instead,
// giving way between the turns.
void StagedSave::restore_cache_size(std::int64_t previous) {
  std::int64_t previous_kib = -previous;  // negative: KiB; positive: pages
  if (previous > 0) {
    auto guard = state_.lock();
    if (!guard) return;
    auto page_size = guard->connection().query_value<std::int64_t>("PRAGMA page_size");
    previous_kib = previous * page_size.value_or(4096) / 1024;
  }
  for (std::int64_t kib = kSaveCacheKib - kCacheKibPerTurn; kib > previous_kib; kib -= kCacheKibPerTurn) {
    {
      auto guard = state_.lock();
      if (!guard) return;
      (void)guard->connection().execute_batch("PRAGMA cache_size = " + std::to_string(-kib));
    }
    state_.give_way(kGiveWayLimit);
  }
  if (auto guard = state_.lock()) {
    (void)guard->connection().execute_batch("PRAGMA cache_size = " + std::to_string(previous));
  }
}

std::expected<void, std::string> StagedSave::begin_step() {
  PDV_TAKE(guard, state_.lock());
  guard_.emplace(std::move(*guard));
  Connection& db = guard_->connection();
  if (!previous_cache_size_) {
    PDV_TAKE(cache_size, db.query_value<std::int64_t>("PRAGMA cache_size"));
    PDV_CHECK(db.execute_batch("PRAGMA cache_size = " + std::to_string(-kSaveCacheKib)));
    previous_cache_size_ = *cache_size;
  }
  for (StepSetting& setting : step_settings_) {
    PDV_TAKE(current, db.query_value<std::int64_t>("PRAGMA " + std::string(setting.name)));
    if (*current == setting.during_step) continue;
    PDV_CHECK(db.execute_batch(pragma(setting.name, setting.during_step)));
    setting.previous = *current;
  }
  PDV_TAKE(transaction, Transaction::begin(db));
  transaction_.emplace(std::move(*transaction));
  statements_.emplace(db);
  rows_ = 0;
  began_ = Clock::now();
  return {};
}

std::expected<void, std::string> StagedSave::commit_step() {
  statements_.reset();
  auto committed = transaction_->commit();
  end_step();
  if (!committed) return committed;
  state_.give_way(kGiveWayLimit);
  if (rows_since_checkpoint_ < kRowsPerCheckpoint) return {};
  rows_since_checkpoint_ = 0;
  {
    PDV_TAKE(guard, state_.lock());
    // Passive: copies what it can and never waits; what it leaves, the
    // next checkpoint copies.
    PDV_CHECK(guard->connection().execute_batch("PRAGMA wal_checkpoint(PASSIVE)"));
  }
  state_.give_way(kGiveWayLimit);
  return {};
}

std::expected<void, std::string> StagedSave::wrote(std::int64_t rows) {
  rows_ += rows;
  rows_since_checkpoint_ += rows;
  if (!step_is_due(kRowsPerStep)) return {};
  PDV_CHECK(commit_step());
  return begin_step();
}

void StagedSave::deleted(std::int64_t rows) {
  rows_ += rows;
  rows_since_checkpoint_ += rows;
}

bool StagedSave::step_is_due(std::int64_t rows) const {
  if (rows_ >= rows) return true;
  return rows_ > 0 && state_.others_waiting() && Clock::now() - began_ >= kHoldBeforeGivingWay;
}

void StagedSave::end_step() {
  statements_.reset();
  transaction_.reset();
  for (StepSetting& setting : step_settings_) {
    if (setting.previous && guard_) (void)guard_->connection().execute_batch(pragma(setting.name, *setting.previous));
    setting.previous.reset();
  }
  guard_.reset();
}

std::expected<void, std::string> clear_staged_tables(StagedSave& save) {
  for (;;) {
    PDV_CHECK(save.begin_step());
    do {
      PDV_TAKE(deleted, delete_staged_rows(save.connection(), kRowsDeletedPerStatement));
      if (*deleted == 0) {
        PDV_CHECK(drop_staged_tables(save.connection()));
        return save.commit_step();
      }
      save.deleted(*deleted);
    } while (!save.step_is_due(kRowsDeletedPerStep));
    PDV_CHECK(save.commit_step());
  }
}

}  // namespace pdv::database
