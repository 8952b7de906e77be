#pragma once
// The Windows way of carrying out an exchange: the script on the standard
// input of a hidden powershell.exe ("-Command" "-"). The child gets a limit of
// its own, the exchange's limit plus a margin for PowerShell's start, after
// which it is killed and reaped.

#include <chrono>

#include "commands/local_tef_exchange.hpp"
#include "platform/hidden_process.hpp"

namespace pdv::commands {

inline constexpr std::chrono::seconds kPowerShellStartMargin{30};

class PowerShellExchangeRunner final : public LocalTefExchangeRunner {
 public:
  explicit PowerShellExchangeRunner(platform::HiddenProcessRunner& processes) : processes_(processes) {}
  std::expected<platform::HiddenProcessResult, platform::HiddenProcessError> run(
      const LocalTefExchange& exchange) override;

 private:
  platform::HiddenProcessRunner& processes_;
};

}  // namespace pdv::commands
