// The delivery side of the outbox: due and failed lists, outcomes, release
// of held-back events, re-queue.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "database/outbox.hpp"
#include "database/outbox_fixture.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using outbox_testing::insert_row;
using outbox_testing::Row;
using pdv::testing::StartedDatabase;

// Keeps the order of the list, so comparing the ids also checks the sorting.
std::vector<std::string> ids_of(const std::vector<SyncEvent>& events) {
  std::vector<std::string> ids;
  for (const SyncEvent& event : events) ids.push_back(event.event_id);
  return ids;
}

// A column name cannot be bound as a parameter, so it is joined into the SQL, while the id is
// bound. SQL NULL comes back as the text "NULL" so that tests can compare plain strings. An id
// without a row makes value() throw.
std::string column_of(Connection& db, const std::string& id, const std::string& column) {
  return db.query_value<std::optional<std::string>>("SELECT " + column + " FROM sync_events WHERE id = ?1", id)
      .value()
      .value_or("NULL");
}

std::int64_t attempts_of(Connection& db, const std::string& id) {
  return db.query_value<std::int64_t>("SELECT attempts FROM sync_events WHERE id = ?1", id).value();
}

// With 105 rows the upper bound shows: 101, 1000 and the largest integer all give 100. Zero and
// negative limits down to the smallest integer give 1, not an empty list or an error. None of the
// rows has failed, so the failed list stays empty at each limit.
TEST(OutboxDueList, LimitIsClampedIntoOneToAHundred) {
  StartedDatabase started;
  for (int i = 1; i <= 105; ++i) insert_row(started.connection(), Row{.id = "e" + std::to_string(i), .sequence = i});
  struct Case {
    std::int64_t limit;
    std::size_t count;
  };
  const Case cases[] = {{0, 1},   {-5, 1},   {std::numeric_limits<std::int64_t>::min(), 1},
                        {1, 1},   {37, 37},  {100, 100},
                        {101, 100}, {1000, 100}, {std::numeric_limits<std::int64_t>::max(), 100}};
  for (const Case& c : cases) {
    auto due = read_due_sync_events(started.state(), c.limit);
    ASSERT_TRUE(due) << due.error();
    EXPECT_EQ(due->size(), c.count) << c.limit;
    auto failed = read_failed_sync_events(started.state(), c.limit);
    ASSERT_TRUE(failed) << failed.error();
    EXPECT_TRUE(failed->empty());
  }
  // A short list starts from the lowest sequence, so the oldest waiting event goes out first.
  EXPECT_EQ(read_due_sync_events(started.state(), 3).value().front().event_id, "e1");
}

// An event is due when it is outbound, PENDING or FAILED, and its next attempt time is absent or
// reached.
TEST(OutboxDueList, DueOnlyWhenWaitingOutboundAndTimeReached) {
  StartedDatabase started;
  Connection& db = started.connection();
  // Times are compared by whole seconds. At 12:00:00.200 an event set for 12:00:00.999 is already
  // due, so the fraction must not hold it back.
  const std::string later_this_second =
      db.query_value<std::string>("SELECT strftime('%Y-%m-%dT%H:%M:%S.999Z', 'now')").value();
  const std::string hour_ahead = db.query_value<std::string>("SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '+1 hour')").value();
  struct Case {
    Row row;
    bool due;
  };
  // The times cover the forms that may be stored: with T and Z, with a space, and with an offset,
  // where 00:00 at -03:00 means 03:00 UTC. A text that is no date leaves its event out of the list
  // without failing the read.
  const std::vector<Case> cases = {
      {{.id = "pending-null", .status = "PENDING"}, true},
      {{.id = "failed-null", .status = "FAILED"}, true},
      {{.id = "failed-past", .status = "FAILED", .next_attempt_at = "2020-01-01T00:00:00.000Z"}, true},
      {{.id = "failed-space-form", .status = "FAILED", .next_attempt_at = "2020-01-01 00:00:00"}, true},
      {{.id = "failed-offset", .status = "FAILED", .next_attempt_at = "2020-01-01T00:00:00-03:00"}, true},
      {{.id = "later-this-second", .status = "FAILED", .next_attempt_at = later_this_second}, true},
      {{.id = "hour-ahead", .status = "FAILED", .next_attempt_at = hour_ahead}, false},
      {{.id = "parked", .status = "FAILED", .next_attempt_at = "9999-12-31T23:59:59.999Z"}, false},
      {{.id = "not-a-date", .status = "PENDING", .next_attempt_at = "amanhã"}, false},
      {{.id = "synced", .status = "SYNCED"}, false},
      {{.id = "dead", .status = "DEAD_LETTER"}, false},
      {{.id = "processing", .status = "PROCESSING"}, false},
      {{.id = "inbound", .status = "PENDING", .direction = "INBOUND"}, false},
  };
  std::vector<std::string> expected;
  std::int64_t sequence = 0;
  // Taken by value because the table is const and the sequence is filled in here. Numbering the
  // rows in table order makes the expected ids come out in list order.
  for (Case c : cases) {
    c.row.sequence = ++sequence;
    insert_row(db, c.row);
    if (c.due) expected.push_back(c.row.id);
  }
  auto due = read_due_sync_events(started.state(), 100);
  ASSERT_TRUE(due) << due.error();
  EXPECT_EQ(ids_of(*due), expected);
}

