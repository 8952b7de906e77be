/*
 * Supplies outbox rows by two routes. An input from make_event is meant for insert_sync_event,
 * which checks the key and assigns the number, whereas insert_row writes a Row into sync_events
 * with plain SQL, so the test itself chooses the sequence, status and retry fields.
 */
#pragma once
// Events for the outbox tests: one made for intake, and rows written straight
// into the table in any state.

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "database/outbox.hpp"

namespace pdv::database::outbox_testing {

// The aggregate id is derived from the event id, "e1" giving "sale-e1", so two events share an
// aggregate only after a test overwrites aggregate_id.
inline SyncEventInput make_event(const std::string& id, const std::string& key, const std::string& device = "d1") {
  SyncEventInput event;
  event.event_id = id;
  event.aggregate_id = "sale-" + id;
  event.aggregate_type = "Sale";
  event.event_type = "SALE_COMPLETED";
  event.payload = nlohmann::json{{"total", "10.00"}};
  event.tenant_id = "tenant";
  event.company_id = "company";
  event.business_unit_id = "unit";
  event.terminal_id = "terminal";
  event.user_id = "user";
  event.device_id = device;
  event.occurred_at = "2024-05-01T12:00:00.000Z";
  event.created_at = "2024-05-01T12:00:01.000Z";
  event.idempotency_key = key;
  return event;
}

struct Row {
  std::string id;
  std::int64_t sequence = 0;
  std::string status = "PENDING";
  std::optional<std::string> next_attempt_at = std::nullopt;
  std::optional<std::string> conflict_code = std::nullopt;
  std::string direction = "OUTBOUND";
  std::string payload_json = "{}";
  std::string device_id = "d1";
  std::optional<std::string> last_error = std::nullopt;
};

// Parameter ?1 also builds the aggregate id and the idempotency key, so distinct ids are enough to
// keep keys distinct.
inline void insert_row(Connection& db, const Row& row) {
  auto inserted = db.execute(
      "INSERT INTO sync_events (id, tenant_id, company_id, business_unit_id, terminal_id, user_id, device_id,"
      " aggregate_type, aggregate_id, event_type, direction, status, payload_json, idempotency_key, occurred_at,"
      " created_at, sequence, next_attempt_at, conflict_code, last_error)"
      " VALUES (?1, 't', 'c', 'u', 'term', 'user', ?2, 'Sale', 'agg-' || ?1, 'SALE_COMPLETED', ?3, ?4, ?5,"
      " 'key-' || ?1, '2024-01-01T00:00:00Z', '2024-01-01T00:00:01Z', ?6, ?7, ?8, ?9)",
      row.id, row.device_id, row.direction, row.status, row.payload_json, row.sequence, row.next_attempt_at,
      row.conflict_code, row.last_error);
  // A failed assertion returns from this helper only; the calling test is marked failed but runs
  // on.
  ASSERT_TRUE(inserted) << inserted.error();
}

}  // namespace pdv::database::outbox_testing
