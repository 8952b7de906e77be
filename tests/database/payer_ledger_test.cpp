// The ledger of Payer attempts on a real started database: one unsettled
// attempt at most, exact repeats answered false, and the finish and complete
// state tables.

#include "database/payer_ledger.hpp"

#include <gtest/gtest.h>

#include "database/app_state.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

// The order that most tests claim. Calling it again gives an equal attempt, which is how exact
// repeats are made.
PayerAttempt pending(std::string id = "pay-1", std::string sale = "sale-1") {
  return PayerAttempt{std::move(id), std::move(sale), "c1:u1:t1", "http://localhost:6060/", 10.0, "DEBIT",
                      "PENDING", std::nullopt};
}

// Works on its own copy and checks nothing, so it can also build combinations that the ledger must
// refuse, such as APPROVED without an authorization.
PayerAttempt with_status(PayerAttempt attempt, std::string status, bool authorized = false) {
  attempt.status = std::move(status);
  if (authorized) attempt.authorization = PayerAuthorization{"tx-9", "AUTH42", "12345678000199", std::nullopt};
  return attempt;
}

// The status is stored twice, in its own column and inside the JSON payload. Both are read so that
// tests can see that they move together.
struct Row {
  std::string status;
  std::string payload;
};

// Rows come back in rowid order, which lets a test compare two snapshots position by position.
std::vector<Row> rows(testing::StartedDatabase& database) {
  auto all = database.connection().query_all(
      "SELECT status, payload_json FROM payer_attempts ORDER BY rowid", [](const Statement& row) -> std::expected<Row, std::string> {
        auto status = row.get<std::string>(0);
        auto payload = row.get<std::string>(1);
        if (!status || !payload) return std::unexpected(std::string("bad row"));
        return Row{*status, *payload};
      });
  // EXPECT is used because ASSERT needs a function that returns void. A failed query therefore
  // marks the test as failed and goes on with an empty list.
  EXPECT_TRUE(all) << all.error();
  return all ? *all : std::vector<Row>{};
}

// The outer result tells whether the read worked and the inner optional whether anything is
// unsettled. An empty ledger is a success with no attempt, not an error.
std::optional<PayerAttempt> unsettled(testing::StartedDatabase& database) {
  auto read = read_unsettled_payer_attempt(database.state());
  EXPECT_TRUE(read) << read.error();
  return read ? *read : std::nullopt;
}

// Any successful result becomes "success", so for a claim this does not tell true from false.
// Tests that care about the answer compare the result directly.
std::string error_of(const auto& result) { return result ? std::string("success") : result.error(); }

TEST(PayerLedger, ClaimStoresOnceAndAnswersFalseForAnExactRepeat) {
  testing::StartedDatabase database;
  EXPECT_EQ(unsettled(database), std::optional<PayerAttempt>());
  // True means that this call stored the attempt; false means that the same order was there
  // already.
  EXPECT_EQ(claim_payer_attempt(database.state(), pending()), true);
  EXPECT_EQ(claim_payer_attempt(database.state(), pending()), false);
  auto same_amount_as_integer = pending();
  same_amount_as_integer.amount = 10;  // 10 and 10.0 are the same value
  EXPECT_EQ(claim_payer_attempt(database.state(), same_amount_as_integer), false);

  const auto stored = rows(database);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "PENDING");
  // The payload is exactly the writer's output, so a change to the writer also changes what is
  // stored.
  EXPECT_EQ(stored[0].payload, payer_attempt_to_json(pending()));
  EXPECT_EQ(unsettled(database), std::optional<PayerAttempt>(pending()));
}

