/*
 * Tries an eight-digit PIN against the scrypt hashes of the users who may approve discounts, and
 * keeps the count of failures in one database row. check_administrative_pin tests the PIN's form
 * first, then the block, and only then loads candidates and derives keys, so a malformed PIN is
 * not counted and a blocked attempt costs no derivation. A match deletes the counter row, while a
 * miss stores the raised count. The row belongs to no single user, because a wrong PIN does not
 * tell whose it was meant to be.
 */
#include "database/pin_check.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <optional>
#include <vector>

#include "database/app_state.hpp"
#include "text/base64.hpp"
#include "text/error_flow.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::database {
namespace {

constexpr std::uint64_t kScryptN = 16384;
constexpr std::uint64_t kScryptR = 8;
constexpr std::uint64_t kScryptP = 1;
// 128 * r * N = 16 MiB of working memory, with room for OpenSSL's own count.
constexpr std::uint64_t kScryptMaxMemory = 64ull * 1024 * 1024;

bool is_pin_form(std::string_view pin) {
  if (pin.size() != 8) return false;
  for (char c : pin) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Keeps empty fields: "a$$b" gives three and an empty text gives one, so the caller's count of six
// is exact. The views point into `text`, which must outlive them.
std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find('$', start);
    fields.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

struct Counter {
  std::int64_t attempts = 0;
  std::optional<std::int64_t> blocked_until;
};

struct Candidate {
  std::string id;
  std::string name;
  std::string hash;
};

}  // namespace

bool pin_matches_hash(std::string_view pin, std::string_view stored_hash) {
  auto fields = split_fields(stored_hash);
  // The cost fields are compared as text and must stay equal to kScryptN, kScryptR and kScryptP,
  // since the derivation below uses the constants and not the stored fields.
  if (fields.size() != 6 || fields[0] != "scrypt" || fields[1] != "16384" || fields[2] != "8" || fields[3] != "1") {
    return false;
  }
  auto salt = text::base64url_decode_unpadded(fields[4]);
  auto expected = text::base64url_decode_unpadded(fields[5]);
  if (!salt || !expected || expected->size() < 10 || expected->size() > 64) return false;
  // The stored hash sets how many bytes are derived, so both buffers have the same length when
  // they are compared.
  std::vector<unsigned char> derived(expected->size());
  if (EVP_PBE_scrypt(pin.data(), pin.size(), salt->data(), salt->size(), kScryptN, kScryptR, kScryptP,
                     kScryptMaxMemory, derived.data(), derived.size()) != 1) {
    return false;
  }
  return CRYPTO_memcmp(derived.data(), expected->data(), derived.size()) == 0;
}

std::expected<PinApproval, std::string> check_administrative_pin(AppState& state, std::string_view pin,
                                                                 const platform::Clock& clock) {
  PDV_TAKE(guard, state.lock());
  Connection& connection = guard->connection();

  if (!is_pin_form(pin)) return std::unexpected(std::string(kPinFormatText));
  const std::int64_t now = clock.unix_seconds();

  PDV_TAKE(counter, connection.query_optional(
      "SELECT attempts, blocked_until FROM local_security_counters WHERE counter_key='discount-pin'",
      [](const Statement& row) -> std::expected<Counter, std::string> {
        PDV_TAKE(attempts, row.get<std::int64_t>(0));
        PDV_TAKE(blocked_until, row.get<std::optional<std::int64_t>>(1));
        return Counter{*attempts, *blocked_until};
      }));
  // The block ends at the stored second itself: with blocked_until 1900, a check at 1899 is
  // refused and one at 1900 goes on. A null blocked_until means that the limit has not been
  // reached.
  if (*counter && (*counter)->blocked_until && now < *(*counter)->blocked_until) {
    return std::unexpected(std::string(kPinBlockedText));
  }

  PDV_TAKE(candidates, connection.query_all(
      "SELECT id, name, offline_credential_hash FROM authorized_users\n"
      "WHERE disabled_at IS NULL AND offline_credential_hash IS NOT NULL\n"
      "AND permissions_json LIKE '%sale.discount%'",
      [](const Statement& row) -> std::expected<Candidate, std::string> {
        Candidate candidate;
        std::string* texts[] = {&candidate.id, &candidate.name, &candidate.hash};
        for (int i = 0; i < 3; ++i) {
          PDV_TAKE(value, row.get<std::string>(i));
          *texts[i] = std::move(*value);
        }
        return candidate;
      }));

  for (auto& candidate : *candidates) {
    // A stored hash of another form counts as no match, so one unusable row does not stop the
    // remaining approvers from being tried.
    if (!pin_matches_hash(pin, candidate.hash)) continue;
    PDV_CHECK(connection.execute("DELETE FROM local_security_counters WHERE counter_key='discount-pin'"));
    return PinApproval{std::move(candidate.id), std::move(candidate.name)};
  }

  // The count is not set back when a block runs out: after five failures every
  // further one blocks again, until a right PIN deletes the row.
  const std::int64_t attempts = *counter ? (*counter)->attempts + 1 : 1;
  // With now = 1000, the fourth failure stores a null and leaves one attempt, while the fifth
  // stores 1000 + 900 = 1900.
  const std::optional<std::int64_t> blocked_until =
      attempts >= kPinMaxAttempts ? std::optional<std::int64_t>(now + kPinBlockSeconds) : std::nullopt;
  // One statement serves the first failure, which inserts the row, and later ones, which overwrite
  // it. If it fails, the caller gets the database error instead of the wrong-PIN text.
  PDV_CHECK(connection.execute(
      "INSERT INTO local_security_counters(counter_key, attempts, blocked_until)\n"
      "VALUES ('discount-pin', ?1, ?2)\n"
      "ON CONFLICT(counter_key) DO UPDATE SET attempts=excluded.attempts,\n"
      "blocked_until=excluded.blocked_until, updated_at=CURRENT_TIMESTAMP",
      attempts, blocked_until));
  if (attempts >= kPinMaxAttempts) return std::unexpected(std::string(kPinNowBlockedText));
  return std::unexpected("PIN inválido. Restam " + std::to_string(kPinMaxAttempts - attempts) + " tentativa(s)");
}

std::string pin_approval_to_json(const PinApproval& approval) {
  text::JsonWriter out;
  out.begin_object();
  out.member("id", approval.id);
  out.member("name", approval.name);
  out.end_object();
  return out.take();
}

}  // namespace pdv::database
