// The local store's commands through the dispatcher: bootstrap, session, log, PIN.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "commands/command_harness.hpp"
#include "text/base64.hpp"

namespace pdv::testing {
namespace {

using nlohmann::json;

// Drives the local store's commands by name with JSON arguments, as a caller would, and compares
// whole answers, including the exact refusal texts. Each test builds its own harness, so stored
// state carries over between calls within a test but is not passed on by the tests themselves.
// Writes are mostly confirmed through a later read: session and configuration come back through
// bootstrap, and log entries through the listing. The helpers here build a valid session, which
// tests then damage, and a PIN hash in the stored text format.
json session() {
  return json{{"tenantId", "t1"},  {"userId", "u1"}, {"email", "a@b.c"}, {"userName", "Ana"},
              {"accessExpiresAt", "2099-01-01T00:00:00.000Z"}};
}

TEST(LocalStoreCommands, BootstrapReadsNoArgumentAndAnswersTheWholeResult) {
  CommandHarness harness;
  // An object, a null and an array must all work, since the command takes no argument and so has
  // nothing to reject.
  for (json arguments : {json::object(), json(nullptr), json::array({1, 2})}) {
    auto answer = harness.call("bootstrap", arguments);
    ASSERT_TRUE(answer.succeeded) << answer.value;
    json result = json::parse(answer.value);
    EXPECT_EQ(result["session"], nullptr);
    EXPECT_EQ(result["native"], true);
    EXPECT_EQ(result["databasePath"], harness.state().database_path());
    EXPECT_EQ(result["configuration"]["printerWidth"], 80);
    EXPECT_EQ(result["sync"]["pending"], 0);
    // The raw text is compared because parsing into this JSON type sorts the keys, which would
    // hide the order in which they were written.
    EXPECT_TRUE(answer.value.starts_with(R"({"device":{"deviceId":")")) << answer.value;
  }
  {
    // The inner block releases the guard before the next call, which needs the same lock. The
    // poisoned mark outlives the guard, so the later call reports it instead of reading the store.
    auto guard = harness.state().lock();
    guard->poison();
  }
  EXPECT_EQ(harness.call("bootstrap"), failure("poisoned lock: another task failed inside"));
}

TEST(LocalStoreCommands, SessionIsSavedAndCleared) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("save_local_session", json{{"session", session()}}), success("null"));
  json stored = json::parse(harness.call("bootstrap").value)["session"];
  EXPECT_EQ(stored["userName"], "Ana");
  // The helper's session has no lastOnlineAt, yet saving it succeeded. That field may be absent
  // and reads back as null, unlike email, whose absence is refused in the next test.
  EXPECT_EQ(stored["lastOnlineAt"], nullptr);
  EXPECT_EQ(harness.call("clear_local_session", json::object()), success("null"));
  EXPECT_EQ(json::parse(harness.call("bootstrap").value)["session"], nullptr);
  // Clearing when no session is stored still succeeds, and the command also works when no
  // arguments are given.
  EXPECT_EQ(harness.call("clear_local_session"), success("null"));
}

TEST(LocalStoreCommands, SessionRefusals) {
  CommandHarness harness;
  json partial = session();
  partial.erase("email");
  EXPECT_EQ(harness.call("save_local_session", json{{"session", partial}}),
            failure("invalid args `session` for command `save_local_session`: missing field `email`"));
  // A session may also be read from an array by position, so a short array is refused for its
  // length and not for its type. The count of 6 includes the optional lastOnlineAt, one more than
  // the helper supplies.
  EXPECT_EQ(harness.call("save_local_session", json{{"session", json::array({"t1", "u1"})}}),
            failure("invalid args `session` for command `save_local_session`: invalid length 2, expected struct "
                    "LocalSession with 6 elements"));
  // A bytes payload has no keys to look up, so the refusal names the payload kind and not a
  // missing key.
  EXPECT_EQ(harness.call("save_local_session", json::binary({1})),
            failure("invalid args `session` for command `save_local_session`: command save_local_session expected "
                    "a value for key session but the IPC call used a bytes payload"));
}

TEST(LocalStoreCommands, LogIsAppendedAndListedNewestFirst) {
  CommandHarness harness;
  EXPECT_EQ(harness.call("append_local_log",
                         json{{"level", "INFO"}, {"category", "sync"}, {"message", "um"}, {"contextJson", nullptr}}),
            success("null"));
  EXPECT_EQ(harness.call("append_local_log",
                         json{{"level", "WARN"}, {"category", "device"}, {"message", "dois"}, {"contextJson", "{}"}}),
            success("null"));
  auto listed = harness.call("list_local_logs", json{{"limit", 10}});
  ASSERT_TRUE(listed.succeeded);
  json logs = json::parse(listed.value);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["message"], "dois");
  EXPECT_EQ(logs[0]["contextJson"], "{}");
  EXPECT_EQ(logs[1]["contextJson"], nullptr);
  // The second entry has id 2 and stands first, which shows both the numbering and the
  // newest-first order. The prefix also fixes the key order, which the parsed copy cannot show.
  EXPECT_TRUE(listed.value.starts_with(R"([{"id":2,"level":"WARN","category":"device","message":"dois",)"));

