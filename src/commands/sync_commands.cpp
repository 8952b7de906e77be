/*
 * Implements the commands through which the page drives the sync outbox and the stored snapshot. A
 * handler first reads its arguments by the page's names, then makes its database call, then writes
 * the answer; PDV_TAKE leaves with the failure as soon as one of these steps fails, so a bad
 * argument is reported before the database is touched. The handlers are private here and reached
 * through the table that sync_commands returns.
 */
#include "commands/command_table.hpp"
#include "commands/result_json.hpp"
#include "database/outbox.hpp"
#include "database/outbox_json.hpp"
#include "database/sync_snapshot.hpp"
#include "platform/free_memory.hpp"

namespace pdv::commands {
namespace {

CommandOutcome enqueue_sync_event(CommandCall& call) {
  PDV_TAKE(event, call.arguments.record("event", database::sync_event_input_reader()));
  PDV_TAKE(aggregate_payload_json, call.arguments.optional_text("aggregatePayloadJson"));
  PDV_TAKE(sequence, database::insert_sync_event(*call.state, std::move(*event), std::move(*aggregate_payload_json)));
  // The page gets the new event's sequence as a JSON number.
  return integer_result(*sequence);
}

CommandOutcome get_due_sync_events(CommandCall& call) {
  PDV_TAKE(limit, call.arguments.i64("limit"));
  PDV_TAKE(events, database::read_due_sync_events(*call.state, *limit));
  return database::sync_events_to_json(*events);
}

CommandOutcome complete_sync_event(CommandCall& call) {
  PDV_TAKE(event_id, call.arguments.text("eventId"));
  PDV_TAKE(status, call.arguments.text("status"));
  PDV_TAKE(error, call.arguments.optional_text("error"));
  PDV_TAKE(conflict_code, call.arguments.optional_text("conflictCode"));
  PDV_TAKE(next_attempt_at, call.arguments.optional_text("nextAttemptAt"));
  PDV_TAKE(result_json, call.arguments.optional_text("resultJson"));
  // The optional fields are handed over as they were read, so telling an absent value from a given
  // one is left to record_sync_outcome.
  database::SyncOutcome outcome{
      .event_id = std::move(*event_id),
      .status = std::move(*status),
      .error = std::move(*error),
      .conflict_code = std::move(*conflict_code),
      .next_attempt_at = std::move(*next_attempt_at),
      .result_json = std::move(*result_json),
  };
  PDV_TAKE(recorded, database::record_sync_outcome(*call.state, outcome));
  // Only a failure of the recording matters to the page; the value it gives on success is not
  // passed on.
  return null_result();
}

CommandOutcome retry_sync_event(CommandCall& call) {
  PDV_TAKE(event_id, call.arguments.text("eventId"));
  PDV_TAKE(requeued, database::requeue_sync_event(*call.state, *event_id));
  return null_result();
}

CommandOutcome list_failed_sync_events(CommandCall& call) {
  PDV_TAKE(limit, call.arguments.i64("limit"));
  PDV_TAKE(events, database::read_failed_sync_events(*call.state, *limit));
  return database::sync_events_to_json(*events);
}

CommandOutcome save_sync_snapshot(CommandCall& call) {
  PDV_TAKE(terminal_id, call.arguments.text("terminalId"));
  PDV_TAKE(payload_json, call.arguments.text("payloadJson"));
  PDV_TAKE(replaced, database::replace_sync_snapshot(*call.state, *terminal_id, *payload_json));
  // The replaced snapshot's rows are deleted once the page has its answer;
  // without a worker task to do it after, before the answer.
  if (call.after_answer != nullptr) {
    *call.after_answer = [replaced = std::move(*replaced)]() mutable {
      (void)replaced.clear();
      // Comes after the clear so that memory released by deleting the rows can be returned as
      // well.
      platform::return_free_memory_to_system();
    };
  }
  return null_result();
}

// The stored snapshot's text, handed to the page as it is (a page that
// receives JSON strings gets it as one JSON string holding the text).
CommandOutcome get_sync_snapshot(CommandCall& call) {
  PDV_TAKE(snapshot, database::read_sync_snapshot(*call.state));
  // Two layers are unwrapped here: PDV_TAKE has dealt with a failed read, and the inner optional
  // is empty when no snapshot is stored. That case answers JSON null, which differs from a stored
  // text because is_text stays false.
  if (!*snapshot) return null_result();
  return text_as_is_result(std::move(**snapshot));
}

CommandOutcome get_sync_status(CommandCall& call) {
  PDV_TAKE(status, database::read_sync_status(*call.state));
  return database::sync_status_to_json(*status);
}

}  // namespace

std::span<const CommandRow> sync_commands() {
  // Static storage is required, since the returned span points into this array after the function
  // ends. A new handler can be called only once it has a row here.
  static constexpr CommandRow kRows[] = {
      {"enqueue_sync_event", kTakesState, RunsOn::caller_when_store_free, enqueue_sync_event},
      {"get_due_sync_events", kTakesState, RunsOn::worker, get_due_sync_events},
      {"complete_sync_event", kTakesState, RunsOn::worker, complete_sync_event},
      {"retry_sync_event", kTakesState, RunsOn::worker, retry_sync_event},
      {"list_failed_sync_events", kTakesState, RunsOn::worker, list_failed_sync_events},
      {"save_sync_snapshot", kTakesState, RunsOn::worker, save_sync_snapshot},
      {"get_sync_snapshot", kTakesState, RunsOn::worker, get_sync_snapshot},
      {"get_sync_status", kTakesState, RunsOn::caller_when_store_free, get_sync_status},
  };
  return kRows;
}

}  // namespace pdv::commands
