// The outbox and snapshot commands through the dispatcher, as the page calls them.

#include <gtest/gtest.h>

#include <mutex>

#include "commands/command_harness.hpp"
#include "database/snapshot_staging.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

// Sends the page's JSON arguments through the dispatcher and compares the answers, mostly as exact
// text because the page depends on their wording and form. Events enter the outbox, are listed as
// due, are completed or retried, and show up in the status counters; snapshots are saved and read
// back separately. State builds up within one harness, so later expectations in a test rest on its
// earlier calls. The helper builds a full event in which just the id and the idempotency key vary.
json event_input(std::string id, std::string key) {
  return json{{"eventId", id},          {"tenantId", "t1"},         {"companyId", "c1"},
              {"businessUnitId", "b1"}, {"terminalId", "term1"},     {"userId", "u1"},
              {"deviceId", "d1"},       {"aggregateType", "Sale"},   {"aggregateId", "s1"},
              {"eventType", "SALE_COMPLETED"}, {"payload", {{"total", "10.50"}}},
              {"occurredAt", "2026-01-01T10:00:00.000Z"}, {"createdAt", "2026-01-01T10:00:00.000Z"},
              {"idempotencyKey", key}};
}

TEST(SyncCommands, EnqueueAnswersTheBareSequenceAndTheStoredOneForARepeatedKey) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", event_input("e1", "k1")}}), success("1"));
  // An argument the command does not know, here extra, is ignored instead of refused.
  EXPECT_EQ(harness.call("enqueue_sync_event",
                         json{{"event", event_input("e2", "k2")}, {"aggregatePayloadJson", "{}"}, {"extra", 1}}),
            success("2"));
  // The idempotency key decides, not the event id: e9 is new, but k1 already belongs to e1, so
  // sequence 1 comes back.
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", event_input("e9", "k1")}}), success("1"));
}

TEST(SyncCommands, EnqueueTakesTheEventAsAnArrayOfItsFields) {
  CommandHarness harness;
  // Position alone gives each value its meaning here: ids and types come first, then the payload,
  // the tenant-to-device ids, the two times and the key. The null in fifth place shows that a null
  // payload is accepted.
  json fields = json::array({"e1", "s1", "Sale", "SALE_COMPLETED", nullptr, "t1", "c1", "b1", "term1", "u1", "d1",
                             "2026-01-01T10:00:00.000Z", "2026-01-01T10:00:00.000Z", "k1"});
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", fields}}), success("1"));
}

TEST(SyncCommands, EnqueueRefusals) {
  CommandHarness harness;
  json event = event_input("e1", "k1");
  event.erase("eventId");
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", event}}),
            failure("invalid args `event` for command `enqueue_sync_event`: missing field `eventId`"));
  // Two bad arguments: only the first is reported.
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", 5}, {"aggregatePayloadJson", 6}}),
            failure("invalid args `event` for command `enqueue_sync_event`: invalid type: integer `5`, expected "
                    "struct SyncEventInput"));
  // With a valid event the second argument's error does surface, and it refuses the whole call.
  EXPECT_EQ(harness.call("enqueue_sync_event", json{{"event", event_input("e1", "k1")}, {"aggregatePayloadJson", 6}}),
            failure("invalid args `aggregatePayloadJson` for command `enqueue_sync_event`: invalid type: integer "
                    "`6`, expected a string"));
  // Zero pending shows that none of the refused calls left a row behind.
  EXPECT_EQ(harness.call("get_sync_status"), success(R"({"pending":0,"failed":0,"deadLetter":0,"lastSyncedAt":null,"lastAttemptAt":null})"));
}

