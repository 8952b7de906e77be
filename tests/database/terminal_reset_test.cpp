// Resetting a terminal as new: the checks and their order, the archive, the
// wipe and what is kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/outbox.hpp"
#include "database/outbox_fixture.hpp"
#include "database/payer_ledger.hpp"
#include "database/snapshot_fixture.hpp"
#include "database/sync_snapshot.hpp"
#include "database/terminal_configuration.hpp"
#include "database/terminal_reset.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using pdv::testing::FakeClock;
using pdv::testing::StartedDatabase;
using snapshot_testing::store_sync_snapshot;

// Calling value() throws if the identity row is missing, so this helper needs a database that
// still has one.
std::string device_id_of(Connection& db) {
  return db.query_value<std::string>("SELECT device_id FROM device_identity").value();
}

// Builds the expected text apart from the code under test: an id ending in "abcdef" gives
// "RESETAR-ABCDEF". The id must have at least six bytes, or substr throws.
std::string confirmation_for(Connection& db) {
  const std::string id = device_id_of(db);
  std::string tail = id.substr(id.size() - 6);
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "RESETAR-" + tail;
}

// Writes the status to the column and the payload alike and derives the sale id from the attempt
// id, so several attempts can sit in one database.
void insert_payer_attempt(Connection& db, const std::string& id, const std::string& status) {
  const std::string payload = R"({"id":")" + id + R"(","saleId":"s-)" + id +
                              R"(","scope":"sale","endpoint":"http://127.0.0.1:9000","amount":10.5,)"
                              R"("paymentType":"DEBIT","status":")" + status + R"(","authorization":null})";
  auto inserted = db.execute("INSERT INTO payer_attempts(id, sale_id, status, payload_json) VALUES (?1, ?2, ?3, ?4)",
                             id, "s-" + id, status, payload);
  ASSERT_TRUE(inserted) << inserted.error();
}

// Fills the seven binding fields that a reset clears, and also the printer mode and name, which it
// keeps, so both effects can be seen on the same row.
void bind_terminal(Connection& db) {
  ASSERT_TRUE(db.execute(
      "UPDATE terminal_configuration SET company_id = 'c1', company_name = 'Loja', business_unit_id = 'u1',"
      " business_unit_name = 'Centro', terminal_id = 'term-1', terminal_name = 'Caixa 1',"
      " configured_at = '2024-01-01T00:00:00Z', printer_mode = 'SYSTEM', printer_name = 'Térmica'"
      " WHERE singleton = 1"));
}

// Every row of the tables a reset must leave alone, as text.
std::string kept_rows(Connection& db) {
  // In SQLite, joining NULL to text gives NULL, so the nullable columns go through COALESCE;
  // otherwise one NULL would blank out its whole row. The binding columns of
  // terminal_configuration are left out because a reset does change them.
  auto rows = db.query_all(
      "SELECT device_id || installation_id || created_at FROM device_identity"
      " UNION ALL SELECT counter_key || attempts || COALESCE(blocked_until, '') FROM local_security_counters"
      " UNION ALL SELECT id || status FROM payer_attempts"
      " UNION ALL SELECT api_base_url || touch_mode || auto_fullscreen || simulator_mode || update_channel ||"
      "   printer_mode || COALESCE(printer_name, '') || printer_width || tef_mode FROM terminal_configuration",
      [](const Statement& row) { return row.get<std::string>(0); });
  EXPECT_TRUE(rows) << rows.error();
  std::string joined;
  // After a failed query this loops over an empty list, so the failure is reported by the EXPECT
  // above and the helper still returns.
  for (const auto& row : rows.value_or(std::vector<std::string>{})) joined += row + "\n";
  return joined;
}

// A table name cannot be a bound parameter in SQLite, so it is joined into the text; callers pass
// fixed names.
std::int64_t count_of(Connection& db, const std::string& table) {
  return db.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table).value();
}

