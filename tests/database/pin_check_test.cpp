/*
 * Checks how an administrative PIN is matched against stored scrypt hashes and how misses lock it
 * out. Tests insert users whose hashes are derived on the spot, then call the check against a
 * started database and a fake clock. outcome() flattens approval or error into one string, so a
 * whole sequence can be compared as text. The miss counter lives in a database row, so checks
 * within one test build on each other, while each test's fixture starts its own database. The last
 * test calls the hash matcher directly.
 */
#include "database/pin_check.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "support/database_fixture.hpp"
#include "text/base64.hpp"

namespace pdv::database {
namespace {

// Block size 8 and parallelism 1 are fixed, so only n varies. Memory is about 128 * 8 * n bytes:
// 16 MiB at 16384 and 32 MiB at 32768, both under the 64 MiB ceiling passed here. A much larger n
// would make the call fail. EXPECT is used because ASSERT cannot return from a function that
// yields a value.
std::vector<std::uint8_t> scrypt(std::string_view pin, const std::vector<std::uint8_t>& salt, std::size_t length,
                                 std::uint64_t n = 16384) {
  std::vector<std::uint8_t> key(length);
  EXPECT_EQ(EVP_PBE_scrypt(pin.data(), pin.size(), salt.data(), salt.size(), n, 8, 1, 64ull << 20, key.data(),
                           key.size()),
            1);
  return key;
}

// "scrypt$16384$8$1$salt$hash" for the PIN, made here with scrypt itself.
std::string hash_for(std::string_view pin, std::size_t length = 32, std::vector<std::uint8_t> salt = {1, 2, 3, 4, 5}) {
  // The cost in the text is a literal and must agree with the default n of scrypt(), or the text
  // would describe another derivation.
  return "scrypt$16384$8$1$" + text::base64url_encode_unpadded(salt) + "$" +
         text::base64url_encode_unpadded(scrypt(pin, salt, length));
}

// A disabled user gets a non-null disabled_at, and a missing hash is stored as NULL, which is
// distinct from the empty string. A failed ASSERT leaves only this helper, not the calling test.
void add_user(Connection& db, const std::string& id, const std::optional<std::string>& hash,
              const std::string& permissions = R"(["sale.discount"])", bool disabled = false) {
  ASSERT_TRUE(db.execute(
      "INSERT INTO authorized_users(id, tenant_id, email, name, offline_credential_hash, permissions_json, "
      "payload_json, synced_at, disabled_at) VALUES (?1, 't', 'e', ?2, ?3, ?4, '{}', 'now', ?5)",
      id, "Name of " + id, hash, permissions, disabled ? std::optional<std::string>("x") : std::nullopt));
}

std::string outcome(const std::expected<PinApproval, std::string>& result) {
  return result ? "approved " + result->id : result.error();
}

struct PinCheck : ::testing::Test {
  testing::StartedDatabase started;
  testing::FakeClock clock;
  Connection& db() { return started.connection(); }
  std::string check(std::string_view pin) { return outcome(check_administrative_pin(started.state(), pin, clock)); }
  std::optional<std::int64_t> attempts() {
    // No row gives nullopt, which is how the tests see a counter that was never started or has
    // been cleared.
    auto row = db().query_optional("SELECT attempts FROM local_security_counters WHERE counter_key='discount-pin'",
                                   [](const Statement& s) { return s.get<std::int64_t>(0); });
    return *row;
  }
  std::optional<std::int64_t> blocked_until() {
    // Here nullopt means a NULL column, not an absent row, so this is read only after a miss has
    // created the row.
    return *db().query_value<std::optional<std::int64_t>>(
        "SELECT blocked_until FROM local_security_counters WHERE counter_key='discount-pin'");
  }
};

TEST_F(PinCheck, RefusesAnythingButEightAsciiDigitsWithoutCounting) {
  // "1234567a" and "1234 567" are eight bytes long, so a length check alone would let them
  // through. The Arabic-Indic digit takes two bytes in UTF-8, making that PIN eight characters but
  // nine bytes.
  for (const char* pin : {"1234567", "123456789", "1234567a", "1234 567", "12345678 ", "1234567٣", ""}) {
    EXPECT_EQ(check(pin), "Informe o PIN administrativo de 8 dígitos") << pin;
  }
  EXPECT_EQ(attempts(), std::nullopt);
}

TEST_F(PinCheck, LockoutSequence) {
  add_user(db(), "manager", hash_for("12345678"));
  const std::int64_t start = clock.seconds;
  struct Step {
    std::int64_t at;  // seconds after start
    const char* pin;
    const char* answer;
    std::optional<std::int64_t> attempts_after;
  };
  // The steps share one counter, so their order matters. The fifth miss, at 10, blocks for 900
  // seconds: 909 is still refused and 910 is judged again. Blocked tries leave the count at 5,
  // which is why the miss at 910 makes it 6 and blocks until 1810. The short PIN at 11 gets the
  // format answer, so the format is checked before the block.
  const Step steps[] = {
      {0, "00000000", "PIN inválido. Restam 4 tentativa(s)", 1},
      {1, "00000000", "PIN inválido. Restam 3 tentativa(s)", 2},
      {2, "12345678", "approved manager", std::nullopt},  // a success clears the counter
      {3, "00000000", "PIN inválido. Restam 4 tentativa(s)", 1},
      {4, "00000001", "PIN inválido. Restam 3 tentativa(s)", 2},
      {5, "00000002", "PIN inválido. Restam 2 tentativa(s)", 3},
      {6, "00000003", "PIN inválido. Restam 1 tentativa(s)", 4},
      {10, "00000004", "PIN inválido. Autorização bloqueada por 15 minutos", 5},
      {11, "12345678", "PIN bloqueado por 15 minutos após tentativas inválidas", 5},
      {11, "1234", "Informe o PIN administrativo de 8 dígitos", 5},
      {909, "12345678", "PIN bloqueado por 15 minutos após tentativas inválidas", 5},
      // At blocked_until the block is over; one miss blocks again at once.
      {910, "00000000", "PIN inválido. Autorização bloqueada por 15 minutos", 6},
      {1809, "00000000", "PIN bloqueado por 15 minutos após tentativas inválidas", 6},
      {1810, "12345678", "approved manager", std::nullopt},
      {1811, "00000000", "PIN inválido. Restam 4 tentativa(s)", 1},
  };
  for (const auto& step : steps) {
    clock.seconds = start + step.at;
    EXPECT_EQ(check(step.pin), step.answer) << "at " << step.at;
    EXPECT_EQ(attempts(), step.attempts_after) << "at " << step.at;
    if (step.at == 10) {
      EXPECT_EQ(blocked_until(), start + 910);
    } else if (step.at == 910) {
      EXPECT_EQ(blocked_until(), start + 1810);
    } else if (step.at == 1) {
      EXPECT_EQ(blocked_until(), std::nullopt);
    }
  }
}

// With no usable hash to compare, the try still counts, leaving 4 of 5.
TEST_F(PinCheck, WithoutApproversEveryPinIsAMiss) {
  add_user(db(), "cashier", std::nullopt, "[]");
  EXPECT_EQ(check("12345678"), "PIN inválido. Restam 4 tentativa(s)");
}

// The first three users each fail one condition: disabled, lacking the permission, or holding an
// empty hash. Both "upper" and "v-later" would match, and "upper" comes first by insertion as well
// as by id.
TEST_F(PinCheck, ChoosesCandidatesByPermissionStateAndHash) {
  add_user(db(), "disabled", hash_for("12345678"), R"(["sale.discount"])", true);
  add_user(db(), "no-permission", hash_for("12345678"), R"(["sale.refund"])");
  add_user(db(), "empty-hash", std::string());
  add_user(db(), "upper", hash_for("12345678"), R"(["SALE.DISCOUNT"])");
  add_user(db(), "v-later", hash_for("12345678"));
  auto approval = check_administrative_pin(started.state(), "12345678", clock);
  ASSERT_TRUE(approval) << approval.error();
  EXPECT_EQ(approval->id, "upper");  // LIKE ignores ASCII case; the first row the query yields wins
  EXPECT_EQ(approval->name, "Name of upper");
  EXPECT_EQ(pin_approval_to_json(*approval), R"({"id":"upper","name":"Name of upper"})");
}

TEST_F(PinCheck, UnusableHashesArePassedOverAndLaterCandidatesTried) {
  // The ids sort in insertion order, so the good hash comes last either way and the rows before it
  // must be passed over without ending the search.
  const std::vector<std::uint8_t> salt = {9, 8, 7};
  const std::string salt_text = text::base64url_encode_unpadded(salt);
  const std::string good = text::base64url_encode_unpadded(scrypt("12345678", salt, 32));
  const std::string standard_alphabet_salt = text::base64_encode(std::vector<std::uint8_t>{0xFB, 0xFF});  // "+/8="
  add_user(db(), "a-five-fields", "scrypt$16384$8$1$" + good);
  // This hash is truly derived at cost 32768, so it would match if the stored cost were followed;
  // it is refused for the cost itself.
  add_user(db(), "b-cost", "scrypt$32768$8$1$" + salt_text + "$" +
                               text::base64url_encode_unpadded(scrypt("12345678", salt, 32, 32768)));
  add_user(db(), "c-plus-slash", "scrypt$16384$8$1$" + standard_alphabet_salt.substr(0, 3) + "$" + good);
  // The 32 bytes encode to 44 characters ending in "=", which the unpadded form does not allow.
  add_user(db(), "d-padding", "scrypt$16384$8$1$" + salt_text + "$" + text::base64_encode(scrypt("12345678", salt, 32)));
  add_user(db(), "e-nine-bytes", hash_for("12345678", 9));
  // The leading zero leaves the number equal to 16384, so the cost must be compared as spelled.
  add_user(db(), "f-cost-spelling", "scrypt$016384$8$1$" + salt_text + "$" + good);
  add_user(db(), "g-wrong-pin", hash_for("87654321"));
  add_user(db(), "h-good", "scrypt$16384$8$1$" + salt_text + "$" + good);
  EXPECT_EQ(check("12345678"), "approved h-good");
}

TEST(PinHash, AcceptsHashLengthsFrom10To64AndTheEmptySalt) {
  for (std::size_t length : {10u, 64u}) EXPECT_TRUE(pin_matches_hash("11112222", hash_for("11112222", length)));
  // The 65 bytes are a genuine derivation for this PIN, so only the length can cause the refusal.
  EXPECT_FALSE(pin_matches_hash("11112222", hash_for("11112222", 65)));
  // An empty salt leaves two adjacent "$" signs, and the empty field between them must still be
  // counted as a field.
  EXPECT_TRUE(pin_matches_hash("11112222", hash_for("11112222", 16, {})));
  EXPECT_FALSE(pin_matches_hash("11112223", hash_for("11112222")));
  EXPECT_FALSE(pin_matches_hash("11112222", ""));
}

}  // namespace
}  // namespace pdv::database
