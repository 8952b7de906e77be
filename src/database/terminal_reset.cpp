/*
 * Archives a terminal's local data and then clears it so the computer can be bound again. The
 * order is fixed: Payer check, reason, confirmation, then the reads of configuration, counters,
 * snapshot and events, and only after these the transaction that writes. Everything the archive
 * needs is therefore in memory before the wipe deletes its source. The state lock is held
 * throughout, and the result struct is filled along the way because the archive row, the log entry
 * and the caller all use it.
 */
#include "database/terminal_reset.hpp"

#include "database/device_session.hpp"
#include "database/outbox.hpp"
#include "database/payer_ledger.hpp"
#include "database/sync_snapshot.hpp"
#include "database/terminal_configuration.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"
#include "text/unicode.hpp"

namespace pdv::database {
namespace {

// One JSON array holds the whole table, '[]' when it is empty. json(payload_json) nests the
// payload as an object instead of a quoted string; a payload that is not valid JSON makes the
// query fail, which stops the reset before anything is written. No row order is requested, but
// each object carries its sequence.
constexpr std::string_view kEventsTextSql =
    "SELECT COALESCE(json_group_array(json_object(\n"
    "  'id', id,\n"
    "  'tenantId', tenant_id,\n"
    "  'companyId', company_id,\n"
    "  'businessUnitId', business_unit_id,\n"
    "  'terminalId', terminal_id,\n"
    "  'userId', user_id,\n"
    "  'deviceId', device_id,\n"
    "  'aggregateType', aggregate_type,\n"
    "  'aggregateId', aggregate_id,\n"
    "  'eventType', event_type,\n"
    "  'direction', direction,\n"
    "  'status', status,\n"
    "  'payload', json(payload_json),\n"
    "  'attempts', attempts,\n"
    "  'idempotencyKey', idempotency_key,\n"
    "  'occurredAt', occurred_at,\n"
    "  'createdAt', created_at,\n"
    "  'sequence', sequence,\n"
    "  'lastError', last_error,\n"
    "  'conflictCode', conflict_code\n"
    ")), '[]') FROM sync_events";

constexpr std::string_view kCountEventsSql = "SELECT COUNT(*) FROM sync_events";

// The ten bound values follow the column order; SQLite fills in created_at itself, which is why
// the time is read back afterwards.
constexpr std::string_view kInsertArchiveSql =
    "INSERT INTO local_reset_archives(\n"
    "  id, device_id, previous_terminal_id, reason, pending_count, failed_count,\n"
    "  dead_letter_count, events_json, snapshot_json, configuration_json, created_at\n"
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, CURRENT_TIMESTAMP)";

constexpr std::string_view kArchiveTimeSql = "SELECT created_at FROM local_reset_archives WHERE id = ?1";

// Dependent rows go before the rows they refer to.
constexpr std::string_view kWipeSql =
    "DELETE FROM local_sale_sellers;\n"
    "DELETE FROM local_sale_payments;\n"
    "DELETE FROM local_sale_discounts;\n"
    "DELETE FROM local_sale_items;\n"
    "DELETE FROM local_sales;\n"
    "DELETE FROM local_cash_movements;\n"
    "DELETE FROM local_cash_sessions;\n"
    "DELETE FROM sync_events;\n"
    "DELETE FROM sync_snapshot;\n"
    "DELETE FROM sync_snapshot_parts;\n"
    "DELETE FROM offline_aggregate_state;\n"
    "DELETE FROM reference_inventory;\n"
    "DELETE FROM authorized_users;\n"
    "DELETE FROM essential_customers;\n"
    "DELETE FROM payment_methods;\n"
    "DELETE FROM synced_prices;\n"
    "DELETE FROM synced_barcodes;\n"
    "DELETE FROM synced_products;\n"
    "DELETE FROM local_sessions;\n"
    "UPDATE sync_sequence SET last_sequence = 0 WHERE singleton = 1;\n"
    "UPDATE terminal_configuration SET\n"
    "  company_id = NULL,\n"
    "  company_name = NULL,\n"
    "  business_unit_id = NULL,\n"
    "  business_unit_name = NULL,\n"
    "  terminal_id = NULL,\n"
    "  terminal_name = NULL,\n"
    "  configured_at = NULL,\n"
    "  updated_at = CURRENT_TIMESTAMP\n"
    "WHERE singleton = 1;";

// The time is bound, not taken from SQLite here, so that the log entry can carry the archive's own
// timestamp.
constexpr std::string_view kInsertLogSql =
    "INSERT INTO local_logs(level, category, message, context_json, created_at)\n"
    "VALUES ('WARN', 'device', 'Terminal resetado como novo', ?1, ?2)";

constexpr std::string_view kClockBeforeEpochText = "system clock is set before the Unix epoch";

// The last `count` code points of a UTF-8 text (all of it when shorter).
std::string_view last_code_points(std::string_view text, std::size_t count) {
  // Walks back from the end, one code point per outer turn: a step of one byte, then more steps
  // while the byte is a UTF-8 continuation (10xxxxxx). For "aé" (61 C3 A9) and a count of 1, start
  // goes 3, 2, 1 and stops at C3, giving "é" whole.
  std::size_t start = text.size();
  for (std::size_t taken = 0; taken < count && start > 0; ++taken) {
    --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  }
  return text.substr(start);
}

// The log entry's context, its keys in ascending order.
std::string log_context(const ResetTerminalResult& result, std::string_view reason) {
  text::JsonWriter out;
  out.begin_object();
  out.member("archiveId", result.archive_id);
  out.member("eventsArchived", result.events_archived);
  out.member("previousTerminalId", result.previous_terminal_id);
  out.member("reason", reason);
  out.end_object();
  return out.take();
}

}  // namespace