// What a refused reset must leave as it was.
std::string state_of(Connection& db) {
  // Combines the kept rows with row counts and the terminal id. The listed tables are compared by
  // their number of rows, not by content.
  std::string out = kept_rows(db);
  for (const char* table : {"sync_events", "sync_snapshot", "local_reset_archives", "local_logs", "local_sessions"}) {
    out += std::string(table) + "=" + std::to_string(count_of(db, table)) + "\n";
  }
  out += db.query_value<std::optional<std::string>>("SELECT terminal_id FROM terminal_configuration").value().value_or("NULL");
  return out;
}

TEST(TerminalReset, UnsettledPayerAttemptIsCheckedFirst) {
  for (const char* status : {"PENDING", "APPROVED"}) {
    StartedDatabase started;
    Connection& db = started.connection();
    bind_terminal(db);
    insert_payer_attempt(db, "a1", status);
    const std::string before = state_of(db);
    const std::string good = confirmation_for(db);
    // One pair is valid, one is empty and one is wrong in both parts. All give the payment
    // message, which shows that the ledger is checked before the reason and the confirmation.
    for (auto [reason, confirmation] : {std::pair<std::string, std::string>{"motivo", good}, {"", ""}, {"ab", "x"}}) {
      FakeClock clock;
      auto reset = archive_and_reset_terminal(started.state(), reason, confirmation, clock);
      ASSERT_FALSE(reset) << status;
      EXPECT_EQ(reset.error(), "Concilie o pagamento Payer pendente antes de redefinir este terminal") << status;
    }
    EXPECT_EQ(state_of(db), before) << status;
  }
}

TEST(TerminalReset, UnreadableLedgerPassesItsMessageOn) {
  StartedDatabase started;
  Connection& db = started.connection();
  // The payload is cut off after its opening brace, so the attempt cannot be parsed and it is
  // unknown whether it is settled. The reset must then stop instead of treating the ledger as
  // empty.
  ASSERT_TRUE(db.execute("INSERT INTO payer_attempts(id, sale_id, status, payload_json) VALUES ('a', 's', 'PENDING', '{')"));
  auto direct = load_unsettled_payer_attempt(db);
  ASSERT_FALSE(direct);
  const std::string before = state_of(db);
  FakeClock clock;
  // Both texts are empty and would be refused later on, so getting the ledger's own error also
  // confirms that it is read first.
  auto reset = archive_and_reset_terminal(started.state(), "", "", clock);
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), direct.error());
  EXPECT_EQ(state_of(db), before);
}

TEST(TerminalReset, SettledPayerAttemptsDoNotBlockAndStay) {
  StartedDatabase started;
  Connection& db = started.connection();
  // These three statuses count as settled. The rows must survive the reset as well as let it
  // through.
  insert_payer_attempt(db, "a1", "COMPLETED");
  insert_payer_attempt(db, "a2", "REJECTED");
  insert_payer_attempt(db, "a3", "ABORTED");
  FakeClock clock;
  auto reset = archive_and_reset_terminal(started.state(), "motivo", confirmation_for(db), clock);
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_EQ(count_of(db, "payer_attempts"), 3);
}