TEST(PayerLedger, ClaimOfAStoredIdForAnotherOrderIsRefused) {
  testing::StartedDatabase database;
  // This only checks that the call succeeded: a result holding false would pass as well.
  ASSERT_TRUE(claim_payer_attempt(database.state(), pending()));
  auto other_amount = pending();
  other_amount.amount = 10.01;
  auto other_endpoint = pending();
  // Endpoints are compared as text, even when they lead to the same place.
  other_endpoint.endpoint = "http://localhost:6060";  // only the trailing slash differs
  auto other_sale = pending("pay-1", "sale-2");
  auto other_scope = pending();
  other_scope.scope = "c1:u1:t2";
  auto other_type = pending();
  other_type.payment_type = "CREDIT";
  // The stored attempt is also still unsettled, yet the answer is that the id is taken. The id is
  // therefore looked up before the rule of one unsettled attempt is applied.
  for (const auto& attempt : {other_amount, other_endpoint, other_sale, other_scope, other_type})
    EXPECT_EQ(error_of(claim_payer_attempt(database.state(), attempt)), kPayerIdTakenText);
  EXPECT_EQ(rows(database).size(), 1u);
}

TEST(PayerLedger, SecondAttemptIsRefusedWhileOneIsUnsettled) {
  testing::StartedDatabase database;
  ASSERT_TRUE(claim_payer_attempt(database.state(), pending("pay-1")));
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), pending("pay-2"))), kPayerUnsettledExistsText);
  // Approval does not settle an attempt. It goes on blocking new claims until it is completed, so
  // that an approved payment is not left behind without its sale.
  ASSERT_TRUE(finish_payer_attempt(database.state(), with_status(pending("pay-1"), "APPROVED", true)));
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), pending("pay-2"))), kPayerUnsettledExistsText);
  EXPECT_EQ(rows(database).size(), 1u);

  // Completion is what frees the ledger, and the same pay-2 is now accepted.
  ASSERT_TRUE(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1"));
  EXPECT_EQ(claim_payer_attempt(database.state(), pending("pay-2")), true);
}

TEST(PayerLedger, ClaimChecksTheAttemptFirst) {
  testing::StartedDatabase database;
  // Here the status is wrong for a claim and the authorization is missing. The second is reported,
  // so general validation runs before the claim's own rule.
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), with_status(pending(), "APPROVED"))),
            kPayerAuthorizationMissingText);
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), with_status(pending(), "APPROVED", true))),
            kPayerClaimNotPendingText);
  // The right status is not enough: a new claim may not bring an authorization with it.
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), with_status(pending(), "PENDING", true))),
            kPayerClaimNotPendingText);
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), with_status(pending(), "REJECTED"))),
            kPayerClaimNotPendingText);
  // Pending and otherwise valid, so only the endpoint check can refuse it. None of these refusals
  // may leave a row.
  auto remote = pending();
  remote.endpoint = "http://192.168.0.5:6060";
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), remote)),
            "Por segurança, o integrador TEF deve estar neste computador");
  EXPECT_TRUE(rows(database).empty());
}

TEST(PayerLedger, RepeatOfASettledAttemptAnswersFalseAndReopensNothing) {
  testing::StartedDatabase database;
  ASSERT_TRUE(claim_payer_attempt(database.state(), pending()));
  ASSERT_TRUE(finish_payer_attempt(database.state(), with_status(pending(), "REJECTED")));
  // The repeat says PENDING while the stored row says REJECTED, and still it counts as the same
  // order. The comparison must therefore leave the status out, and the answer false must not put
  // the row back to pending.
  EXPECT_EQ(claim_payer_attempt(database.state(), pending()), false);
  const auto stored = rows(database);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "REJECTED");
}

TEST(PayerLedger, OtherInsertFailuresKeepTheirOwnText) {
  testing::StartedDatabase database;
  // Makes every insert fail for a reason that has nothing to do with ids or unsettled attempts, to
  // show that such an error is passed on unchanged. A temporary trigger exists only on the
  // connection that created it, so this works because the claim uses that same connection.
  ASSERT_TRUE(database.connection().execute_batch(
      "CREATE TEMP TRIGGER refuse_payer BEFORE INSERT ON main.payer_attempts "
      "BEGIN SELECT RAISE(ABORT, 'disco indisponível'); END;"));
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), pending())), "disco indisponível");
}

