// The delivery side of the outbox: due and failed lists, outcomes, re-queue.

#include <algorithm>

#include "database/outbox.hpp"
#include "text/error_flow.hpp"

namespace pdv::database {
namespace {

#define PDV_SYNC_EVENT_COLUMNS                                                      \
  "SELECT id, aggregate_id, aggregate_type, event_type, payload_json, tenant_id,\n" \
  "  company_id, business_unit_id, terminal_id, user_id, device_id, occurred_at,\n" \
  "  created_at, idempotency_key, sequence, attempts, status, last_error,\n"       \
  "  last_attempt_at, next_attempt_at, conflict_code\n"

// The inner select finds and orders the due events inside the delivery index
// alone (direction, status, next_attempt_at, sequence, and the rowid), so the
// sort holds two integers per candidate; only the chosen rows are then read
// whole. Ordering the whole rows instead (payloads included) made the due
// list grow with every due event of the outbox, not with the limit.
constexpr std::string_view kDueSql = PDV_SYNC_EVENT_COLUMNS
    "FROM sync_events\n"
    "WHERE rowid IN (\n"
    "  SELECT rowid FROM sync_events\n"
    "  WHERE direction = 'OUTBOUND'\n"
    "    AND status IN ('PENDING', 'FAILED')\n"
    "    AND (next_attempt_at IS NULL OR unixepoch(next_attempt_at) <= unixepoch('now'))\n"
    "  ORDER BY sequence ASC LIMIT ?1)\n"
    "ORDER BY sequence ASC";

constexpr std::string_view kFailedSql = PDV_SYNC_EVENT_COLUMNS
    "FROM sync_events WHERE direction = 'OUTBOUND' AND status IN ('FAILED', 'DEAD_LETTER')\n"
    "ORDER BY sequence DESC LIMIT ?1";

#undef PDV_SYNC_EVENT_COLUMNS

constexpr std::string_view kOutcomeSql =
    "UPDATE sync_events SET status = ?2, attempts = attempts + 1, last_error = ?3,\n"
    "  conflict_code = ?4, next_attempt_at = ?5, server_result_json = ?6,\n"
    "  last_attempt_at = CURRENT_TIMESTAMP,\n"
    "  synced_at = CASE WHEN ?2 = 'SYNCED' THEN CURRENT_TIMESTAMP ELSE synced_at END,\n"
    "  updated_at = CURRENT_TIMESTAMP WHERE id = ?1";

constexpr std::string_view kReleaseSql =
    "UPDATE sync_events SET status = 'PENDING', next_attempt_at = NULL,\n"
    "  updated_at = CURRENT_TIMESTAMP\n"
    "WHERE sequence > (SELECT sequence FROM sync_events WHERE id = ?1)\n"
    "  AND status = 'FAILED' AND conflict_code = 'OUT_OF_ORDER'";

constexpr std::string_view kRequeueSql =
    "UPDATE sync_events SET status = 'PENDING', next_attempt_at = NULL,\n"
    "  last_error = NULL, conflict_code = NULL, updated_at = CURRENT_TIMESTAMP\n"
    "WHERE id = ?1 AND status IN ('FAILED', 'DEAD_LETTER')";

// A stored payload that does not parse is handed back as null, not as a failure.
nlohmann::json parse_stored_payload(const std::string& text) {
  auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return nullptr;
  return parsed;
}

std::expected<SyncEvent, std::string> map_sync_event(const Statement& row) {
  SyncEvent event;
  std::string payload_text;
  RowReader read(row);
  read.at(4, payload_text);
  read.at(0, event.event_id)(event.aggregate_id)(event.aggregate_type)(event.event_type);
  read.at(5, event.tenant_id)(event.company_id)(event.business_unit_id)(event.terminal_id)(event.user_id);
  read(event.device_id)(event.occurred_at)(event.created_at)(event.idempotency_key)(event.sequence);
  read(event.attempts)(event.status)(event.last_error)(event.last_attempt_at)(event.next_attempt_at);
  read(event.conflict_code);
  PDV_CHECK(read.result());
  event.payload = parse_stored_payload(payload_text);
  return event;
}

std::expected<std::vector<SyncEvent>, std::string> read_sync_events(AppState& state, std::string_view sql,
                                                                    std::int64_t limit) {
  PDV_TAKE(guard, state.lock());
  return guard->connection().query_all(sql, map_sync_event, clamp_sync_list_limit(limit));
}

// The stored status of an outcome, by exact comparison of the whole text.
std::string_view stored_status_of(std::string_view outcome) {
  if (outcome == "APPLIED" || outcome == "DUPLICATE") return "SYNCED";
  if (outcome == "REJECTED") return "DEAD_LETTER";
  return "FAILED";
}

}  // namespace

std::int64_t clamp_sync_list_limit(std::int64_t limit) { return std::clamp<std::int64_t>(limit, 1, 100); }

std::expected<std::vector<SyncEvent>, std::string> read_due_sync_events(AppState& state, std::int64_t limit) {
  return read_sync_events(state, kDueSql, limit);
}

std::expected<std::vector<SyncEvent>, std::string> read_failed_sync_events(AppState& state, std::int64_t limit) {
  return read_sync_events(state, kFailedSql, limit);
}

std::expected<void, std::string> record_sync_outcome(AppState& state, const SyncOutcome& outcome) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();
  const std::string stored_status(stored_status_of(outcome.status));

  // The outcome and the release go together: a settled event must never be
  // left with later events still parked behind it.
  PDV_TAKE(transaction, Transaction::begin(connection));
  PDV_TAKE(updated, connection.execute(kOutcomeSql, outcome.event_id, stored_status, outcome.error, outcome.conflict_code,
                                    outcome.next_attempt_at, outcome.result_json));
  if (stored_status != "FAILED") {
    PDV_TAKE(released, connection.execute(kReleaseSql, outcome.event_id));
  }
  return transaction->commit();
}

std::expected<void, std::string> requeue_sync_event(AppState& state, std::string_view event_id) {
  PDV_TAKE(guard, state.lock());
  PDV_TAKE(updated, guard->connection().execute(kRequeueSql, event_id));
  return {};
}

}  // namespace pdv::database