TEST(TerminalReset, ReasonNeedsThreeCharactersAfterTrimmingUnicodeWhiteSpace) {
  struct Case {
    std::string reason;
    std::optional<std::string> archived;  // none: refused
  };
  // Length is counted in characters, not bytes: "áé" is four bytes but two characters and is
  // refused, while "ção" has three and passes. White space is trimmed at the ends alone, so a
  // no-break space between a and b counts as the third character. The archive holds the trimmed
  // text.
  const Case cases[] = {
      {" ab ", std::nullopt},
      {"áé", std::nullopt},
      {"\u3000ab\u2003", std::nullopt},
      {"\u3000a\u00A0b\u2003", "a\u00A0b"},
      {"\t\n", std::nullopt},
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {"ção", "ção"},
      {"\u00A0troca de loja\u3000", "troca de loja"},
  };
  for (const Case& c : cases) {
    StartedDatabase started;
    Connection& db = started.connection();
    FakeClock clock;
    auto reset = archive_and_reset_terminal(started.state(), c.reason, confirmation_for(db), clock);
    // A refused reason must not leave an archive behind, so the count is checked before moving on
    // to the next case.
    if (!c.archived) {
      ASSERT_FALSE(reset) << c.reason;
      EXPECT_EQ(reset.error(), "Informe um motivo com pelo menos 3 caracteres") << c.reason;
      EXPECT_EQ(count_of(db, "local_reset_archives"), 0);
      continue;
    }
    ASSERT_TRUE(reset) << c.reason << ": " << reset.error();
    EXPECT_EQ(db.query_value<std::string>("SELECT reason FROM local_reset_archives").value(), *c.archived);
  }
}

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(TerminalReset, ConfirmationIgnoresCaseAndSurroundingWhiteSpace) {
  // The last six bytes of the id are used, or the whole id when it is shorter, as with "ab". In
  // "xxßé" the two accented letters take two bytes each, so all four characters are used, and
  // Unicode upper case turns ß into SS.
  EXPECT_EQ(expected_reset_confirmation("0123456789abcdef0123456789abcdef"), "RESETAR-ABCDEF");
  EXPECT_EQ(expected_reset_confirmation("ab"), "RESETAR-AB");
  EXPECT_EQ(expected_reset_confirmation("xxßé"), "RESETAR-XXSSÉ");

  // Each case makes the typed text from the device id and the expected text.
  using Make = std::string (*)(const std::string& device_id, const std::string& expected);
  // The device id differs per database, so a case cannot hold fixed text; it holds a function that
  // derives the typed text once the database exists.
  struct Case {
    const char* name;
    Make make;
    bool accepted;
  };
  // White space is dropped at the ends but not inside: position 8 is just after "RESETAR-", and a
  // space there is refused. The text made from the first six characters of the id guards against
  // taking the wrong end.
  const Case cases[] = {
      {"exact", [](const std::string&, const std::string& e) { return e; }, true},
      {"lower case, trailing space", [](const std::string&, const std::string& e) { return lower_ascii(e) + " "; }, true},
      {"unicode white space around",
       [](const std::string&, const std::string& e) { return "\t\u00A0" + lower_ascii(e) + "\u3000"; }, true},
      {"long s for s",
       [](const std::string&, const std::string& e) {
         // The first s is in the prefix, at index 2. The long s has S as its upper case but is
         // already lower case, so this case passes when both sides are compared in upper case and
         // would fail in lower case.
         std::string typed = lower_ascii(e);
         return typed.replace(typed.find('s'), 1, "\u017F");
       },
       true},
      {"space inside", [](const std::string&, const std::string& e) { return std::string(e).insert(8, " "); }, false},
      {"first six instead of last",
       [](const std::string& id, const std::string&) { return "RESETAR-" + id.substr(0, 6); }, false},
      {"prefix only", [](const std::string&, const std::string&) { return std::string("RESETAR-"); }, false},
      {"empty", [](const std::string&, const std::string&) { return std::string(); }, false},
  };
  for (const Case& c : cases) {
    StartedDatabase started;
    Connection& db = started.connection();
    const std::string expected = confirmation_for(db);
    FakeClock clock;
    auto reset = archive_and_reset_terminal(started.state(), "motivo", c.make(device_id_of(db), expected), clock);
    EXPECT_EQ(reset.has_value(), c.accepted) << c.name;
    if (!reset) {
      // The refusal tells the user the text to type, in its upper-case form.
      EXPECT_EQ(reset.error(), "Confirmação inválida. Digite " + expected) << c.name;
    }
  }
}

