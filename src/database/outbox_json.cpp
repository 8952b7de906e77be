/*
 * Maps outbox records to and from the JSON exchanged with the page. A single field table describes
 * the intake record, and the event writer reuses it, so both directions share the same key names.
 * The write_ functions append one object to a JsonWriter owned by the caller, while the _to_json
 * functions create a writer, fill it and take its text. Nothing here touches the database or its
 * lock.
 */
#include "database/outbox_json.hpp"

namespace pdv::database {

const text::RecordReader<SyncEventInput>& sync_event_input_reader() {
  using text::field;
  // Built on the first call and shared by later ones, so the returned reference stays valid until
  // the program ends. The order of the entries is part of the format: it decides which array
  // position belongs to which field, and the order of the written keys.
  static const text::RecordReader<SyncEventInput> reader("SyncEventInput", text::UnknownFields::skip,
                                                         {
                                                             field("eventId", &SyncEventInput::event_id),
                                                             field("aggregateId", &SyncEventInput::aggregate_id),
                                                             field("aggregateType", &SyncEventInput::aggregate_type),
                                                             field("eventType", &SyncEventInput::event_type),
                                                             field("payload", &SyncEventInput::payload),
                                                             field("tenantId", &SyncEventInput::tenant_id),
                                                             field("companyId", &SyncEventInput::company_id),
                                                             field("businessUnitId", &SyncEventInput::business_unit_id),
                                                             field("terminalId", &SyncEventInput::terminal_id),
                                                             field("userId", &SyncEventInput::user_id),
                                                             field("deviceId", &SyncEventInput::device_id),
                                                             field("occurredAt", &SyncEventInput::occurred_at),
                                                             field("createdAt", &SyncEventInput::created_at),
                                                             field("idempotencyKey", &SyncEventInput::idempotency_key),
                                                         });
  return reader;
}

void write_sync_event(text::JsonWriter& out, const SyncEvent& event) {
  out.begin_object();
  // The fields it came in with, as the intake reads them; then its delivery state.
  sync_event_input_reader().write_members(out, event);
  // From here on come only the fields SyncEvent adds to its base. A new intake field belongs in
  // the reader's table instead, or it would be written but not read.
  out.member("sequence", event.sequence);
  out.member("attempts", event.attempts);
  out.member("status", event.status);
  out.member("lastError", event.last_error);
  out.member("lastAttemptAt", event.last_attempt_at);
  out.member("nextAttemptAt", event.next_attempt_at);
  out.member("conflictCode", event.conflict_code);
  out.end_object();
}

std::string sync_event_to_json(const SyncEvent& event) {
  text::JsonWriter out;
  write_sync_event(out, event);
  return out.take();
}

std::string sync_events_to_json(const std::vector<SyncEvent>& events) {
  text::JsonWriter out;
  out.begin_array();
  // Each event goes straight into the shared writer, which avoids building a separate string per
  // event. An empty list gives an empty array.
  for (const SyncEvent& event : events) write_sync_event(out, event);
  out.end_array();
  return out.take();
}

// Leaves the writer open for more, so the counters can also be placed inside a larger document.
void write_sync_status(text::JsonWriter& out, const SyncStatus& status) {
  out.begin_object();
  out.member("pending", status.pending);
  out.member("failed", status.failed);
  out.member("deadLetter", status.dead_letter);
  out.member("lastSyncedAt", status.last_synced_at);
  out.member("lastAttemptAt", status.last_attempt_at);
  out.end_object();
}

std::string sync_status_to_json(const SyncStatus& status) {
  text::JsonWriter out;
  write_sync_status(out, status);
  return out.take();
}

}  // namespace pdv::database