TEST(PayerLedger, FinishStateTable) {
  struct Case {
    const char* name;
    std::function<void(AppState&)> before;  // what the ledger holds
    PayerAttempt result;
    std::string expected;  // "success" or the message
  };
  // Returns the preparation step as a function, to be run later on the database of the case. The
  // attempt is captured by copy because the parameter is gone by then.
  auto claim = [](PayerAttempt attempt) {
    return [attempt](AppState& state) { ASSERT_TRUE(claim_payer_attempt(state, attempt)); };
  };
  // Goes one step further and records a verdict, for the cases about finishing twice.
  auto claim_then = [](PayerAttempt attempt, PayerAttempt verdict) {
    return [attempt, verdict](AppState& state) {
      ASSERT_TRUE(claim_payer_attempt(state, attempt));
      ASSERT_TRUE(finish_payer_attempt(state, verdict));
    };
  };
  auto moved = pending();
  moved.amount = 10.5;
  auto other_endpoint = pending();
  other_endpoint.endpoint = "http://localhost:6060";
  // Finishing accepts APPROVED, REJECTED and ABORTED as results. A second finish depends on the
  // first: after a rejection or an abort nothing is open and there is no order, whereas an
  // approved attempt is still unsettled and so gives a mismatch. Id, amount and endpoint text must
  // equal those of the claimed order.
  const Case cases[] = {
      {"approved", claim(pending()), with_status(pending(), "APPROVED", true), "success"},
      {"rejected", claim(pending()), with_status(pending(), "REJECTED"), "success"},
      {"aborted", claim(pending()), with_status(pending(), "ABORTED"), "success"},
      {"rejected with authorization", claim(pending()), with_status(pending(), "REJECTED", true), "success"},
      {"pending", claim(pending()), pending(), std::string(kPayerResultInvalidText)},
      {"completed", claim(pending()), with_status(pending(), "COMPLETED"), std::string(kPayerResultInvalidText)},
      {"nothing open", [](AppState&) {}, with_status(pending(), "REJECTED"), std::string(kPayerNoOrderText)},
      {"after rejected", claim_then(pending(), with_status(pending(), "REJECTED")),
       with_status(pending(), "ABORTED"), std::string(kPayerNoOrderText)},
      {"after aborted", claim_then(pending(), with_status(pending(), "ABORTED")),
       with_status(pending(), "ABORTED"), std::string(kPayerNoOrderText)},
      {"after approved", claim_then(pending(), with_status(pending(), "APPROVED", true)),
       with_status(pending(), "REJECTED"), std::string(kPayerResultMismatchText)},
      {"other id", claim(pending()), with_status(pending("pay-9"), "REJECTED"), std::string(kPayerResultMismatchText)},
      {"other amount", claim(pending()), with_status(moved, "REJECTED"), std::string(kPayerResultMismatchText)},
      {"other endpoint text", claim(pending()), with_status(other_endpoint, "REJECTED"),
       std::string(kPayerResultMismatchText)},
      {"approved without authorization", claim(pending()), with_status(pending(), "APPROVED"),
       std::string(kPayerAuthorizationMissingText)},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // A new database for each case, since a leftover unsettled attempt would block the next claim.
    testing::StartedDatabase database;
    test_case.before(database.state());
    // Taken after the preparation, so that a refused finish can be shown to have changed nothing.
    const auto before = rows(database);
    EXPECT_EQ(error_of(finish_payer_attempt(database.state(), test_case.result)), test_case.expected);
    const auto after = rows(database);
    if (test_case.expected == "success") {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0].status, test_case.result.status);
      // The whole payload is replaced by the result, including any authorization, and agrees with
      // the status column.
      EXPECT_EQ(after[0].payload, payer_attempt_to_json(test_case.result));
    } else {
      // For the case with nothing open both lists are empty, which also shows that finishing does
      // not insert a row.
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].payload, before[i].payload);
    }
  }
}

TEST(PayerLedger, ApprovedAttemptIsHandedOutWithItsAuthorization) {
  testing::StartedDatabase database;
  ASSERT_TRUE(claim_payer_attempt(database.state(), pending()));
  const auto approved = with_status(pending(), "APPROVED", true);
  ASSERT_TRUE(finish_payer_attempt(database.state(), approved));
  // The authorization survives storage, so an approved payment can be picked up again by reading
  // the ledger.
  EXPECT_EQ(unsettled(database), std::optional<PayerAttempt>(approved));
}