TEST(TerminalReset, ArchivesEverythingWipesAndKeepsTheDevice) {
  StartedDatabase started;
  Connection& db = started.connection();
  AppState& state = started.state();
  bind_terminal(db);
  // Gives kept_rows() a security counter to compare; with an empty table, a reset that wiped the
  // counters would go unnoticed.
  ASSERT_TRUE(db.execute("INSERT INTO local_security_counters(counter_key, attempts, blocked_until) VALUES ('pin', 3, 99)"));
  // The session and the sale below give the wipe something to remove, so that the zero counts at
  // the end mean something.
  ASSERT_TRUE(db.execute("INSERT INTO local_sessions(singleton, tenant_id, user_id, email, user_name, access_expires_at)"
                         " VALUES (1, 't', 'u', 'e', 'n', 'x')"));
  ASSERT_TRUE(db.execute("INSERT INTO local_sales(id, tenant_id, company_id, business_unit_id, terminal_id, operator_id,"
                         " idempotency_key, opened_at) VALUES ('s1', 't', 'c', 'u', 'term', 'op', 'k', 'now')"));
  // Carries one user and one product with one barcode. The archive must later return this very
  // text, byte for byte.
  const std::string snapshot = R"({"tenantId":"t","users":[{"id":"u1"}],"products":[{"id":"p","barcodes":[{"code":"1"}]}]})";
  ASSERT_TRUE(store_sync_snapshot(state, "term-1", snapshot));
  for (int i = 1; i <= 4; ++i) {
    auto event = outbox_testing::make_event("e" + std::to_string(i), "k" + std::to_string(i));
    ASSERT_TRUE(insert_sync_event(state, event, std::string("{}")));
  }
  // Three events get different outcomes and e4 gets none. The applied one is archived as SYNCED,
  // so it counts among the four archived events but in none of the three counts of unfinished
  // ones.
  ASSERT_TRUE(record_sync_outcome(state, {.event_id = "e1", .status = "APPLIED"}));
  ASSERT_TRUE(record_sync_outcome(state, {.event_id = "e2", .status = "REJECTED", .error = "recusado"}));
  ASSERT_TRUE(record_sync_outcome(state, {.event_id = "e3", .status = "CONFLICT", .conflict_code = "OUT_OF_ORDER"}));
  // These have to be taken before the reset, which clears the binding: read afterwards, the
  // configuration would no longer be the one that was archived.
  const std::string configuration_before = terminal_configuration_to_json(load_terminal_configuration(db).value());
  const std::string kept_before = kept_rows(db);
  const std::string device_id = device_id_of(db);

  FakeClock clock;
  // A fixed time makes the archive id predictable, since it ends in these milliseconds.
  clock.milliseconds = 1'714'567'890'123;
  auto reset = archive_and_reset_terminal(state, "  troca de loja ", confirmation_for(db), clock);
  ASSERT_TRUE(reset) << reset.error();

  EXPECT_EQ(reset->archive_id, "reset-" + device_id + "-1714567890123");
  EXPECT_EQ(reset->previous_terminal_id, "term-1");
  EXPECT_EQ(reset->events_archived, 4);
  EXPECT_EQ(reset->reset_at.size(), 19u);  // YYYY-MM-DD HH:MM:SS

  auto archive = db.query_row(
      "SELECT id, device_id, previous_terminal_id, reason, pending_count, failed_count, dead_letter_count,"
      " events_json, snapshot_json, configuration_json, created_at FROM local_reset_archives",
      [](const Statement& row) -> std::expected<std::vector<std::string>, std::string> {
        std::vector<std::string> columns;
        for (int i = 0; i < row.column_count(); ++i) {
          // Reading each column as text turns the integer counts into digits. The null check must
          // come first, because sqlite3_column_text returns a null pointer for NULL and a string
          // cannot be built from that.
          columns.push_back(row.is_null(i) ? "NULL" : reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), i)));
        }
        return columns;
      });
  ASSERT_TRUE(archive) << archive.error();
  const auto& a = *archive;
  EXPECT_EQ(a[0], reset->archive_id);
  EXPECT_EQ(a[1], device_id);
  EXPECT_EQ(a[2], "term-1");
  EXPECT_EQ(a[3], "troca de loja");
  // Joined as text, the counts must be 1, 1 and 1; a sum would also accept 2, 1 and 0.
  EXPECT_EQ(a[4] + a[5] + a[6], "111");  // e4 pending, e3 failed, e2 dead-lettered
  EXPECT_EQ(a[8], snapshot);
  EXPECT_EQ(a[9], configuration_before);
  EXPECT_EQ(a[10], reset->reset_at);

  const auto events = nlohmann::json::parse(a[7]);
  ASSERT_TRUE(events.is_array());
  ASSERT_EQ(events.size(), 4u);
  // The parsed object has its keys sorted, so it can show how many there are but not their order.
  // The search in the raw text below checks the order, and that the payload is nested as an object
  // instead of a quoted string.
  std::vector<std::string> keys;
  for (auto it = events[0].begin(); it != events[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.size(), 20u);
  EXPECT_NE(a[7].find(R"({"id":"e1","tenantId":"tenant","companyId":"company","businessUnitId":"unit",)"
                      R"("terminalId":"terminal","userId":"user","deviceId":"d1","aggregateType":"Sale",)"
                      R"("aggregateId":"sale-e1","eventType":"SALE_COMPLETED","direction":"OUTBOUND","status":"SYNCED",)"
                      R"("payload":{"total":"10.00"},"attempts":1,"idempotencyKey":"k1",)"
                      R"("occurredAt":"2024-05-01T12:00:00.000Z","createdAt":"2024-05-01T12:00:01.000Z",)"
                      R"("sequence":1,"lastError":null,"conflictCode":null})"),
            std::string::npos)
      << a[7];

  auto log = db.query_row(
      "SELECT level || '|' || category || '|' || message || '|' || context_json || '|' || created_at"
      " FROM local_logs ORDER BY id DESC LIMIT 1",
      [](const Statement& row) { return row.get<std::string>(0); });
  ASSERT_TRUE(log) << log.error();
  // The log context has its keys in alphabetical order, unlike the result JSON below, which puts
  // previousTerminalId before eventsArchived. The log entry, the archive and the result share one
  // timestamp.
  EXPECT_EQ(*log, "WARN|device|Terminal resetado como novo|{\"archiveId\":\"" + reset->archive_id +
                      "\",\"eventsArchived\":4,\"previousTerminalId\":\"term-1\",\"reason\":\"troca de loja\"}|" +
                      reset->reset_at);
  EXPECT_EQ(reset_terminal_result_to_json(*reset), "{\"archiveId\":\"" + reset->archive_id +
                                                       "\",\"previousTerminalId\":\"term-1\",\"eventsArchived\":4,"
                                                       "\"resetAt\":\"" + reset->reset_at + "\"}");

  for (const char* table : {"sync_events", "sync_snapshot", "offline_aggregate_state", "synced_products",
                            "synced_barcodes", "authorized_users", "local_sessions", "local_sales"}) {
    EXPECT_EQ(count_of(db, table), 0) << table;
  }
  // The read itself must succeed and yield no snapshot; an error would make value() throw.
  EXPECT_EQ(read_sync_snapshot(state).value(), std::nullopt);
  // The count is 1, not 0, because the row has to survive with its binding cleared: loading the
  // configuration fails when there is no row.
  EXPECT_EQ(db.query_value<std::int64_t>(
                "SELECT COUNT(*) FROM terminal_configuration WHERE company_id IS NULL AND company_name IS NULL AND"
                " business_unit_id IS NULL AND business_unit_name IS NULL AND terminal_id IS NULL AND"
                " terminal_name IS NULL AND configured_at IS NULL")
                .value(),
            1);
  // The device identity, the counters and the display, printer and payment settings compared here
  // are the same as before the reset.
  EXPECT_EQ(kept_rows(db), kept_before);
  // The outbox takes events again straight after the wipe, and the insert returns 1 although four
  // events came before it.
  EXPECT_EQ(insert_sync_event(state, outbox_testing::make_event("after", "after"), std::nullopt).value(), 1);
}