// Sorted by descending sequence, 4, 2, 1, the reverse of the due list. The next attempt time plays
// no part, so the parked f1 and the unreadable time of f4 both appear. The pending p3 and the
// inbound in5 stay out.
TEST(OutboxFailedList, FailedAndDeadLetteredNewestFirstWhateverTheirTime) {
  StartedDatabase started;
  Connection& db = started.connection();
  insert_row(db, {.id = "f1", .sequence = 1, .status = "FAILED", .next_attempt_at = "9999-12-31T23:59:59.999Z"});
  insert_row(db, {.id = "d2", .sequence = 2, .status = "DEAD_LETTER"});
  insert_row(db, {.id = "p3", .sequence = 3, .status = "PENDING"});
  insert_row(db, {.id = "f4", .sequence = 4, .status = "FAILED", .next_attempt_at = "amanhã"});
  insert_row(db, {.id = "in5", .sequence = 5, .status = "FAILED", .direction = "INBOUND"});
  auto failed = read_failed_sync_events(started.state(), 10);
  ASSERT_TRUE(failed) << failed.error();
  EXPECT_EQ(ids_of(*failed), (std::vector<std::string>{"f4", "d2", "f1"}));
}

TEST(OutboxLists, RowMapping) {
  StartedDatabase started;
  Connection& db = started.connection();
  // A payload that does not parse becomes JSON null, and the event stays in the list.
  insert_row(db, {.id = "bad", .sequence = 1, .payload_json = "{not json"});
  insert_row(db, {.id = "good", .sequence = 2, .conflict_code = "X", .payload_json = R"({"b":2,"a":[1.5]})",
                  .last_error = "boom"});
  auto due = read_due_sync_events(started.state(), 10);
  ASSERT_TRUE(due) << due.error();
  ASSERT_EQ(due->size(), 2u);
  EXPECT_TRUE((*due)[0].payload.is_null());
  const SyncEvent& good = (*due)[1];
  // The stored text has b before a. The parsed payload sorts its keys, so the original order is
  // not kept.
  EXPECT_EQ(good.payload.dump(), R"({"a":[1.5],"b":2})");
  EXPECT_EQ(good.aggregate_id, "agg-good");
  EXPECT_EQ(good.idempotency_key, "key-good");
  EXPECT_EQ(good.sequence, 2);
  EXPECT_EQ(good.attempts, 0);
  EXPECT_EQ(good.last_error, "boom");
  EXPECT_EQ(good.conflict_code, "X");
  EXPECT_EQ(good.next_attempt_at, std::nullopt);
  EXPECT_EQ(good.last_attempt_at, std::nullopt);

  // One row that cannot be mapped fails the whole list.
  ASSERT_TRUE(db.execute("UPDATE sync_events SET user_id = NULL WHERE id = 'good'"));
  // The index counts from zero over the selected columns, so user_id is the tenth. Adding or
  // moving a column in that query changes this text.
  auto broken = read_due_sync_events(started.state(), 10);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Invalid column type Null at index: 9, name: user_id");
}

