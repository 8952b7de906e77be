// The way into the outbox: idempotency, the one counter, the stored forms.

#include <gtest/gtest.h>

#include <limits>

#include "database/outbox.hpp"
#include "database/outbox_fixture.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using outbox_testing::make_event;
using pdv::testing::StartedDatabase;

// The table name is concatenated because SQL cannot bind an identifier as a parameter, so callers
// pass fixed names.
std::int64_t count_rows(Connection& db, const std::string& table) {
  return db.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value();
}

// Gives the last number handed out, which is 0 in a freshly started database.
std::int64_t counter(Connection& db) {
  return db.query_value<std::int64_t>("SELECT last_sequence FROM sync_sequence WHERE singleton = 1").value();
}

TEST(OutboxIntake, FirstEventIsNumberOneAndWaitsAsPendingOutbound) {
  StartedDatabase started;
  auto sequence = insert_sync_event(started.state(), make_event("e1", "k1"), std::nullopt);
  ASSERT_TRUE(sequence) << sequence.error();
  EXPECT_EQ(*sequence, 1);
  Connection& db = started.connection();
  EXPECT_EQ(db.query_value<std::string>("SELECT status || '|' || direction FROM sync_events").value(), "PENDING|OUTBOUND");
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT attempts FROM sync_events").value(), 0);
  // Selecting the IS NULL test yields the integer 1, so the check needs no nullable read of the
  // column.
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT next_attempt_at IS NULL FROM sync_events").value(), 1);
  EXPECT_EQ(db.query_value<std::string>("SELECT created_at FROM sync_events").value(), "2024-05-01T12:00:01.000Z");
  EXPECT_EQ(db.query_value<std::string>("SELECT payload_json FROM sync_events").value(), R"({"total":"10.00"})");
  // The event was sent with no aggregate text, so only the event row is written.
  EXPECT_EQ(count_rows(db, "offline_aggregate_state"), 0);
}

TEST(OutboxIntake, SameKeyAgainGivesStoredNumberAndWritesNothing) {
  StartedDatabase started;
  ASSERT_EQ(insert_sync_event(started.state(), make_event("e1", "k1"), std::string("first")).value(), 1);
  ASSERT_EQ(insert_sync_event(started.state(), make_event("e2", "k2"), std::nullopt).value(), 2);

  // The repeat differs from e1 in event id, aggregate, device and payload and shares only the key
  // k1 with it, so the key is what makes it a repeat. The answer is the number stored for e1,
  // which is 1, and not the latest number, 2.
  SyncEventInput repeat = make_event("other-id", "k1", "other-device");
  repeat.payload = nlohmann::json::array({1, 2});
  auto again = insert_sync_event(started.state(), repeat, std::string("second"));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, 1);

  Connection& db = started.connection();
  EXPECT_EQ(count_rows(db, "sync_events"), 2);
  // Still 2 after three calls: a repeat is answered before the counter moves.
  EXPECT_EQ(counter(db), 2);
  // Only e1 brought an aggregate text, so the table has one row. It must still say "first",
  // because a repeat may not update the aggregate either.
  EXPECT_EQ(db.query_value<std::string>("SELECT payload_json FROM offline_aggregate_state").value(), "first");

  // A delivered event still counts as stored.
  ASSERT_TRUE(db.execute("UPDATE sync_events SET status = 'SYNCED' WHERE id = 'e2'"));
  // The key k2 belongs to e2, now SYNCED, and so e3 is answered with the number 2. A repeat check
  // limited to waiting events would store the event a second time.
  EXPECT_EQ(insert_sync_event(started.state(), make_event("e3", "k2"), std::nullopt).value(), 2);
  EXPECT_EQ(count_rows(db, "sync_events"), 2);
}

// Numbers follow arrival order across devices, so a single device can see gaps: device-a gets 1
// and 3 while device-b gets 2.
TEST(OutboxIntake, OneCounterForEveryDevice) {
  StartedDatabase started;
  EXPECT_EQ(insert_sync_event(started.state(), make_event("e1", "k1", "device-a"), std::nullopt).value(), 1);
  EXPECT_EQ(insert_sync_event(started.state(), make_event("e2", "k2", "device-b"), std::nullopt).value(), 2);
  EXPECT_EQ(insert_sync_event(started.state(), make_event("e3", "k3", "device-a"), std::nullopt).value(), 3);
}

TEST(OutboxIntake, ReusedEventIdFailsAndDoesNotConsumeTheNumber) {
  StartedDatabase started;
  ASSERT_EQ(insert_sync_event(started.state(), make_event("e1", "k1"), std::nullopt).value(), 1);
  // The key k2 is new, so the call gets past the repeat check and fails on the id when the row is
  // inserted. The number taken and the aggregate text must both be undone with it, otherwise the
  // counter would read 2 and the next event would leave a gap.
  auto clash = insert_sync_event(started.state(), make_event("e1", "k2"), std::string("aggregate"));
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), "UNIQUE constraint failed: sync_events.id");
  Connection& db = started.connection();
  EXPECT_EQ(counter(db), 1);
  EXPECT_EQ(count_rows(db, "offline_aggregate_state"), 0);
  // The failed call did not use up k2 either: a fresh id with the same key is stored and receives
  // 2.
  EXPECT_EQ(insert_sync_event(started.state(), make_event("e2", "k2"), std::nullopt).value(), 2);
}