  EXPECT_EQ(harness.call("append_local_log", json{{"level", "INFO"}, {"message", "x"}}),
            failure("invalid args `category` for command `append_local_log`: command append_local_log missing "
                    "required key category"));
  EXPECT_EQ(harness.call("list_local_logs", json{{"limit", -1.5}}),
            failure("invalid args `limit` for command `list_local_logs`: invalid type: floating point `-1.5`, "
                    "expected i64"));
}

TEST(LocalStoreCommands, ConfigurationIsSavedWholeAndGuardedByAnUnsettledPayerAttempt) {
  CommandHarness harness;
  // Starting from the configuration that bootstrap returns supplies the required fields, so the
  // test changes just the ones it cares about.
  json configuration = json::parse(harness.call("bootstrap").value)["configuration"];
  configuration["terminalId"] = "term-1";
  configuration["printerName"] = "Caixa 1";
  configuration["unknownKey"] = true;
  EXPECT_EQ(harness.call("save_terminal_configuration", json{{"configuration", configuration}}), success("null"));
  json stored = json::parse(harness.call("bootstrap").value)["configuration"];
  // The unknown key was accepted on saving but not stored, so it has to leave the expected value
  // before the two are compared.
  configuration.erase("unknownKey");
  EXPECT_EQ(stored, configuration);

  json attempt{{"id", "a-1"},   {"saleId", "s"},          {"scope", "c:b:t"},    {"endpoint", "http://localhost:5000"},
               {"amount", 1.0}, {"paymentType", "CREDIT"}, {"status", "PENDING"}};
  // The claim leaves a PENDING attempt in the store. From here on a change of terminal is refused,
  // although the same kind of save succeeded above.
  ASSERT_EQ(harness.call("payer_claim", json{{"attempt", attempt}}), success("true"));
  configuration["terminalId"] = "term-2";
  EXPECT_EQ(harness.call("save_terminal_configuration", json{{"configuration", configuration}}),
            failure("Concilie o pagamento Payer antes de trocar a empresa, terminal ou integrador"));
  // The attempt is still pending and the terminal still differs, yet the missing field is what
  // gets reported. Arguments are therefore read in full before the guard looks at the store.
  configuration.erase("touchMode");
  EXPECT_EQ(harness.call("save_terminal_configuration", json{{"configuration", configuration}}),
            failure("invalid args `configuration` for command `save_terminal_configuration`: missing field "
                    "`touchMode`"));
}

