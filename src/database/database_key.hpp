#pragma once
// The 32-byte key of the local database, kept in the system's credential vault.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/credential_vault.hpp"
#include "platform/random.hpp"

namespace pdv::database {

inline constexpr std::string_view kVaultService = "com.torvin.pdv";
inline constexpr std::string_view kVaultAccount = "dnaoxi-fskeng-mwf-d0";

// Held in memory only while start-up runs; wiped when it goes.
class DatabaseKey {
 public:
  static constexpr std::size_t kSize = 32;
  explicit DatabaseKey(const std::array<std::uint8_t, kSize>& bytes) : bytes_(bytes) {}
  DatabaseKey(const DatabaseKey&) = default;
  DatabaseKey& operator=(const DatabaseKey&) = default;
  ~DatabaseKey();

  const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
  // The key as SQLCipher's raw-key literal: x'…' with 64 lower-case hex digits.
  std::string raw_key_literal() const;

 private:
  std::array<std::uint8_t, kSize> bytes_;
};

// "{account}.{service}"
std::string vault_target_name();

std::expected<DatabaseKey, std::string> load_or_create_database_key(platform::CredentialVault& vault,
                                                                    platform::RandomSource& random);

}  // namespace pdv::database
