// The way into the outbox: one event under the next number of the counter.

#include "database/outbox.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::database {
namespace {

constexpr std::string_view kFindByKeySql = "SELECT sequence FROM sync_events WHERE idempotency_key = ?1";
constexpr std::string_view kAdvanceCounterSql =
    "UPDATE sync_sequence SET last_sequence = last_sequence + 1 WHERE singleton = 1";
constexpr std::string_view kReadCounterSql = "SELECT last_sequence FROM sync_sequence WHERE singleton = 1";

constexpr std::string_view kInsertEventSql =
    "INSERT INTO sync_events(\n"
    "  id, tenant_id, company_id, business_unit_id, terminal_id, user_id, device_id,\n"
    "  aggregate_type, aggregate_id, event_type, direction, status, payload_json,\n"
    "  idempotency_key, occurred_at, created_at, sequence\n"
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'OUTBOUND', 'PENDING',\n"
    "  ?11, ?12, ?13, ?14, ?15)";

constexpr std::string_view kUpsertAggregateSql =
    "INSERT INTO offline_aggregate_state(aggregate_type, aggregate_id, payload_json)\n"
    "VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT(aggregate_type, aggregate_id) DO UPDATE SET\n"
    "  payload_json = excluded.payload_json, updated_at = CURRENT_TIMESTAMP";

}  // namespace

std::expected<std::int64_t, std::string> insert_sync_event(AppState& state, SyncEventInput event,
                                                           std::optional<std::string> aggregate_payload_json) {
  PDV_TAKE(guard, state.lock());
  // Every keyless event would otherwise count as a repeat of the first one
  // and be dropped without a word.
  if (event.idempotency_key.empty()) return std::unexpected(std::string(kMissingIdempotencyKeyText));
  Connection& connection = guard->connection();

  PDV_TAKE(transaction, Transaction::begin(connection));

  // A repeat writes nothing, not even the aggregate text; the transaction
  // rolls back as it goes out of scope.
  PDV_TAKE(stored, connection.query_optional(
                       kFindByKeySql, [](const Statement& row) { return row.get<std::int64_t>(0); },
                       event.idempotency_key));
  if (*stored) return **stored;

  PDV_CHECK(connection.execute(kAdvanceCounterSql));
  PDV_TAKE(sequence, connection.query_value<std::int64_t>(kReadCounterSql));

  const std::string payload_text = text::write_json(event.payload);

  PDV_CHECK(connection.execute(kInsertEventSql, event.event_id, event.tenant_id, event.company_id,
                               event.business_unit_id, event.terminal_id, event.user_id, event.device_id,
                               event.aggregate_type, event.aggregate_id, event.event_type, payload_text,
                               event.idempotency_key, event.occurred_at, event.created_at, *sequence));

  if (aggregate_payload_json) {
    PDV_CHECK(connection.execute(kUpsertAggregateSql, event.aggregate_type, event.aggregate_id, *aggregate_payload_json));
  }

  PDV_CHECK(transaction->commit());
  return *sequence;
}

}  // namespace pdv::database