TEST(TerminalReset, UnboundTerminalWithNothingStoredResetsTwice) {
  StartedDatabase started;
  Connection& db = started.connection();
  FakeClock clock;
  auto first = archive_and_reset_terminal(started.state(), "motivo", confirmation_for(db), clock);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->previous_terminal_id, std::nullopt);
  EXPECT_EQ(first->events_archived, 0);
  // The archive id is made of the device id and the time, and the device id does not change in a
  // reset. Without this step both resets would produce the same id.
  clock.milliseconds += 1;
  auto second = archive_and_reset_terminal(started.state(), "de novo", confirmation_for(db), clock);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(first->archive_id, second->archive_id);
  // With no events the archive holds an empty JSON array, while a missing snapshot and terminal id
  // are stored as NULL.
  EXPECT_EQ(db.query_value<std::int64_t>("SELECT COUNT(*) FROM local_reset_archives WHERE events_json = '[]'"
                                         " AND snapshot_json IS NULL AND previous_terminal_id IS NULL")
                .value(),
            2);
  // A missing terminal id appears as a JSON null, not as an empty or quoted string.
  EXPECT_EQ(db.query_value<std::string>("SELECT context_json FROM local_logs ORDER BY id DESC LIMIT 1").value(),
            "{\"archiveId\":\"" + second->archive_id +
                "\",\"eventsArchived\":0,\"previousTerminalId\":null,\"reason\":\"de novo\"}");
  EXPECT_NE(reset_terminal_result_to_json(*second).find("\"previousTerminalId\":null"), std::string::npos);
}