// The outcome must match in case and spacing: "applied" and " APPLIED" count as failures, as does
// an unknown or empty text. A rejected event is final too, so it frees the events behind it just
// as an applied one does.
TEST(OutboxOutcome, StatusMapsByExactTextAndOnlyFinalOnesRelease) {
  struct Case {
    const char* outcome;
    const char* stored;
    bool releases;
  };
  const Case cases[] = {
      {"APPLIED", "SYNCED", true},    {"DUPLICATE", "SYNCED", true}, {"REJECTED", "DEAD_LETTER", true},
      {"applied", "FAILED", false},   {"Rejected", "FAILED", false}, {" APPLIED", "FAILED", false},
      {"DUPLICATE ", "FAILED", false}, {"", "FAILED", false},       {"CONFLICT", "FAILED", false},
  };
  for (const Case& c : cases) {
    // A new database for each case, since a release by one outcome would otherwise still show in
    // the next.
    StartedDatabase started;
    Connection& db = started.connection();
    insert_row(db, {.id = "e5", .sequence = 5, .status = "PENDING"});
    insert_row(db, {.id = "e6", .sequence = 6, .status = "FAILED", .next_attempt_at = "9999-12-31T23:59:59.999Z",
                    .conflict_code = "OUT_OF_ORDER"});
    auto recorded = record_sync_outcome(started.state(), {.event_id = "e5", .status = c.outcome});
    ASSERT_TRUE(recorded) << recorded.error();
    EXPECT_EQ(column_of(db, "e5", "status"), c.stored) << c.outcome;
    // An attempt is counted whatever the outcome, including one that is not recognised.
    EXPECT_EQ(attempts_of(db, "e5"), 1);
    EXPECT_NE(column_of(db, "e5", "last_attempt_at"), "NULL");
    // Only SYNCED sets synced_at. REJECTED releases later events but leaves it NULL.
    EXPECT_EQ(column_of(db, "e5", "synced_at") != "NULL", std::string(c.stored) == "SYNCED") << c.outcome;
    EXPECT_EQ(column_of(db, "e6", "status"), c.releases ? "PENDING" : "FAILED") << c.outcome;
  }
}

// Rows left alone differ from the released e6 in what matters: e3 comes before e5, e8 has its code
// in lower case, e9 is already dead-lettered and e10 has another code. The device does not matter,
// so e7 is released although it belongs to d2.
TEST(OutboxOutcome, ReleaseFreesOnlyLaterOutOfOrderFailures) {
  StartedDatabase started;
  Connection& db = started.connection();
  // A time this far ahead keeps an event out of the due list until something clears it, so a
  // release has to reset next_attempt_at as well as the status.
  const std::string parked = "9999-12-31T23:59:59.999Z";
  insert_row(db, {.id = "e3", .sequence = 3, .status = "FAILED", .next_attempt_at = parked, .conflict_code = "OUT_OF_ORDER"});
  insert_row(db, {.id = "e5", .sequence = 5, .status = "FAILED"});
  insert_row(db, {.id = "e6", .sequence = 6, .status = "FAILED", .next_attempt_at = parked, .conflict_code = "OUT_OF_ORDER",
                  .last_error = "held back"});
  insert_row(db, {.id = "e7", .sequence = 7, .status = "FAILED", .next_attempt_at = parked, .conflict_code = "OUT_OF_ORDER",
                  .device_id = "d2"});
  insert_row(db, {.id = "e8", .sequence = 8, .status = "FAILED", .next_attempt_at = parked, .conflict_code = "out_of_order"});
  insert_row(db, {.id = "e9", .sequence = 9, .status = "DEAD_LETTER", .next_attempt_at = parked,
                  .conflict_code = "OUT_OF_ORDER"});
  insert_row(db, {.id = "e10", .sequence = 10, .status = "FAILED", .next_attempt_at = parked, .conflict_code = "OTHER"});

  ASSERT_TRUE(record_sync_outcome(started.state(), {.event_id = "e5", .status = "REJECTED"}));

  EXPECT_EQ(column_of(db, "e5", "status"), "DEAD_LETTER");
  for (const char* released : {"e6", "e7"}) {
    EXPECT_EQ(column_of(db, released, "status"), "PENDING") << released;
    EXPECT_EQ(column_of(db, released, "next_attempt_at"), "NULL") << released;
    // A release changes the status and the next attempt time only. The conflict code and last
    // error stay, and no attempt is counted, because nothing was sent.
    EXPECT_EQ(column_of(db, released, "conflict_code"), "OUT_OF_ORDER") << released;
    EXPECT_EQ(attempts_of(db, released), 0) << released;
  }
  EXPECT_EQ(column_of(db, "e6", "last_error"), "held back");
  EXPECT_EQ(column_of(db, "e3", "status"), "FAILED");
  EXPECT_EQ(column_of(db, "e8", "status"), "FAILED");
  EXPECT_EQ(column_of(db, "e9", "status"), "DEAD_LETTER");
  EXPECT_EQ(column_of(db, "e10", "status"), "FAILED");
  // Released events are due at once, in sequence order.
  EXPECT_EQ(ids_of(read_due_sync_events(started.state(), 10).value()), (std::vector<std::string>{"e6", "e7"}));
}

