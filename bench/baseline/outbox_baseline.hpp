#pragma once
// The physical limits of the outbox work, on the plain SQLite interface with
// statements prepared once: taking one event in (its own transaction, as the
// page calls it), and reading the due list. Also the filling of an outbox of
// a given size, the same for the store and its baseline.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pdv::bench {

namespace raw {
class Statement;
}

// One event as the intake reads it: the 13 texts and the payload value.
struct EventRecord {
  std::string event_id, aggregate_id, aggregate_type, event_type;
  nlohmann::json payload;
  std::string tenant_id, company_id, business_unit_id, terminal_id, user_id, device_id;
  std::string occurred_at, created_at, idempotency_key;
};

EventRecord event_record_from_arguments(const nlohmann::json& event);

// The same statements as the intake, each prepared once: look the key up,
// advance and read the counter, insert the event, upsert the aggregate row,
// between BEGIN DEFERRED and COMMIT.
class EnqueueByHand {
 public:
  explicit EnqueueByHand(sqlite3* db);
  ~EnqueueByHand();
  std::int64_t enqueue(const EventRecord& event, const std::optional<std::string>& aggregate_text);

 private:
  sqlite3* db_;
  std::unique_ptr<raw::Statement> lookup_, advance_, read_counter_, insert_, aggregate_;
};

// An outbox of `events` rows, in one transaction. The newest tenth is due
// (PENDING with no next attempt, every fifth of them FAILED with a past one);
// of the rest most are SYNCED, some DEAD_LETTER, some FAILED parked at the
// end of year 9999.
void fill_outbox(sqlite3* db, std::size_t events);

// One due-list row as the store maps it: the 21 columns, payload parsed.
struct DueRow {
  std::string texts[14];
  nlohmann::json payload;
  std::int64_t sequence = 0, attempts = 0;
  std::string status;
  std::optional<std::string> last_error, last_attempt_at, next_attempt_at, conflict_code;
};

// The due-list statement, prepared once, stepped and mapped.
class DueListByHand {
 public:
  explicit DueListByHand(sqlite3* db);
  ~DueListByHand();
  std::vector<DueRow> read(std::int64_t limit);

 private:
  std::unique_ptr<raw::Statement> statement_;
};

}  // namespace pdv::bench
