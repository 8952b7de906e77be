// The Payer ledger's commands through the dispatcher.

#include <gtest/gtest.h>

#include "commands/command_harness.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

// Walks a payment attempt through the ledger: it is claimed, finished with an outcome and
// completed for its sale, while payer_unsettled shows what is still open between the steps. The
// harness keeps the ledger from call to call, so the order of calls within a test matters, and
// each test starts with a new one. The helper builds the attempt that claim and finish both take,
// PENDING unless told otherwise.
json attempt(std::string id, std::string status = "PENDING") {
  return json{{"id", id},         {"saleId", "sale-1"}, {"scope", "c1:b1:t1"}, {"endpoint", "http://localhost:5000"},
              {"amount", 25.5},   {"paymentType", "DEBIT"}, {"status", status}};
}

TEST(PayerCommands, ClaimFinishCompleteAndTheUnsettledAttempt) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("payer_unsettled"), success("null"));
  EXPECT_EQ(harness.call("payer_claim", json{{"attempt", attempt("a-1")}}), success("true"));
  // Claiming the same id again is no error: it answers false and the attempt below is still the
  // one first stored.
  EXPECT_EQ(harness.call("payer_claim", json{{"attempt", attempt("a-1")}}), success("false"));
  EXPECT_EQ(harness.call("payer_unsettled"),
            success(R"({"id":"a-1","saleId":"sale-1","scope":"c1:b1:t1","endpoint":"http://localhost:5000",)"
                    R"("amount":25.5,"paymentType":"DEBIT","status":"PENDING","authorization":null})"));
  json approved = attempt("a-1", "APPROVED");
  approved["authorization"] = json{{"transactionId", "tx"}, {"authorizationCode", "ac"}};
  // An approval does not settle the attempt. It stays listed, now APPROVED, until payer_complete
  // names its sale and scope.
  EXPECT_EQ(harness.call("payer_finish", json{{"attempt", approved}}), success("null"));
  EXPECT_EQ(json::parse(harness.call("payer_unsettled").value)["status"], "APPROVED");
  EXPECT_EQ(harness.call("payer_complete", json{{"saleId", "sale-1"}, {"scope", "c1:b1:t1"}}), success("null"));
  EXPECT_EQ(harness.call("payer_unsettled"), success("null"));
}

TEST(PayerCommands, Refusals) {
  CommandHarness harness;
  json extra = attempt("a-1");
  extra["note"] = "x";
  auto unknown = harness.call("payer_claim", json{{"attempt", extra}});
  EXPECT_FALSE(unknown.succeeded);
  EXPECT_TRUE(unknown.value.starts_with("invalid args `attempt` for command `payer_claim`: unknown field `note`, "
                                        "expected one of `id`, `saleId`"))
      << unknown.value;
  // Answering true also shows that the refused claim above stored nothing, since a repeated id
  // would answer false. The refusals below need this open attempt.
  ASSERT_EQ(harness.call("payer_claim", json{{"attempt", attempt("a-1")}}), success("true"));
  // A different id is refused with a message instead of false, even for the same sale, while a-1
  // is open.
  EXPECT_EQ(harness.call("payer_claim", json{{"attempt", attempt("a-2")}}),
            failure("Existe pagamento Payer não conciliado neste computador. Retome a venda original."));
  // The attempt is still PENDING, which is not an outcome to finish with.
  EXPECT_EQ(harness.call("payer_finish", json{{"attempt", attempt("a-1")}}), failure("Resultado Payer inválido"));
  // Sale and scope both match a-1, but it was never approved, so completing is refused.
  EXPECT_EQ(harness.call("payer_complete", json{{"saleId", "sale-1"}, {"scope", "c1:b1:t1"}}),
            failure("A venda não corresponde ao pagamento Payer aprovado"));
  EXPECT_EQ(harness.call("payer_complete", json{{"saleId", "sale-1"}}),
            failure("invalid args `scope` for command `payer_complete`: command payer_complete missing required key "
                    "scope"));
}

}  // namespace
}  // namespace pdv::testing
