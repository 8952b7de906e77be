#pragma once
// The system's credential store, reduced to what the program needs: one
// generic credential per target name holding raw secret bytes.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::platform {

struct VaultSecret {
  enum class Outcome { found, no_entry, error };
  Outcome outcome = Outcome::no_entry;
  std::vector<std::uint8_t> secret;  // when found
  std::string error;                 // when error: the store's description
};

class CredentialVault {
 public:
  virtual ~CredentialVault() = default;

  // Makes the handle of a generic credential for service and account; fails
  // with the store's description when it refuses the names.
  virtual std::expected<void, std::string> open_entry(std::string_view service,
                                                      std::string_view account) = 0;
  // The target name of an entry is "{account}.{service}".
  virtual VaultSecret read_secret(std::string_view target) = 0;
  virtual std::expected<void, std::string> write_secret(std::string_view target,
                                                        std::string_view user_name,
                                                        const std::vector<std::uint8_t>& secret) = 0;
};

}  // namespace pdv::platform