TEST(OutboxIntake, EmptyKeyIsRefusedInsteadOfTakenAsARepeat) {
  StartedDatabase started;
  // Two ids are tried because the second is the revealing one. If an empty key counted as an
  // ordinary key, e1 would be stored and e2 would be answered as its repeat.
  for (const char* id : {"e1", "e2"}) {
    auto refused = insert_sync_event(started.state(), make_event(id, ""), std::string("aggregate"));
    ASSERT_FALSE(refused) << id;
    EXPECT_EQ(refused.error(), "Evento de sincronização sem chave de idempotência.");
  }
  Connection& db = started.connection();
  EXPECT_EQ(count_rows(db, "sync_events"), 0);
  EXPECT_EQ(count_rows(db, "offline_aggregate_state"), 0);
  EXPECT_EQ(counter(db), 0);
}

TEST(OutboxIntake, PayloadIsStoredCanonically) {
  // The payload is parsed and written again, so the stored text is a normal form rather than the
  // sender's bytes. Keys are sorted at every depth and spacing is dropped. Numbers keep their
  // kind: 1e2 is read as a floating value and becomes 100.0, while 18446744073709551615, the
  // largest unsigned 64-bit value, stays an exact integer. An escaped slash comes back as a plain
  // one.
  struct Case {
    const char* sent;
    const char* stored;
  };
  const Case cases[] = {
      {"{ \"b\" : 1 ,\n  \"a\" : [ 1 , 2 ] }", R"({"a":[1,2],"b":1})"},
      {R"({"z":{"y":1,"x":{"d":true,"c":null}},"a":"x"})", R"({"a":"x","z":{"x":{"c":null,"d":true},"y":1}})"},
      {"10.50", "10.5"},
      {"10.0", "10.0"},
      {"1e2", "100.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"null", "null"},
      {R"("aspas \" barra \\ \u0001 é \/")", R"("aspas \" barra \\ \u0001 é /")"},
  };
  StartedDatabase started;
  int n = 0;
  for (const Case& c : cases) {
    // All cases share one database, so each needs its own id and key. With a reused key the call
    // would succeed as a repeat, store no row, and leave the query below with nothing to find.
    ++n;
    SyncEventInput event = make_event("e" + std::to_string(n), "k" + std::to_string(n));
    event.payload = nlohmann::json::parse(c.sent);
    ASSERT_TRUE(insert_sync_event(started.state(), event, std::nullopt)) << c.sent;
    EXPECT_EQ(started.connection()
                  .query_value<std::string>("SELECT payload_json FROM sync_events WHERE id = ?1", event.event_id)
                  .value(),
              c.stored)
        << c.sent;
  }
}

TEST(OutboxIntake, AggregateTextIsKeptByteForByteAndReplacedByTheLatest) {
  StartedDatabase started;
  Connection& db = started.connection();
  SyncEventInput first = make_event("e1", "k1");
  ASSERT_TRUE(insert_sync_event(started.state(), first, std::string("not json {")));
  EXPECT_EQ(db.query_value<std::string>("SELECT payload_json FROM offline_aggregate_state").value(), "not json {");
  // The two writes may fall on the same clock reading, so the time is set far back to make the
  // next update visible.
  ASSERT_TRUE(db.execute("UPDATE offline_aggregate_state SET updated_at = '2000-01-01 00:00:00'"));

  SyncEventInput second = make_event("e2", "k2");
  // Without this the second event would belong to "sale-e2" and add a row instead of replacing the
  // first one.
  second.aggregate_id = first.aggregate_id;
  // An empty string is still a present text and overwrites the old one; only nullopt means that
  // there is nothing to write.
  ASSERT_TRUE(insert_sync_event(started.state(), second, std::string("")));
  EXPECT_EQ(count_rows(db, "offline_aggregate_state"), 1);
  EXPECT_EQ(db.query_value<std::string>("SELECT payload_json FROM offline_aggregate_state").value(), "");
  EXPECT_NE(db.query_value<std::string>("SELECT updated_at FROM offline_aggregate_state").value(), "2000-01-01 00:00:00");

  // Without a text the aggregate row is left alone.
  SyncEventInput third = make_event("e3", "k3");
  third.aggregate_id = first.aggregate_id;
  ASSERT_TRUE(insert_sync_event(started.state(), third, std::nullopt));
  EXPECT_EQ(db.query_value<std::string>("SELECT payload_json FROM offline_aggregate_state").value(), "");
}

TEST(OutboxIntake, MissingCounterRowFailsAndStoresNothing) {
  StartedDatabase started;
  Connection& db = started.connection();
  // The counter row is not recreated on demand. With it gone no number can be assigned, and the
  // whole intake fails without leaving an event or an aggregate behind.
  ASSERT_TRUE(db.execute("DELETE FROM sync_sequence"));
  auto failed = insert_sync_event(started.state(), make_event("e1", "k1"), std::string("a"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Query returned no rows");
  EXPECT_EQ(count_rows(db, "sync_events"), 0);
  EXPECT_EQ(count_rows(db, "offline_aggregate_state"), 0);
}

}  // namespace
}  // namespace pdv::database
