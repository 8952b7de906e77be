#pragma once
// The outbox of domain events: intake with an idempotency key and the one
// sequence counter of the database, the due and failed lists, the delivery
// outcome with the release of events held back as out of order, the manual
// re-queue and the counters.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/app_state.hpp"
#include "database/connection.hpp"

namespace pdv::database {

inline constexpr std::string_view kMissingIdempotencyKeyText = "Evento de sincronização sem chave de idempotência.";

// One domain event as the page hands it in; every field is required.
struct SyncEventInput {
  std::string event_id;
  std::string aggregate_id;
  std::string aggregate_type;
  std::string event_type;
  nlohmann::json payload;  // any JSON value, null included
  std::string tenant_id;
  std::string company_id;
  std::string business_unit_id;
  std::string terminal_id;
  std::string user_id;
  std::string device_id;
  std::string occurred_at;
  std::string created_at;
  std::string idempotency_key;
};

// One outbox event as the lists hand it back: the fields it came in with
// (its payload null when the stored text is not JSON), then its delivery state.
struct SyncEvent : SyncEventInput {
  std::int64_t sequence = 0;
  std::int64_t attempts = 0;
  std::string status;
  std::optional<std::string> last_error;
  std::optional<std::string> last_attempt_at;
  std::optional<std::string> next_attempt_at;
  std::optional<std::string> conflict_code;
};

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

// What the server answered for one pushed event, as the page passes it on.
struct SyncOutcome {
  std::string event_id;
  std::string status;  // "APPLIED", "DUPLICATE", "REJECTED" or anything else
  std::optional<std::string> error = std::nullopt;
  std::optional<std::string> conflict_code = std::nullopt;
  std::optional<std::string> next_attempt_at = std::nullopt;
  std::optional<std::string> result_json = std::nullopt;
};

// Intake. Stores the event under the next number of the one counter and, when
// given, the aggregate's latest text; a key already stored gives the stored
// event's number and writes nothing.
std::expected<std::int64_t, std::string> insert_sync_event(AppState& state, SyncEventInput event,
                                                           std::optional<std::string> aggregate_payload_json);

// Outgoing PENDING or FAILED events whose next attempt time is absent or
// reached, oldest sequence first; the limit is clamped into 1..100.
std::expected<std::vector<SyncEvent>, std::string> read_due_sync_events(AppState& state, std::int64_t limit);
// Outgoing FAILED or DEAD_LETTER events, newest sequence first; same clamp.
std::expected<std::vector<SyncEvent>, std::string> read_failed_sync_events(AppState& state, std::int64_t limit);

// Stores the outcome and, when the event reached a final status, puts later
// events held back as out of order back in the queue, both in one transaction.
std::expected<void, std::string> record_sync_outcome(AppState& state, const SyncOutcome& outcome);

// Puts a FAILED or DEAD_LETTER event back to PENDING; any other event is left alone.
std::expected<void, std::string> requeue_sync_event(AppState& state, std::string_view event_id);

std::expected<SyncStatus, std::string> read_sync_status(AppState& state);
// The counters, on a connection whose AppState lock the caller already holds.
std::expected<SyncStatus, std::string> load_sync_status(Connection& connection);

// The limit both lists use: below 1 becomes 1, above 100 becomes 100.
std::int64_t clamp_sync_list_limit(std::int64_t limit);

}  // namespace pdv::database
