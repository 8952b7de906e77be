/*
 * Supplies the key that unlocks the local database, reading it from the credential vault or making
 * and storing one when the vault has none. The loader checks that the entry opens, reads the
 * secret, and then either copies it into a DatabaseKey, creates a fresh one, or fails. Working
 * buffers are wiped once their bytes have been copied.
 */
#include "database/database_key.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <vector>

#include "text/hex.hpp"

namespace pdv::database {

DatabaseKey::~DatabaseKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

std::string DatabaseKey::raw_key_literal() const { return "x'" + text::to_hex(bytes_) + "'"; }

// Reading and writing both use this name. Were it to change, an existing key would no longer be
// found and a new one, unable to open the existing database, would take its place.
std::string vault_target_name() { return std::string(kVaultAccount) + "." + std::string(kVaultService); }

std::expected<DatabaseKey, std::string> load_or_create_database_key(platform::CredentialVault& vault,
                                                                    platform::RandomSource& random) {
  if (auto entry = vault.open_entry(kVaultService, kVaultAccount); !entry) {
    return std::unexpected("Não foi possível acessar o cofre seguro do sistema: " + entry.error());
  }
  const std::string target = vault_target_name();
  platform::VaultSecret stored = vault.read_secret(target);
  switch (stored.outcome) {
    case platform::VaultSecret::Outcome::found: {
      // Checked before the copy below, which would overrun the 32-byte array on a longer secret. A
      // wrong length is an error, not a reason to make a new key.
      if (stored.secret.size() != DatabaseKey::kSize) {
        OPENSSL_cleanse(stored.secret.data(), stored.secret.size());
        return std::unexpected(std::string("A chave local do PDV armazenada no sistema possui formato inválido"));
      }
      std::array<std::uint8_t, DatabaseKey::kSize> bytes{};
      std::copy(stored.secret.begin(), stored.secret.end(), bytes.begin());
      OPENSSL_cleanse(stored.secret.data(), stored.secret.size());
      DatabaseKey key(bytes);
      OPENSSL_cleanse(bytes.data(), bytes.size());
      return key;
    }
    case platform::VaultSecret::Outcome::no_entry: {
      std::vector<std::uint8_t> fresh(DatabaseKey::kSize);
      if (auto filled = random.fill(fresh); !filled) {
        return std::unexpected("Não foi possível proteger a chave local no cofre do sistema: " + filled.error());
      }
      auto written = vault.write_secret(target, kVaultAccount, fresh);
      std::array<std::uint8_t, DatabaseKey::kSize> bytes{};
      std::copy(fresh.begin(), fresh.end(), bytes.begin());
      OPENSSL_cleanse(fresh.data(), fresh.size());
      DatabaseKey key(bytes);
      OPENSSL_cleanse(bytes.data(), bytes.size());
      // Looked at only after both buffers are wiped, so a failed write takes the same wiping path.
      // A key that was not stored is never returned, since a database encrypted with it could not
      // be opened at the next start.
      if (!written) {
        return std::unexpected("Não foi possível proteger a chave local no cofre do sistema: " + written.error());
      }
      return key;
    }
    case platform::VaultSecret::Outcome::error:
      break;
  }
  return std::unexpected("Não foi possível recuperar a chave local no cofre do sistema: " + stored.error);
}

}  // namespace pdv::database