std::string expected_reset_confirmation(std::string_view device_id) {
  // For a device id ending in "12ab34" this gives "RESETAR-12AB34"; an id shorter than six
  // characters is used whole.
  return text::to_upper("RESETAR-" + std::string(last_code_points(device_id, 6)));
}

std::expected<ResetTerminalResult, std::string> archive_and_reset_terminal(AppState& state, std::string_view reason,
                                                                           std::string_view confirmation,
                                                                           const platform::Clock& clock) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();

  // The Payer check comes first: an unsettled payment answers the same
  // whatever reason or confirmation was typed.
  PDV_TAKE(unsettled, load_unsettled_payer_attempt(connection));
  if (unsettled->has_value()) return std::unexpected(std::string(kUnsettledPayerText));

  // The trimmed text is what gets measured, archived and logged. Length is in code points, so " ok
  // " counts 2 and is refused, while "não" counts 3 although it takes four bytes.
  const std::string trimmed_reason(text::trim_white_space(reason));
  if (text::code_point_count(trimmed_reason) < 3) return std::unexpected(std::string(kShortReasonText));

  PDV_TAKE(identity, load_device_identity(connection));
  // The expected text is already upper case, so the typed one is trimmed and upper-cased to match:
  // " resetar-12ab34 " passes for a device id ending in "12ab34". A refusal tells the user the
  // exact text to type.
  const std::string expected = expected_reset_confirmation(identity->device_id);
  if (text::to_upper(text::trim_white_space(confirmation)) != expected) {
    return std::unexpected(std::string(kWrongConfirmationPrefix) + expected);
  }

  PDV_TAKE(configuration, load_terminal_configuration(connection));
  PDV_TAKE(status, load_sync_status(connection));
  // Serialised now, while the company, unit and terminal fields still hold the values that the
  // wipe sets to NULL.
  const std::string configuration_json = terminal_configuration_to_json(*configuration);
  PDV_TAKE(snapshot, load_sync_snapshot(connection));

  // Handled by hand because this failure gets its own prefix, telling the user that the local
  // operations could not be preserved.
  auto events_text = connection.query_value<std::string>(kEventsTextSql);
  if (!events_text) return std::unexpected(std::string(kArchiveFailurePrefix) + events_text.error());
  // This total goes to the caller and the log. The archive row stores the pending, failed and
  // dead-letter counters from the sync status instead.
  PDV_TAKE(events_archived, connection.query_value<std::int64_t>(kCountEventsSql));

  // Read before the transaction opens, so a clock that is set wrongly ends the reset with nothing
  // to undo. It also keeps a minus sign out of the archive id.
  const std::int64_t milliseconds = clock.unix_milliseconds();
  if (milliseconds < 0) return std::unexpected(std::string(kClockBeforeEpochText));

  ResetTerminalResult result;
  // Device id "d1" at 1700000000000 gives "reset-d1-1700000000000"; resets of one device get
  // different ids as long as their milliseconds differ.
  result.archive_id = "reset-" + identity->device_id + "-" + std::to_string(milliseconds);
  // Stays empty when the terminal was not bound, and is then archived and reported as null.
  result.previous_terminal_id = configuration->terminal_id;
  result.events_archived = *events_archived;

  // From here on the archive, the wipe and the log entry belong together: an early return on
  // failure leaves before the commit, so the deletions are not committed without their archive.
  PDV_TAKE(transaction, Transaction::begin(connection));
  PDV_TAKE(archived, connection.execute(kInsertArchiveSql, result.archive_id, identity->device_id,
                                     result.previous_terminal_id, trimmed_reason, status->pending, status->failed,
                                     status->dead_letter, *events_text, *snapshot, configuration_json));
  // Reads back the time SQLite gave the archive row, so the row, the log entry and the returned
  // result show the same text.
  PDV_TAKE(reset_at, connection.query_value<std::string>(kArchiveTimeSql, result.archive_id));
  result.reset_at = std::move(*reset_at);
  // Must come after the archive insert. The statements touch neither local_reset_archives nor
  // local_logs, so earlier archives and log entries outlast a reset.
  PDV_CHECK(connection.execute_batch(kWipeSql));
  // log_context reads the archive id, event count and previous terminal from the result, so those
  // must be set by now.
  PDV_TAKE(logged, connection.execute(kInsertLogSql, log_context(result, trimmed_reason), result.reset_at));
  PDV_CHECK(transaction->commit());
  return result;
}

std::expected<ResetTerminalResult, std::string> archive_and_reset_terminal(AppState& state, std::string_view reason,
                                                                           std::string_view confirmation) {
  // Uses the system clock; the overload above takes the clock as an argument so that the time in
  // the archive id can be controlled.
  return archive_and_reset_terminal(state, reason, confirmation, platform::system_clock());
}

std::string reset_terminal_result_to_json(const ResetTerminalResult& result) {
  text::JsonWriter out;
  out.begin_object();
  out.member("archiveId", result.archive_id);
  out.member("previousTerminalId", result.previous_terminal_id);
  out.member("eventsArchived", result.events_archived);
  // SQLite's CURRENT_TIMESTAMP form, "YYYY-MM-DD HH:MM:SS" in UTC, without a zone mark.
  out.member("resetAt", result.reset_at);
  out.end_object();
  return out.take();
}

}  // namespace pdv::database
