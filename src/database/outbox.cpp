/*
 * Counts the outbox by delivery state with one aggregate query over sync_events. One function does
 * the query on a connection it is given; the other takes the AppState lock and passes the guarded
 * connection on.
 */
#include "database/outbox.hpp"

#include "text/error_flow.hpp"

namespace pdv::database {

std::expected<SyncStatus, std::string> load_sync_status(Connection& connection) {
  // An aggregate without GROUP BY yields exactly one row, even for an empty table. A SYNCED row
  // adds 0 to all three sums but still takes part in both MAX values.
  static constexpr std::string_view kSql =
      "SELECT\n"
      "  SUM(CASE WHEN status IN ('PENDING', 'PROCESSING') THEN 1 ELSE 0 END),\n"
      "  SUM(CASE WHEN status = 'FAILED' THEN 1 ELSE 0 END),\n"
      "  SUM(CASE WHEN status = 'DEAD_LETTER' THEN 1 ELSE 0 END),\n"
      "  MAX(synced_at), MAX(last_attempt_at)\n"
      "FROM sync_events";
  return connection.query_row(kSql, [](const Statement& row) -> std::expected<SyncStatus, std::string> {
    SyncStatus status;
    // An empty table gives NULL sums: those count as 0.
    PDV_TAKE(pending, row.get<std::optional<std::int64_t>>(0));
    PDV_TAKE(failed, row.get<std::optional<std::int64_t>>(1));
    PDV_TAKE(dead_letter, row.get<std::optional<std::int64_t>>(2));
    PDV_TAKE(last_synced_at, row.get<std::optional<std::string>>(3));
    PDV_TAKE(last_attempt_at, row.get<std::optional<std::string>>(4));
    // The arrow goes through the expected to the optional inside, so value_or replaces a NULL sum,
    // not a failed read.
    status.pending = pending->value_or(0);
    status.failed = failed->value_or(0);
    status.dead_letter = dead_letter->value_or(0);
    status.last_synced_at = std::move(*last_synced_at);
    status.last_attempt_at = std::move(*last_attempt_at);
    return status;
  });
}

}  // namespace pdv::database

namespace pdv::database {

std::expected<SyncStatus, std::string> read_sync_status(AppState& state) {
  PDV_TAKE(guard, state.lock());
  return load_sync_status(guard->connection());
}

}  // namespace pdv::database