TEST(SyncCommands, DueListAndItsRefusals) {
  CommandHarness harness;
  ASSERT_EQ(harness.call("enqueue_sync_event", json{{"event", event_input("e1", "k1")}}), success("1"));
  auto due = harness.call("get_due_sync_events", json{{"limit", 50}});
  ASSERT_TRUE(due.succeeded) << due.value;
  json list = json::parse(due.value);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["eventId"], "e1");
  // The payload comes back as a JSON object, not as a string holding JSON.
  EXPECT_EQ(list[0]["payload"], json({{"total", "10.50"}}));
  EXPECT_EQ(list[0]["status"], "PENDING");
  // The raw text is checked because parsing into nlohmann::json sorts the keys and would hide the
  // order in which they were written.
  EXPECT_TRUE(due.value.starts_with(R"([{"eventId":"e1","aggregateId":"s1",)")) << due.value;

  const std::string head = "invalid args `limit` for command `get_due_sync_events`: ";
  EXPECT_EQ(harness.call("get_due_sync_events", json::object()),
            failure(head + "command get_due_sync_events missing required key limit"));
  // Numbers in strings are not converted.
  EXPECT_EQ(harness.call("get_due_sync_events", json{{"limit", "50"}}),
            failure(head + "invalid type: string \"50\", expected i64"));
  // These limits are parsed from text so that the number keeps the form the page would send.
  EXPECT_EQ(harness.call("get_due_sync_events", json::parse(R"({"limit":50.5})")),
            failure(head + "invalid type: floating point `50.5`, expected i64"));
  // The value is exactly 50, but the exponent makes it a floating point number, so it is refused
  // and shown as 50.0.
  EXPECT_EQ(harness.call("get_due_sync_events", json::parse(R"({"limit":5e1})")),
            failure(head + "invalid type: floating point `50.0`, expected i64"));
  // This is 2^63, one above the largest i64. It is still an integer, so the complaint is about its
  // value and not its type.
  EXPECT_EQ(harness.call("get_due_sync_events", json::parse(R"({"limit":9223372036854775808})")),
            failure(head + "invalid value: integer `9223372036854775808`, expected i64"));
}

TEST(SyncCommands, CompleteWithNullOrAbsentOptionalsThenRetryAndFailedList) {
  CommandHarness harness;
  ASSERT_EQ(harness.call("enqueue_sync_event", json{{"event", event_input("e1", "k1")}}), success("1"));
  ASSERT_EQ(harness.call("enqueue_sync_event", json{{"event", event_input("e2", "k2")}}), success("2"));
  // A null error and, in the next call, an absent one mean the same: both events end up with a
  // null lastError. REJECTED moves an event straight to DEAD_LETTER.
  EXPECT_EQ(harness.call("complete_sync_event", json{{"eventId", "e1"}, {"status", "REJECTED"}, {"error", nullptr}}),
            success("null"));
  EXPECT_EQ(harness.call("complete_sync_event", json{{"eventId", "e2"}, {"status", "REJECTED"}}), success("null"));
  auto failed = harness.call("list_failed_sync_events", json{{"limit", 10}});
  ASSERT_TRUE(failed.succeeded);
  json list = json::parse(failed.value);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["eventId"], "e2");  // newest first
  EXPECT_EQ(list[0]["lastError"], nullptr);
  EXPECT_EQ(list[1]["lastError"], nullptr);
  EXPECT_EQ(list[0]["status"], "DEAD_LETTER");

  // Retrying puts e2 back among the pending events. Of the two dead letters one remains, which
  // gives the list size 1 and the counters pending 1 and deadLetter 1 below.
  EXPECT_EQ(harness.call("retry_sync_event", json{{"eventId", "e2"}}), success("null"));
  EXPECT_EQ(json::parse(harness.call("list_failed_sync_events", json{{"limit", 10}}).value).size(), 1u);
  EXPECT_TRUE(harness.call("get_sync_status").value.starts_with(R"({"pending":1,"failed":0,"deadLetter":1,)"));

  EXPECT_EQ(harness.call("complete_sync_event", json{{"eventId", "e1"}}),
            failure("invalid args `status` for command `complete_sync_event`: command complete_sync_event missing "
                    "required key status"));
  // Null is refused here, unlike for the optional error above, because the event id is required.
  EXPECT_EQ(harness.call("retry_sync_event", json{{"eventId", nullptr}}),
            failure("invalid args `eventId` for command `retry_sync_event`: invalid type: null, expected a string"));
  EXPECT_EQ(harness.call("list_failed_sync_events", json{{"limit", true}}),
            failure("invalid args `limit` for command `list_failed_sync_events`: invalid type: boolean `true`, "
                    "expected i64"));
}

