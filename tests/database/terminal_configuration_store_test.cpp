/*
 * Checks that the terminal configuration row is stored and loaded exactly, and that an unsettled
 * payment attempt limits which fields may change. Tests start their own database, store through
 * the application state and read back through the connection. Where a guard is tested, a row is
 * planted in payer_attempts first, and the configuration is compared before and after the
 * attempted store.
 */
#include <gtest/gtest.h>

#include "database/terminal_configuration.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

// The status goes into both the column and the JSON payload, so the two agree. The scope and
// endpoint repeat the values that bound() sets. A failed ASSERT here leaves this helper but not
// the calling test.
void add_payer_attempt(Connection& db, const std::string& status) {
  const std::string payload = R"({"id":"a1","saleId":"s1","scope":"c:b:t","endpoint":"http://127.0.0.1:8080",)"
                              R"("amount":10.5,"paymentType":"DEBIT","status":")" +
                              status + R"(","authorization":null})";
  ASSERT_TRUE(db.execute("INSERT INTO payer_attempts VALUES ('a1', 's1', ?1, ?2)", status, payload));
}

// Starts from the defaults and sets just the fields tied to the payment attempt, so that a test
// can change one of them at a time.
TerminalConfiguration bound() {
  TerminalConfiguration c = default_terminal_configuration();
  c.company_id = "c";
  c.business_unit_id = "b";
  c.terminal_id = "t";
  c.tef_mode = "PAYER";
  c.tef_endpoint = "http://127.0.0.1:8080";
  return c;
}

TEST(TerminalConfigurationStore, StoresEveryFieldUnchangedWithoutAnUnsettledAttempt) {
  testing::StartedDatabase started;
  TerminalConfiguration c = bound();
  c.api_base_url = "";
  c.printer_mode = "ANYTHING";
  // Neither a negative width nor zero copies is refused or clamped: the store does no range checks
  // on these fields.
  c.printer_width = -5;
  c.print_copies = 0;
  c.touch_mode = false;
  c.company_name = "";
  c.configured_at = "2024-01-01T00:00:00.000Z";
  ASSERT_TRUE(store_terminal_configuration(started.state(), c));
  EXPECT_EQ(*load_terminal_configuration(started.connection()), c);
  // Reading the raw columns shows what a load could hide: false is kept as the integer 0, and an
  // empty name stays an empty string instead of becoming NULL.
  EXPECT_EQ(started.connection().query_value<std::int64_t>("SELECT touch_mode FROM terminal_configuration"), 0);
  EXPECT_EQ(*started.connection().query_value<std::optional<std::string>>(
                "SELECT company_name FROM terminal_configuration"),
            std::optional<std::string>(""));
}

TEST(TerminalConfigurationStore, AnUnsettledPayerAttemptFreezesTheBindingAndTheIntegrator) {
  for (const char* status : {"PENDING", "APPROVED"}) {
    testing::StartedDatabase started;
    ASSERT_TRUE(store_terminal_configuration(started.state(), bound()));
    add_payer_attempt(started.connection(), status);

    struct Case {
      const char* change;
      void (*apply)(TerminalConfiguration&);
      bool allowed;
    };
    // The first four cases touch fields outside the binding and must pass. The rest are refused,
    // even for one trailing slash, one letter in another case, or a value that is removed, so the
    // comparison is exact and nothing is normalised.
    const Case cases[] = {
        {"printerName", [](TerminalConfiguration& c) { c.printer_name = "EPSON"; }, true},
        {"tefToken", [](TerminalConfiguration& c) { c.tef_token = "secret"; }, true},
        {"terminalName", [](TerminalConfiguration& c) { c.terminal_name = "Caixa 2"; }, true},
        {"tefTimeoutSeconds", [](TerminalConfiguration& c) { c.tef_timeout_seconds = 90; }, true},
        {"terminalId", [](TerminalConfiguration& c) { c.terminal_id = "t2"; }, false},
        {"tefEndpoint slash", [](TerminalConfiguration& c) { c.tef_endpoint = "http://127.0.0.1:8080/"; }, false},
        {"tefEndpoint absent", [](TerminalConfiguration& c) { c.tef_endpoint.reset(); }, false},
        {"apiBaseUrl case", [](TerminalConfiguration& c) { c.api_base_url[0] = 'H'; }, false},
        {"companyId empty", [](TerminalConfiguration& c) { c.company_id = ""; }, false},
        {"businessUnitId", [](TerminalConfiguration& c) { c.business_unit_id.reset(); }, false},
        {"tefMode", [](TerminalConfiguration& c) { c.tef_mode = "LOCAL_REST"; }, false},
    };
    for (const auto& c : cases) {
      // Reloading for each case matters because the allowed changes pile up in the row. A refused
      // case must leave that accumulated row as it was, not the one from bound().
      TerminalConfiguration before = *load_terminal_configuration(started.connection());
      TerminalConfiguration next = before;
      c.apply(next);
      auto stored = store_terminal_configuration(started.state(), next);
      if (c.allowed) {
        EXPECT_TRUE(stored) << status << " " << c.change << ": " << stored.error();
        EXPECT_EQ(*load_terminal_configuration(started.connection()), next) << c.change;
      } else {
        ASSERT_FALSE(stored) << status << " " << c.change;
        EXPECT_EQ(stored.error(), kPayerBindingLockedText);
        EXPECT_EQ(*load_terminal_configuration(started.connection()), before) << c.change;
      }
    }
  }
}

// The same kind of change that is refused under PENDING or APPROVED, a new terminal id, goes
// through once the attempt is COMPLETED.
TEST(TerminalConfigurationStore, SettledAttemptsDoNotGuard) {
  testing::StartedDatabase started;
  ASSERT_TRUE(store_terminal_configuration(started.state(), bound()));
  add_payer_attempt(started.connection(), "COMPLETED");
  TerminalConfiguration next = bound();
  next.terminal_id = "other";
  EXPECT_TRUE(store_terminal_configuration(started.state(), next));
}

// Storing must not report success when nothing could be stored.
TEST(TerminalConfigurationStore, AMissingRowFailsTheStore) {
  testing::StartedDatabase started;
  // Storing updates an existing row and does not create one, so with the row gone both the store
  // and the load report the same error.
  ASSERT_TRUE(started.connection().execute("DELETE FROM terminal_configuration"));
  auto stored = store_terminal_configuration(started.state(), default_terminal_configuration());
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Query returned no rows");
  EXPECT_EQ(load_terminal_configuration(started.connection()).error(), "Query returned no rows");
}

}  // namespace
}  // namespace pdv::database