TEST(LocalStoreCommands, ResetAnswersItsResultAndRefusesAWrongConfirmation) {
  CommandHarness harness;
  std::string device_id = json::parse(harness.call("bootstrap").value)["device"]["deviceId"];
  // The confirmation is a fixed word plus the last six characters of the device id in upper case,
  // so an id ending in ab12cd asks for RESETAR-AB12CD. The id must have at least six characters,
  // or the subtraction would wrap around and substr would throw.
  std::string expected = "RESETAR-" + device_id.substr(device_id.size() - 6);
  // The cast to unsigned char is needed because toupper has undefined behaviour for negative
  // values, which a plain char can hold.
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(harness.call("reset_terminal_as_new", json{{"reason", "troca de loja"}, {"confirmation", "RESETAR-000000"}}),
            failure("Confirmação inválida. Digite " + expected));
  EXPECT_EQ(harness.call("reset_terminal_as_new", json{{"reason", "troca de loja"}}),
            failure("invalid args `confirmation` for command `reset_terminal_as_new`: command reset_terminal_as_new "
                    "missing required key confirmation"));
  std::string lower = expected;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Lower case and surrounding spaces are both accepted, so the comparison trims the text and
  // ignores case.
  auto reset = harness.call("reset_terminal_as_new", json{{"reason", "troca de loja"}, {"confirmation", " " + lower + " "}});
  ASSERT_TRUE(reset.succeeded) << reset.value;
  json result = json::parse(reset.value);
  // The archive is named after the device id read before the reset and the harness clock's
  // milliseconds, which is why the whole name can be predicted here.
  EXPECT_EQ(result["archiveId"], "reset-" + device_id + "-" + std::to_string(harness.clock.milliseconds));
  EXPECT_EQ(result["previousTerminalId"], nullptr);
  EXPECT_EQ(result["eventsArchived"], 0);
  EXPECT_TRUE(reset.value.starts_with(R"({"archiveId":)"));
}

// Builds the stored form: scheme, the three cost parameters, salt and key, joined by dollar signs.
// The written costs must match those passed to scrypt, since a verifier derives the key again from
// the text. The fixed salt makes the result repeatable. These costs need about 128 * 8 * 16384
// bytes, or 16 MiB, which fits the 64 MiB limit. The check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value.
std::string pin_hash(std::string_view pin) {
  std::vector<std::uint8_t> salt{9, 8, 7, 6, 5, 4, 3, 2};
  std::vector<std::uint8_t> key(32);
  EXPECT_EQ(EVP_PBE_scrypt(pin.data(), pin.size(), salt.data(), salt.size(), 16384, 8, 1, 64ull << 20, key.data(),
                           key.size()),
            1);
  return "scrypt$16384$8$1$" + text::base64url_encode_unpadded(salt) + "$" + text::base64url_encode_unpadded(key);
}

TEST(LocalStoreCommands, PinApprovesFromTheSavedSnapshotAndRefusesAWrongOne) {
  CommandHarness harness;
  json snapshot{{"tenantId", "t1"},
                {"generatedAt", "2026-01-01T00:00:00Z"},
                {"discountApprovers", json::array({{{"id", "m1"}, {"name", "Gerente"}, {"pinHash", pin_hash("12345678")}}})}};
  // The payload travels as JSON text inside a string argument, hence the dump. No session is saved
  // in this test, so the approval rests on the snapshot alone.
  ASSERT_EQ(harness.call("save_sync_snapshot", json{{"terminalId", "term1"}, {"payloadJson", snapshot.dump()}}),
            success("null"));
  EXPECT_EQ(harness.call("verify_administrative_pin", json{{"pin", "12345678"}}),
            success(R"({"id":"m1","name":"Gerente"})"));
  EXPECT_EQ(harness.call("verify_administrative_pin", json{{"pin", "87654321"}}),
            failure("PIN inválido. Restam 4 tentativa(s)"));
  // A PIN of the wrong length gets its own message with no count of remaining attempts, unlike the
  // well-formed wrong PIN above.
  EXPECT_EQ(harness.call("verify_administrative_pin", json{{"pin", "123"}}),
            failure("Informe o PIN administrativo de 8 dígitos"));
  EXPECT_EQ(harness.call("verify_administrative_pin", json{{"pin", 12345678}}),
            failure("invalid args `pin` for command `verify_administrative_pin`: invalid type: integer `12345678`, "
                    "expected a string"));
}

}  // namespace
}  // namespace pdv::testing