TEST(OutboxOutcome, OutcomeAndReleaseStandOrFallTogether) {
  StartedDatabase started;
  Connection& db = started.connection();
  insert_row(db, {.id = "e5", .sequence = 5, .status = "PENDING"});
  insert_row(db, {.id = "e6", .sequence = 6, .status = "FAILED", .conflict_code = "OUT_OF_ORDER"});
  // The trigger refuses only a change from FAILED to PENDING, which is the release of e6. The
  // update of e5 goes from PENDING to SYNCED and passes, so the failure strikes after the outcome
  // is written. Without one transaction around both steps, e5 would stay SYNCED with e6 still held
  // back. A TEMP trigger exists only on its own connection, so this must be the one the state
  // uses.
  ASSERT_TRUE(db.execute_batch(
      "CREATE TEMP TRIGGER refuse_release BEFORE UPDATE OF status ON sync_events"
      " WHEN OLD.status = 'FAILED' AND NEW.status = 'PENDING' BEGIN SELECT RAISE(ABORT, 'release refused'); END;"));
  auto recorded = record_sync_outcome(started.state(), {.event_id = "e5", .status = "APPLIED"});
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.error(), "release refused");
  // Nothing of the outcome stays behind for the event whose release failed.
  EXPECT_EQ(column_of(db, "e5", "status"), "PENDING");
  EXPECT_EQ(attempts_of(db, "e5"), 0);
  EXPECT_EQ(column_of(db, "e5", "synced_at"), "NULL");
  EXPECT_EQ(column_of(db, "e6", "status"), "FAILED");
}

TEST(OutboxOutcome, ValuesReplaceAndAbsentOnesClear) {
  StartedDatabase started;
  Connection& db = started.connection();
  insert_row(db, {.id = "e1", .sequence = 1});
  // The next attempt time and the server result are stored as given, even when they are no date
  // and no JSON.
  ASSERT_TRUE(record_sync_outcome(started.state(), {.event_id = "e1",
                                                    .status = "CONFLICT",
                                                    .error = "falhou",
                                                    .conflict_code = "OUT_OF_ORDER",
                                                    .next_attempt_at = "não é data",
                                                    .result_json = "{not parsed"}));
  EXPECT_EQ(column_of(db, "e1", "status"), "FAILED");
  EXPECT_EQ(column_of(db, "e1", "last_error"), "falhou");
  EXPECT_EQ(column_of(db, "e1", "conflict_code"), "OUT_OF_ORDER");
  EXPECT_EQ(column_of(db, "e1", "next_attempt_at"), "não é data");
  EXPECT_EQ(column_of(db, "e1", "server_result_json"), "{not parsed");

  // The fields left out here are absent values, and each clears its column instead of keeping what
  // the previous outcome wrote.
  ASSERT_TRUE(record_sync_outcome(started.state(), {.event_id = "e1", .status = "APPLIED"}));
  for (const char* column : {"last_error", "conflict_code", "next_attempt_at", "server_result_json"}) {
    EXPECT_EQ(column_of(db, "e1", column), "NULL") << column;
  }
  EXPECT_EQ(attempts_of(db, "e1"), 2);

  // Another APPLIED counts again and moves synced_at; a failure afterwards keeps it.
  ASSERT_TRUE(db.execute("UPDATE sync_events SET synced_at = '2000-01-01 00:00:00' WHERE id = 'e1'"));
  ASSERT_TRUE(record_sync_outcome(started.state(), {.event_id = "e1", .status = "APPLIED"}));
  EXPECT_EQ(attempts_of(db, "e1"), 3);
  const std::string synced_at = column_of(db, "e1", "synced_at");
  EXPECT_NE(synced_at, "2000-01-01 00:00:00");
  // RETRY is not a known outcome, so the event becomes FAILED again, yet the time of its last
  // success remains.
  ASSERT_TRUE(record_sync_outcome(started.state(), {.event_id = "e1", .status = "RETRY"}));
  EXPECT_EQ(column_of(db, "e1", "status"), "FAILED");
  EXPECT_EQ(column_of(db, "e1", "synced_at"), synced_at);
}

