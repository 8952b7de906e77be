#pragma once
// The Windows way of carrying out an exchange: the script on the standard
// input of a hidden powershell.exe ("-Command" "-"). The child gets a limit of
// its own, the exchange's limit plus a margin for PowerShell's start, after
// which it is killed and reaped.

#include <chrono>

#include "platform/local_tef_exchange.hpp"
#include "platform/hidden_process.hpp"

namespace pdv::platform {

inline constexpr std::chrono::seconds kPowerShellStartMargin{30};

class PowerShellExchangeRunner final : public LocalTefExchangeRunner {
 public:
  explicit PowerShellExchangeRunner(HiddenProcessRunner& processes) : processes_(processes) {}
  std::expected<HiddenProcessResult, HiddenProcessError> run(
      const LocalTefExchange& exchange) override;

 private:
  HiddenProcessRunner& processes_;
};

}  // namespace pdv::platform