TEST(PayerLedger, CompleteStateTable) {
  {
    testing::StartedDatabase database;  // nothing unsettled: nothing to do
    EXPECT_TRUE(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1"));
    EXPECT_TRUE(rows(database).empty());
  }
  {
    testing::StartedDatabase database;
    ASSERT_TRUE(claim_payer_attempt(database.state(), pending()));
    // Sale and scope match here, but a pending attempt cannot be completed. It is refused with the
    // same text as a wrong sale.
    EXPECT_EQ(error_of(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1")), kPayerSaleMismatchText);
    ASSERT_TRUE(finish_payer_attempt(database.state(), with_status(pending(), "APPROVED", true)));
    EXPECT_EQ(error_of(complete_payer_attempt(database.state(), "sale-2", "c1:u1:t1")), kPayerSaleMismatchText);
    EXPECT_EQ(error_of(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t2")), kPayerSaleMismatchText);
    // The scope is compared exactly; one trailing space is enough to refuse it.
    EXPECT_EQ(error_of(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1 ")), kPayerSaleMismatchText);
    ASSERT_TRUE(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1"));
    const auto stored = rows(database);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, "COMPLETED");
    // Completion changes only the status inside the payload and keeps the authorization of the
    // approval.
    EXPECT_EQ(stored[0].payload, payer_attempt_to_json(with_status(pending(), "COMPLETED", true)));
    EXPECT_TRUE(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1"));  // again: nothing unsettled
    EXPECT_EQ(unsettled(database), std::optional<PayerAttempt>());
  }
}

TEST(PayerLedger, DamagedStoredPayloadIsReportedWithTheReadersMessage) {
  testing::StartedDatabase database;
  // Inserted directly because a claim would not produce this payload. The columns are valid, so
  // the row is found as unsettled and the trouble appears only when its JSON is decoded.
  ASSERT_TRUE(database.connection().execute(
      "INSERT INTO payer_attempts(id,sale_id,status,payload_json) VALUES ('pay-1','sale-1','PENDING',?1)",
      std::string(R"({"id":"pay-1","saleId":"sale-1","extra":1})")));
  // Column 39 is the closing quote of "extra", which starts at column 33. The fields that are also
  // missing are not mentioned, since the unknown key is met first.
  const std::string message =
      "unknown field `extra`, expected one of `id`, `saleId`, `scope`, `endpoint`, `amount`, `paymentType`, "
      "`status`, `authorization` at line 1 column 39";
  EXPECT_EQ(error_of(read_unsettled_payer_attempt(database.state())), message);
  // The variant that takes a connection gives the same message as the one that takes the state.
  EXPECT_EQ(error_of(load_unsettled_payer_attempt(database.connection())), message);
  EXPECT_EQ(error_of(finish_payer_attempt(database.state(), with_status(pending(), "REJECTED"))), message);
  EXPECT_EQ(error_of(complete_payer_attempt(database.state(), "sale-1", "c1:u1:t1")), message);
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), pending())), message);  // same id: decoded to compare
}

TEST(PayerLedger, PoisonedLockIsReported) {
  testing::StartedDatabase database;
  {
    // The inner block ends the guard's life before the calls below ask for the lock. The poisoned
    // mark outlasts the guard.
    auto guard = database.state().lock();
    ASSERT_TRUE(guard);
    guard->poison();
  }
  EXPECT_EQ(error_of(read_unsettled_payer_attempt(database.state())), kPoisonedLockText);
  EXPECT_EQ(error_of(claim_payer_attempt(database.state(), pending())), kPoisonedLockText);
  // A pending attempt is not an acceptable result, yet the lock's message comes back, so the lock
  // is checked before that rule.
  EXPECT_EQ(error_of(finish_payer_attempt(database.state(), pending())), kPoisonedLockText);
  // With a working lock this call would succeed, because the ledger is empty. The poisoned state
  // must not be mistaken for having nothing to do.
  EXPECT_EQ(error_of(complete_payer_attempt(database.state(), "s", "c")), kPoisonedLockText);
}

}  // namespace
}  // namespace pdv::database
