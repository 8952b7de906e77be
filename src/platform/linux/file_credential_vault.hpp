#pragma once
// The credential vault on this machine: one private file per target name
// (0600) inside a private folder (0700) of the user's configuration folder,
// never beside the database.

#include <filesystem>
#include <memory>

#include "platform/credential_vault.hpp"

namespace pdv::platform {

class FileCredentialVault final : public CredentialVault {
 public:
  explicit FileCredentialVault(std::filesystem::path folder);

  std::expected<void, std::string> open_entry(std::string_view service, std::string_view account) override;
  VaultSecret read_secret(std::string_view target) override;
  std::expected<void, std::string> write_secret(std::string_view target, std::string_view user_name,
                                                const std::vector<std::uint8_t>& secret) override;

  // The file that holds a target's secret.
  std::filesystem::path entry_path(std::string_view target) const;

 private:
  std::filesystem::path folder_;
};

// The vault of the user running the program: "$XDG_CONFIG_HOME/credential-vault".
std::expected<std::unique_ptr<CredentialVault>, std::string> open_user_credential_vault();

}  // namespace pdv::platform
