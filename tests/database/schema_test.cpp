// What the schema itself refuses.

#include <gtest/gtest.h>

#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

// Rows are inserted with plain SQL, so a refusal comes from the schema and not from checks in the
// code above it.
TEST(Schema, ConstraintsRefuseWhatTheStoresMustNeverWrite) {
  testing::StartedDatabase started;
  Connection& db = started.connection();
  ASSERT_TRUE(db.execute("INSERT INTO payer_attempts VALUES ('a', 's', 'PENDING', '{}')"));
  // Settled attempts may pile up beside the pending one, even two with the same status, so the
  // unique index does not cover them.
  for (const char* status : {"REJECTED", "ABORTED", "COMPLETED", "COMPLETED"}) {
    // The counter gives each row its own id, done1 to done4, so no id clashes.
    static int n = 0;
    ASSERT_TRUE(db.execute("INSERT INTO payer_attempts VALUES (?1, 's', ?2, '{}')", "done" + std::to_string(++n),
                           std::string(status)));
  }
  struct Case {
    const char* sql;
    const char* expected;
  };
  // The first case has a new id and a status other than PENDING, yet clashes with 'a': both
  // statuses count as unsettled.
  const Case refused[] = {
      {"INSERT INTO payer_attempts VALUES ('b', 's', 'APPROVED', '{}')",
       "UNIQUE constraint failed: index 'payer_one_unsettled'"},
      {"INSERT INTO terminal_configuration (singleton, api_base_url) VALUES (2, 'x')",
       "CHECK constraint failed: singleton = 1"},
      {"INSERT INTO sync_sequence VALUES (2, 0)", "CHECK constraint failed: singleton = 1"},
  };
  for (const Case& c : refused) {
    auto result = db.execute(c.sql);
    ASSERT_FALSE(result) << c.sql;
    EXPECT_EQ(result.error(), c.expected);
  }

  // ?1 fills both the id and the idempotency key, so events with different ids can clash only on
  // device and sequence.
  const char* insert_event =
      "INSERT INTO sync_events (id, aggregate_type, aggregate_id, event_type, direction, status, payload_json, "
      "idempotency_key, occurred_at, device_id, sequence) VALUES (?1, 'Sale', 'x', 'E', 'OUTBOUND', 'PENDING', '{}', ?1, "
      "'t', 'dev', ?2)";
  ASSERT_TRUE(db.execute(insert_event, std::string("e1"), 0));
  // Sequence 0 may repeat for one device, while 7 may not.
  ASSERT_TRUE(db.execute(insert_event, std::string("e2"), 0));
  ASSERT_TRUE(db.execute(insert_event, std::string("e3"), 7));
  auto duplicate = db.execute(insert_event, std::string("e4"), 7);
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: sync_events.device_id, sync_events.sequence");
}

}  // namespace
}  // namespace pdv::database
