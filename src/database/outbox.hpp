#pragma once
// The outbox of domain events: intake with an idempotency key and the one
// sequence counter of the database, the due and failed lists, the delivery
// outcome with the release of events held back as out of order, the manual
// re-queue and the counters.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "database/connection.hpp"

namespace pdv::database {

// The outbox counters. The counts cover every row, of either direction;
// "PROCESSING" counts as pending.
struct SyncStatus {
  std::int64_t pending = 0;
  std::int64_t failed = 0;
  std::int64_t dead_letter = 0;
  std::optional<std::string> last_synced_at;
  std::optional<std::string> last_attempt_at;

  bool operator==(const SyncStatus&) const = default;
};

// The counters, on a connection whose AppState lock the caller already holds.
std::expected<SyncStatus, std::string> load_sync_status(Connection& connection);

}  // namespace pdv::database
