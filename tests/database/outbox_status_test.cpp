// The outbox counters.

#include <gtest/gtest.h>

#include "database/outbox.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using pdv::testing::StartedDatabase;

// Sets synced_at and last_attempt_at, which the Row of the shared fixture does not offer. The id
// doubles as the idempotency key, so each call needs a new id.
void insert_row(Connection& db, const std::string& id, std::int64_t sequence, const char* status,
                const char* direction = "OUTBOUND", std::optional<std::string> synced_at = std::nullopt,
                std::optional<std::string> last_attempt_at = std::nullopt) {
  auto inserted = db.execute(
      "INSERT INTO sync_events (id, tenant_id, aggregate_type, aggregate_id, event_type, direction, status,"
      " payload_json, idempotency_key, occurred_at, device_id, sequence, synced_at, last_attempt_at)"
      " VALUES (?1, 't', 'Sale', 'a', 'SALE_COMPLETED', ?2, ?3, '{}', ?1, '2024-01-01T00:00:00Z', 'd', ?4, ?5, ?6)",
      id, std::string(direction), std::string(status), sequence, synced_at, last_attempt_at);
  ASSERT_TRUE(inserted) << inserted.error();
}

TEST(SyncStatusCounters, EmptyTableGivesZerosAndNoTimes) {
  StartedDatabase started;
  auto status = load_sync_status(started.connection());
  ASSERT_TRUE(status) << status.error();
  // A default SyncStatus holds zero counts and absent times, so an empty table must not produce an
  // error or an empty text in place of a time.
  EXPECT_EQ(*status, SyncStatus{});
}

TEST(SyncStatusCounters, CountsEveryDirectionWithProcessingAsPending) {
  StartedDatabase started;
  Connection& db = started.connection();
  insert_row(db, "e1", 1, "PENDING");
  insert_row(db, "e2", 2, "PROCESSING");
  insert_row(db, "e3", 3, "PENDING", "INBOUND");
  insert_row(db, "e4", 4, "FAILED", "OUTBOUND", std::nullopt, "2024-03-01 10:00:00");
  insert_row(db, "e5", 5, "DEAD_LETTER", "OUTBOUND", std::nullopt, "2024-03-02 09:00:00");
  insert_row(db, "e6", 6, "SYNCED", "OUTBOUND", "2024-02-01 08:00:00", "2024-02-01 08:00:00");
  // This row has the latest sync but the earliest attempt. The two times in the result must
  // therefore be found separately: the sync time comes from e7 and the attempt time from e5, not
  // both from one row.
  insert_row(db, "e7", 7, "SYNCED", "INBOUND", "2024-02-03 08:00:00", "2024-01-01 08:00:00");
  auto status = load_sync_status(db);
  ASSERT_TRUE(status) << status.error();
  // The three are e1, e2 and e3: one waiting, one in processing and one inbound.
  EXPECT_EQ(status->pending, 3);
  EXPECT_EQ(status->failed, 1);
  EXPECT_EQ(status->dead_letter, 1);
  EXPECT_EQ(status->last_synced_at, "2024-02-03 08:00:00");
  // The latest attempt belongs to a dead letter, so attempt times are not limited to delivered
  // events.
  EXPECT_EQ(status->last_attempt_at, "2024-03-02 09:00:00");
}

}  // namespace
}  // namespace pdv::database