TEST(SyncCommands, SnapshotGoesBackAsOneJsonStringOrNull) {
  CommandHarness harness;
  // A command without arguments does not mind their shape: an empty array works here, and so does
  // leaving them out below.
  EXPECT_EQ(harness.call("get_sync_snapshot", json::array()), success("null"));
  std::string payload = R"({"tenantId":"t1","generatedAt":"2026-01-01T00:00:00Z","products":[]})";
  EXPECT_EQ(harness.call("save_sync_snapshot", json{{"terminalId", "term1"}, {"payloadJson", payload}}),
            success("null"));
  auto read = harness.call("get_sync_snapshot");
  ASSERT_TRUE(read.succeeded);
  // The answer is decoded once and must give a string, not an object. That string is the saved
  // payload character for character, so the page has to parse it a second time.
  json outer = json::parse(read.value);
  ASSERT_TRUE(outer.is_string());
  EXPECT_EQ(outer.get<std::string>(), payload);

  EXPECT_EQ(harness.call("save_sync_snapshot", json{{"terminalId", "term1"}}),
            failure("invalid args `payloadJson` for command `save_sync_snapshot`: command save_sync_snapshot "
                    "missing required key payloadJson"));
  // This payload is not valid JSON. Just the refusal is checked, not its wording.
  auto refused = harness.call("save_sync_snapshot", json{{"terminalId", "term1"}, {"payloadJson", "{nope"}});
  EXPECT_FALSE(refused.succeeded);
  // The snapshot saved first is still there, so neither refused save replaced or emptied it.
  EXPECT_EQ(json::parse(harness.call("get_sync_snapshot").value).get<std::string>(), payload);
}

// The command answers once the new snapshot is in place and deletes the
// replaced rows after its answer; the save's turn is free once they are gone.
TEST(SyncCommands, ASaveClearsTheReplacedRowsAfterItsAnswer) {
  CommandHarness harness;
  const std::string first = R"({"tenantId":"t1","products":[{"id":"p1","sku":"S1","name":"Café"}]})";
  const std::string second = R"({"tenantId":"t1","products":[{"id":"p2","sku":"S2","name":"Chá"}]})";
  // The second save is the one with something to replace: product p1 gives way to p2.
  for (const std::string& payload : {first, second}) {
    EXPECT_EQ(harness.call("save_sync_snapshot", json{{"terminalId", "term1"}, {"payloadJson", payload}}),
              success("null"));
  }
  // Read before waiting for the cleanup, since the new snapshot must be visible as soon as the
  // save has answered.
  EXPECT_EQ(json::parse(harness.call("get_sync_snapshot").value).get<std::string>(), second);
  { std::lock_guard cleared(harness.state().snapshot_save_turn()); }
  // Locked only after the save's turn was taken and released just above. Without that wait the
  // checks below could run while replaced rows are still being deleted.
  auto guard = harness.state().lock();
  ASSERT_TRUE(guard);
  // No staging tables may remain, and the product row must come from the second save.
  EXPECT_FALSE(database::staged_tables_exist(guard->connection()).value());
  EXPECT_EQ(guard->connection().query_value<std::string>("SELECT id FROM synced_products").value(), "p2");
}

TEST(SyncCommands, StatusAnswersTheCountersAndAPoisonedLockItsText) {
  CommandHarness harness;
  // Null arguments are accepted too, and an empty outbox gives zeros and null times instead of an
  // error.
  EXPECT_EQ(harness.call("get_sync_status", json(nullptr)),
            success(R"({"pending":0,"failed":0,"deadLetter":0,"lastSyncedAt":null,"lastAttemptAt":null})"));
  {
    auto guard = harness.state().lock();
    // The mark outlives this guard. The inner scope releases the lock before the next call needs
    // it, so that call meets a free but poisoned lock and answers with a failure instead of the
    // counters.
    guard->poison();
  }
  EXPECT_EQ(harness.call("get_sync_status"), failure("poisoned lock: another task failed inside"));
}

}  // namespace
}  // namespace pdv::testing