// Both calls report success for an id without a row. With no event there is no sequence to release
// from, so e6 stays held back even though the outcome was APPLIED.
TEST(OutboxOutcome, UnknownEventChangesNothing) {
  StartedDatabase started;
  Connection& db = started.connection();
  insert_row(db, {.id = "e6", .sequence = 6, .status = "FAILED", .conflict_code = "OUT_OF_ORDER"});
  EXPECT_TRUE(record_sync_outcome(started.state(), {.event_id = "missing", .status = "APPLIED"}));
  EXPECT_TRUE(requeue_sync_event(started.state(), "missing"));
  EXPECT_EQ(column_of(db, "e6", "status"), "FAILED");
  EXPECT_EQ(attempts_of(db, "e6"), 0);
}

// A requeue resets failed and dead-lettered events and leaves other states untouched. PENDING
// reads the same before and after, so the other columns show that the row was really left alone.
TEST(OutboxRequeue, OnlyFailedOrDeadLetteredGoBack) {
  struct Case {
    const char* status;
    const char* after;
  };
  const Case cases[] = {{"FAILED", "PENDING"},  {"DEAD_LETTER", "PENDING"}, {"PENDING", "PENDING"},
                        {"SYNCED", "SYNCED"}, {"PROCESSING", "PROCESSING"}};
  for (const Case& c : cases) {
    StartedDatabase started;
    Connection& db = started.connection();
    insert_row(db, {.id = "e1", .sequence = 1, .status = c.status, .next_attempt_at = "9999-12-31T23:59:59.999Z",
                    .conflict_code = "OUT_OF_ORDER", .last_error = "erro"});
    // Sets a history that the requeue must keep: the 4 attempts and the last attempt time survive,
    // while the error, the conflict code and the next attempt time are cleared.
    ASSERT_TRUE(db.execute("UPDATE sync_events SET attempts = 4, last_attempt_at = '2024-01-01 00:00:00'"));
    ASSERT_TRUE(requeue_sync_event(started.state(), "e1"));
    EXPECT_EQ(column_of(db, "e1", "status"), c.after) << c.status;
    const bool moved = std::string(c.status) == "FAILED" || std::string(c.status) == "DEAD_LETTER";
    EXPECT_EQ(column_of(db, "e1", "next_attempt_at"), moved ? "NULL" : "9999-12-31T23:59:59.999Z") << c.status;
    EXPECT_EQ(column_of(db, "e1", "last_error"), moved ? "NULL" : "erro") << c.status;
    EXPECT_EQ(column_of(db, "e1", "conflict_code"), moved ? "NULL" : "OUT_OF_ORDER") << c.status;
    EXPECT_EQ(attempts_of(db, "e1"), 4);
    EXPECT_EQ(column_of(db, "e1", "last_attempt_at"), "2024-01-01 00:00:00");
    if (moved) {
      // The cleared time makes the event due immediately, although it had been parked until 9999.
      EXPECT_EQ(read_due_sync_events(started.state(), 1).value().size(), 1u) << c.status;
    }
  }
}

// A poisoned lock must stop reads as well as writes, and its text must reach the caller unchanged.
// Event "e" does not exist, which outcome and requeue would otherwise accept as success, so the
// errors here can only come from the lock.
TEST(OutboxLocking, PoisonedLockStopsEveryOperation) {
  StartedDatabase started;
  {
    auto guard = started.state().lock();
    ASSERT_TRUE(guard);
    // Has the same effect on later lockers as an exception thrown while the guard is held, without
    // needing to throw one.
    guard->poison();
  }
  const std::string poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(read_due_sync_events(started.state(), 1).error(), poisoned);
  EXPECT_EQ(read_failed_sync_events(started.state(), 1).error(), poisoned);
  EXPECT_EQ(record_sync_outcome(started.state(), {.event_id = "e", .status = "APPLIED"}).error(), poisoned);
  EXPECT_EQ(requeue_sync_event(started.state(), "e").error(), poisoned);
  EXPECT_EQ(read_sync_status(started.state()).error(), poisoned);
  EXPECT_EQ(insert_sync_event(started.state(), outbox_testing::make_event("e", ""), std::nullopt).error(), poisoned);
}

}  // namespace
}  // namespace pdv::database