TEST(TerminalReset, FailuresLeaveEverythingAsItWas) {
  StartedDatabase started;
  Connection& db = started.connection();
  bind_terminal(db);
  // The payload is not valid JSON, so the events cannot be gathered for the archive. The reset
  // must give up before anything is wiped, since the events would otherwise be lost.
  outbox_testing::insert_row(db, {.id = "broken", .sequence = 1, .payload_json = "{not json"});
  const std::string before = state_of(db);
  FakeClock clock;

  auto unreadable = archive_and_reset_terminal(started.state(), "motivo", confirmation_for(db), clock);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "Falha ao preservar as operações locais: malformed JSON");
  EXPECT_EQ(state_of(db), before);

  // Repairs the payload so that the next attempt gets past the archive step and reaches the clock
  // error.
  ASSERT_TRUE(db.execute("UPDATE sync_events SET payload_json = '{}'"));
  clock.milliseconds = -1;
  auto early = archive_and_reset_terminal(started.state(), "motivo", confirmation_for(db), clock);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "system clock is set before the Unix epoch");

  clock.milliseconds = 1'700'000'000'000;
  // The trigger makes the log insert fail. Being temporary, it exists just for this connection,
  // which the reset also uses.
  ASSERT_TRUE(db.execute_batch("CREATE TEMP TRIGGER refuse_log BEFORE INSERT ON local_logs"
                               " BEGIN SELECT RAISE(ABORT, 'log refused'); END;"));
  auto refused = archive_and_reset_terminal(started.state(), "motivo", confirmation_for(db), clock);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "log refused");
  // A failed log entry undoes the whole reset: the event is still there, no archive remains and
  // the terminal is still bound.
  EXPECT_EQ(count_of(db, "sync_events"), 1);
  EXPECT_EQ(count_of(db, "local_reset_archives"), 0);
  EXPECT_EQ(db.query_value<std::string>("SELECT terminal_id FROM terminal_configuration").value(), "term-1");
}

TEST(TerminalReset, MissingDeviceIdentityIsADatabaseFailure) {
  StartedDatabase started;
  Connection& db = started.connection();
  ASSERT_TRUE(db.execute("DELETE FROM device_identity"));
  FakeClock clock;
  // The confirmation is a literal because the helper that builds it needs the deleted row. The
  // error is the database's and not the one for a wrong confirmation, so the identity is read
  // before the typed text is judged.
  auto reset = archive_and_reset_terminal(started.state(), "motivo", "RESETAR-000000", clock);
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), "Query returned no rows");
}

}  // namespace
}  // namespace pdv::database
